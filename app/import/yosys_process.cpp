#include "app/import/yosys_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/import/yosys_front.h"
#include "util/stop_registry.h"

extern char** environ;

namespace {

// The descriptor yosys writes its log to ("-L /dev/fd/3").
constexpr int log_descriptor = 3;
// A line longer than this is passed on in pieces.
constexpr std::size_t longest_line = 1 << 16;

// Both ends close on exec; the child moves the ones it keeps.
struct pipe_ends {
  int read = -1, write = -1;
  pipe_ends() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      throw yosys_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    read = fds[0], write = fds[1];
  }
  ~pipe_ends() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
};

// In the child, between fork and exec: async-signal-safe calls only.
// fd becomes target, open across the exec.
bool move_to(int fd, int target) {
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

[[noreturn]] void child(const yosys_process_options& options, char* const* argv, char* const* env,
                        pid_t parent, int null, int out, int log, int report) {
  // The stop handlers are ours, not the child's: back to the defaults
  // before the stops held back since the fork are let in.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaction(sig, &plain, nullptr);
  }
  setpgid(0, 0);
  // Even a SIGKILL of ours, which no handler sees, ends yosys.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  bool ready = move_to(null, STDIN_FILENO) && move_to(out, STDOUT_FILENO) && move_to(out, STDERR_FILENO);
  if (log >= 0) ready = ready && move_to(log, log_descriptor);
  if (options.memory_mb > 0) {
    const rlim_t bytes = static_cast<rlim_t>(options.memory_mb) << 20;
    rlimit bound{bytes, bytes};
    rlimit now{};
    // A lower bound of the caller's (ulimit -v) stays.
    if (getrlimit(RLIMIT_AS, &now) == 0) {
      if (now.rlim_cur != RLIM_INFINITY && now.rlim_cur < bound.rlim_cur) bound.rlim_cur = now.rlim_cur;
      if (now.rlim_max != RLIM_INFINITY && now.rlim_max < bound.rlim_max) bound.rlim_max = now.rlim_max;
    }
    ready = ready && setrlimit(RLIMIT_AS, &bound) == 0;
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (ready) execvpe(argv[0], argv, env);
  const int failed = errno;
  [[maybe_unused]] const ssize_t told = ::write(report, &failed, sizeof failed);
  _exit(127);
}

// yosys's messages (out) and log (log, -1 when none) until both pipes
// close, a line at a time.
void read_until_closed(const yosys_process_options& options, int out, int log) {
  std::string pending[2];
  pollfd watched[2] = {{out, POLLIN, 0}, {log, POLLIN, 0}};
  auto deliver = [&](int which, bool all) {
    std::string& text = pending[which];
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string line = text.substr(from, end - from);
      if (which == 0)
        options.message(line);
      else if (!line.empty() && line[0] >= '0' && line[0] <= '9')
        options.pass(line);
    }
    text.erase(0, from);
    if ((all || text.size() > longest_line) && !text.empty()) {
      if (which == 0) options.message(text);
      text.clear();
    }
  };
  char buffer[1 << 14];
  while (watched[0].fd >= 0 || watched[1].fd >= 0) {
    const int ready = poll(watched, 2, 250);
    if (options.tick) options.tick();
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (watched[k].fd < 0 || (watched[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::read(watched[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        deliver(k, true);
        watched[k].fd = -1;
        continue;
      }
      pending[k].append(buffer, static_cast<std::size_t>(n));
      deliver(k, false);
    }
  }
}

}  // namespace

yosys_process_end run_yosys_process(const yosys_process_options& options) {
  std::vector<std::string> args = options.argv;
  if (options.pass) args.insert(args.begin() + 1, {"-L", "/dev/fd/" + std::to_string(log_descriptor)});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Our environment, with TMPDIR the folder given.
  std::string tmpdir = "TMPDIR=" + options.tmpdir;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
  env.push_back(tmpdir.data());
  env.push_back(nullptr);

  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) throw yosys_error(std::string("cannot open /dev/null: ") + std::strerror(errno));
  pipe_ends out, report;
  std::unique_ptr<pipe_ends> log_pipe;
  if (options.pass) log_pipe = std::make_unique<pipe_ends>();
  pid_t pid = -1;
  {
    // The stops are held back until the child is registered.
    stop_registry::stop_signal_block block;
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
      child(options, argv.data(), env.data(), parent, null, out.write, log_pipe ? log_pipe->write : -1,
            report.write);
    if (pid > 0) {
      setpgid(pid, pid);  // also done by the child: whichever comes first
      stop_registry::add_process_group(pid);
    }
  }
  const int fork_error = errno;
  ::close(null);
  out.close_write();
  report.close_write();
  if (log_pipe) log_pipe->close_write();
  if (pid < 0) throw yosys_error(std::string("cannot start yosys: ") + std::strerror(fork_error));

  // Whether exec succeeded: its report pipe closes on exec, or carries errno.
  int exec_error = 0;
  ssize_t got = 0;
  while ((got = ::read(report.read, &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  const bool exec_failed = got == static_cast<ssize_t>(sizeof exec_error);

  read_until_closed(options, out.read, log_pipe ? log_pipe->read : -1);
  int status = 0;
  int waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  const int wait_error = errno;
  stop_registry::remove_process_group(pid);
  if (exec_failed && exec_error == ENOENT)
    throw yosys_error(
        "yosys is not installed or not on the PATH: it is what reads Verilog (Debian package yosys)");
  if (exec_failed) throw yosys_error(std::string("cannot run yosys: ") + std::strerror(exec_error));
  if (waited < 0) throw yosys_error(std::string("cannot wait for yosys: ") + std::strerror(wait_error));
  yosys_process_end end;
  if (WIFSIGNALED(status))
    end.signal = WTERMSIG(status);
  else
    end.status = WEXITSTATUS(status);
  return end;
}
