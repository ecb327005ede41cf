#include "util/stop_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace stop_registry {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// The other signals whose default action ends the program (with or without
// a core dump), the real-time ones too: handled like the stops when nothing
// else holds them at the start (an "ignore" inherited, a sanitizer's
// handler of faults), so that no signal ends the program and leaves its
// children running or its temporaries behind. SIGTRAP stays a debugger's.
constexpr int other_ending_signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF,
                                        SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS,    SIGABRT,
                                        SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

// Every signal a stop handler may be installed for, held back together.
sigset_t every_stop() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : stop_signals) sigaddset(&set, sig);
  for (int sig : other_ending_signals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}
// Those a program may defer; SIGPIPE only says that the reader has gone.
constexpr int deferred_signals[] = {SIGINT, SIGTERM, SIGHUP};

// A few slots of each kind: a program has a handful of outputs.
constexpr int slots = 16;
constexpr std::size_t path_size = 4096;

std::atomic<stop_buffer*> buffers[slots];

struct file_slot {
  std::atomic<bool> used{false};
  bool tree = false;  // written before used is raised
  char path[path_size];
};
file_slot files[slots];

struct call_slot {
  void (*call)(void*) = nullptr;
  void* context = nullptr;
};
call_slot calls[slots];

std::atomic<pid_t> groups[slots];

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<stop_buffer*>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free,
              "a signal handler reads these");

void run_at_exit() { run(); }

void register_at_exit() {
  static const bool registered = std::atexit(run_at_exit) == 0;
  (void)registered;
}

// write(2) until done or failed; nothing else, so a signal handler may use it.
void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Files first, then folders (rmdir fails on a file and on a folder that
// still holds something): a temporary folder goes after the files in it,
// whatever their order in the slots. unlink and rmdir only, for a signal
// handler.
// What a folder holds, depth levels of folders down; open, getdents64,
// unlinkat and close only, for a signal handler. Passes are repeated while
// they remove something: entries removed while a folder is listed may hide
// others from that listing.
void remove_contents(const char* path, int depth) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char listing[4096];
  for (bool removed = true; removed;) {
    removed = false;
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::getdents64(fd, listing, sizeof listing)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(listing + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (::unlinkat(fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth == 0) continue;
        char inner[path_size];
        const std::size_t length = std::strlen(path), name_length = std::strlen(name);
        if (length + 1 + name_length >= path_size) continue;
        std::memcpy(inner, path, length);
        inner[length] = '/';
        std::memcpy(inner + length + 1, name, name_length + 1);
        remove_contents(inner, depth - 1);
        if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
  }
  ::close(fd);
}

void remove_files(bool forget) {
  for (auto& f : files)
    if (f.used.load() && f.tree) remove_contents(f.path, 3);
  for (auto& f : files)
    if (f.used.load()) ::unlink(f.path);
  for (auto& f : files)
    if (forget ? f.used.exchange(false) : f.used.load()) ::rmdir(f.path);
}

// SIGKILL: the child has nothing of ours to save, and a group may hold
// processes that ignore gentler signals. kill and waitpid only, for a
// signal handler.
void kill_groups(bool forget) {
  for (auto& slot : groups) {
    const pid_t child = forget ? slot.exchange(0) : slot.load();
    if (child <= 0) continue;
    ::kill(-child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void on_stop_signal(int sig) {
  const int saved = errno;
  kill_groups(false);
  for (auto& slot : buffers) {
    stop_buffer* b = slot.load();
    if (b == nullptr) continue;
    std::size_t n = b->used.load();
    std::atomic_signal_fence(std::memory_order_acquire);
    while (n > 0 && b->data[n - 1] != '\n') --n;  // whole lines only
    write_all(b->fd, b->data, n);
  }
  remove_files(false);
  // The signal is held back while its handler runs: raised again with the
  // default action, it ends the program as soon as the handler returns.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, nullptr);
  raise(sig);
  errno = saved;
}

// The deferred signal noted, 0 when none.
std::atomic<int> noted{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes it");

void on_deferred_signal(int sig) {
  // An interrupt does not hide a request to end that came before it.
  if (sig != SIGINT || noted.load() == 0) noted.store(sig);
}

std::terminate_handler previous_terminate = nullptr;

void on_terminate() {
  run();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

}  // namespace

bool add_buffer(stop_buffer* buffer) {
  register_at_exit();
  for (auto& slot : buffers) {
    stop_buffer* expected = nullptr;
    if (slot.compare_exchange_strong(expected, buffer)) return true;
  }
  return false;
}

void remove_buffer(stop_buffer* buffer) {
  for (auto& slot : buffers) {
    stop_buffer* expected = buffer;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

bool add_process_group(pid_t child) {
  register_at_exit();
  for (auto& slot : groups) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, child)) return true;
  }
  return false;
}

void remove_process_group(pid_t child) {
  for (auto& slot : groups) {
    pid_t expected = child;
    slot.compare_exchange_strong(expected, 0);
  }
}

namespace {

bool add_path(const char* path, bool tree) {
  register_at_exit();
  const std::size_t length = std::strlen(path);
  if (length >= path_size) return false;
  for (auto& f : files) {
    if (f.used.load()) continue;
    std::memcpy(f.path, path, length + 1);
    f.tree = tree;
    f.used.store(true);  // published only once the name is complete
    return true;
  }
  return false;
}

}  // namespace

bool add_file(const char* path) { return add_path(path, false); }

bool add_tree(const char* path) { return add_path(path, true); }

void remove_file(const char* path) {
  for (auto& f : files)
    if (f.used.load() && std::strcmp(f.path, path) == 0) {
      f.used.store(false);
      return;
    }
}

bool add_call(void (*call)(void*), void* context) {
  register_at_exit();
  for (auto& c : calls)
    if (c.call == nullptr) {
      c = {call, context};
      return true;
    }
  return false;
}

void remove_call(void (*call)(void*), void* context) {
  for (auto& c : calls)
    if (c.call == call && c.context == context) {
      c = {};
      return;
    }
}

void run() {
  stop_signal_block block;
  kill_groups(true);
  for (auto& c : calls) {
    const call_slot taken = c;
    c = {};
    if (taken.call != nullptr) taken.call(taken.context);
  }
  for (auto& slot : buffers) {
    stop_buffer* b = slot.exchange(nullptr);
    if (b == nullptr) continue;
    write_all(b->fd, b->data, b->used.load());
    b->used.store(0);
  }
  remove_files(true);
}

void install_handlers() {
  register_at_exit();
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_mask = every_stop();  // one handler at a time
  for (int sig : stop_signals) sigaction(sig, &action, nullptr);
  auto take_if_default = [&action](int sig) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL)
      sigaction(sig, &action, nullptr);
  };
  for (int sig : other_ending_signals) take_if_default(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take_if_default(sig);
  ignore_file_size_signal();
  static const bool terminate_set = [] {
    previous_terminate = std::set_terminate(on_terminate);
    return true;
  }();
  (void)terminate_set;
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

void defer_stops() {
  struct sigaction action {};
  action.sa_handler = on_deferred_signal;
  action.sa_mask = every_stop();
  // No SA_RESTART: a read or wait under way returns, so that its caller can
  // look at the stop.
  for (int sig : deferred_signals) sigaction(sig, &action, nullptr);
}

int pending_stop() { return noted.load(); }

int take_stop() { return noted.exchange(0); }

bool wait_readable(int fd) {
  // The stops are held back between the look at the flag and the wait, and
  // the wait lets them in: one that comes in between interrupts the wait
  // instead of being missed until the next line.
  sigset_t held, during;
  sigemptyset(&held);
  for (int sig : deferred_signals) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &during);
  sigset_t previous = during;
  for (int sig : deferred_signals) sigdelset(&during, sig);
  pollfd p{fd, POLLIN, 0};
  while (noted.load() == 0 && ppoll(&p, 1, nullptr, &during) < 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return noted.load() == 0;
}

void end_by_signal(int sig) {
  run();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  raise(sig);
  // A signal whose default is to go on (none of the stops) still ends here.
  std::_Exit(128 + sig);
}

stop_signal_block::stop_signal_block() {
  const sigset_t held = every_stop();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

stop_signal_block::~stop_signal_block() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace stop_registry
