#include "ioshare/IOshare.h"

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "ioshare/IOshare_block.h"
#include "ioshare/IOshare_claim.h"
#include "util/fatal.h"
#include "util/g_time.h"

namespace {

ioshare_failure_handler g_failure_handler = nullptr;

// Writes the non-empty lines to the error stream (first, so that they are
// there whatever the handler can show), then hands both to the handler.
void report(const std::string& problem, const std::string& advice) {
  std::cerr << problem << '\n';
  if (!advice.empty()) std::cerr << advice << '\n';
  std::cerr.flush();
  if (g_failure_handler != nullptr) g_failure_handler(problem.c_str(), advice.c_str());
}

// report, then the end of the program with status 1.
[[noreturn]] void refuse(const std::string& problem, const std::string& advice) {
  report(problem, advice);
  fatal_exit(1);
}

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The block's object was cut shorter than the mapping: its pages past the new
// end are gone. Every reaction logged so far is whole (the reaction loop
// reads the block before it writes a request), so the program ends there.
[[noreturn]] void block_cut(const std::string& name, int fd) {
  struct stat info {};
  const std::string size = fstat(fd, &info) == 0 ? std::to_string(info.st_size) + " bytes" : "no bytes";
  refuse("shared block " + name + " was cut or removed while in use: it holds " + size + " of the " +
             std::to_string(ioshare::block_size) + " of its layout",
         "the simulator stops; its reaction log ends with the last whole reaction");
}

// A fault on the mapped block means that its object was cut shorter than the
// mapping: the system raises SIGBUS for the pages past the new end, and no
// check made before an access can rule out a cut just after it. The accesses
// therefore run guarded: the handler jumps back to the guard, which reports
// the cut the ordinary way. Jumping out of the handler is sound here because
// the fault can only come from a plain load or store of the client's own,
// between the guard's sigsetjmp and its end, where no lock is held, nothing
// is allocated and nothing needs destroying. thread_local: a fault is
// delivered to the thread that made it.
thread_local sigjmp_buf t_fault_return;
thread_local std::atomic<const unsigned char*> t_guarded{nullptr};
static_assert(std::atomic<const unsigned char*>::is_always_lock_free);
struct sigaction g_previous_bus_action {};

void on_bus_error(int sig, siginfo_t* info, void*) {
  // A positive code: raised by the system for a fault, so si_addr is the
  // faulting address (for a signal sent by a process it is not).
  const auto* address = static_cast<const unsigned char*>(info->si_addr);
  const unsigned char* block = t_guarded.load();
  if (info->si_code > 0 && block != nullptr && address >= block && address < block + ioshare::block_size) {
    t_guarded.store(nullptr);
    siglongjmp(t_fault_return, 1);
  }
  // Not the block's: the handler that was there before (by default, the end
  // of the process) takes the signal, pending until this handler returns.
  sigaction(sig, &g_previous_bus_action, nullptr);
  raise(sig);
}

void install_bus_handler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous_bus_action);
    return true;
  }();
  (void)installed;
}

// Runs access, which reads or writes the mapped block and must create nothing
// that needs destroying: on a fault the jump leaves its frame without
// unwinding, and the program ends with the cut-block report.
template <class Access>
void guarded(unsigned char* block, const std::string& name, int fd, Access access) {
  // The signal mask is not saved, which would cost a system call per access:
  // after the jump SIGBUS is still blocked as in the handler, and is unblocked
  // here, on the one path that comes back.
  if (sigsetjmp(t_fault_return, 0) != 0) {
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    block_cut(name, fd);
  }
  t_guarded.store(block);
  access();
  t_guarded.store(nullptr);
}

// True when the name slot holds its NUL byte within its 50 bytes.
bool slot_terminated(const char* slot) { return std::memchr(slot, '\0', ioshare::name_slot_size) != nullptr; }

// The slot's name equals name: same length, same bytes. A slot that lost its
// NUL byte since the connection matches nothing and is never read past.
bool slot_matches(const char* slot, const std::string& name) {
  const std::size_t len = strnlen(slot, ioshare::name_slot_size);
  return len < ioshare::name_slot_size && len == name.size() && std::memcmp(slot, name.data(), len) == 0;
}

}  // namespace

void set_ioshare_failure_handler(ioshare_failure_handler handler) { g_failure_handler = handler; }

IOsharemem_client::IOsharemem_client(int mem_ident) : IOsharemem_client(mem_ident, ioshare::block_name) {}

IOsharemem_client::IOsharemem_client(int /*mem_ident*/, const char* posix_block_name)
    : name_(posix_block_name) {
  map_view(open_and_check());
  install_bus_handler();
  validate_layout();
  guarded(block, name_, mapping, [&] { ioshare::output_clock(block).store(0, std::memory_order_seq_cst); });
  last_input_clock = 0;
  input_values.assign(static_cast<std::size_t>(nb_inputs), 0);
}

int IOsharemem_client::open_and_check() {
  mapping = shm_open(name_.c_str(), O_RDWR, 0);
  if (mapping < 0) return errno;
  struct stat info {};
  if (fstat(mapping, &info) != 0) return errno;
  const std::string remove_hint = "remove it (rm " + ioshare::block_path(name_) +
                                  ") and start the peer again; it creates the block for you alone";
  // Whoever may write the block drives the simulator and reads its outputs.
  if (info.st_uid != geteuid())
    refuse("shared block " + name_ + " belongs to user " + std::to_string(info.st_uid) +
               ", not to this user (" + std::to_string(geteuid()) + ")",
           "its owner or root may " + remove_hint);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    refuse("shared block " + name_ + " may be written by other users (mode " + octal_mode(info.st_mode) + ")",
           remove_hint);
  // Mapping past the end of a short object would fault on the first access.
  if (static_cast<std::size_t>(info.st_size) < ioshare::block_size)
    refuse("shared block " + name_ + " holds " + std::to_string(info.st_size) + " bytes, fewer than the " +
               std::to_string(ioshare::block_size) + " of its layout",
           "");
  // Before anything is written: a second simulator would answer the peer's
  // requests in turn with the first.
  if (!ioshare::take_claim(mapping, ioshare::claimant::simulator)) {
    const int claim_error = errno;
    if (ioshare::claim_taken_by_another(claim_error))
      refuse("another simulator already serves the shared block " + name_,
             "a peer drives one simulator: end the other one first");
    refuse("cannot claim shared block " + name_ + ": " + std::strerror(claim_error), "");
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return 0;
}

void IOsharemem_client::map_view(int open_error) {
  int error = open_error;
  void* view = MAP_FAILED;
  if (error == 0) {
    view = mmap(nullptr, ioshare::block_size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping, 0);
    if (view == MAP_FAILED) error = errno;
  }
  if (view == MAP_FAILED) {
    if (mapping >= 0) close(mapping);
    refuse("message Windows: Could not map view of file " + std::to_string(error),
           " Probablement serveur de mémoire partagée non lancé ?");
  }
  block = static_cast<unsigned char*>(view);
}

void IOsharemem_client::validate_layout() {
  int ni = 0, no = 0;
  guarded(block, name_, mapping, [&] {
    ni = ioshare::word_at(block, ioshare::nb_inputs_offset).load(std::memory_order_relaxed);
    no = ioshare::word_at(block, ioshare::nb_outputs_offset).load(std::memory_order_relaxed);
  });
  const auto check_count = [&](int count, const char* what) {
    if (count < 0 || count > ioshare::name_slots)
      refuse("shared block " + name_ + " declares " + std::to_string(count) + " " + what + ", from 0 to " +
                 std::to_string(ioshare::name_slots) + " allowed",
             "");
  };
  check_count(ni, "inputs");
  check_count(no, "outputs");
  const auto check_names = [&](int count, char* (*slot)(unsigned char*, int), const char* what) {
    int unterminated = -1;
    guarded(block, name_, mapping, [&] {
      for (int i = 0; i < count && unterminated < 0; ++i)
        if (!slot_terminated(slot(block, i))) unterminated = i;
    });
    if (unterminated >= 0)
      refuse("shared block " + name_ + ": " + what + " name " + std::to_string(unterminated) +
                 " has no NUL byte within its " + std::to_string(ioshare::name_slot_size) + " bytes",
             "");
  };
  check_names(ni, ioshare::input_name, "input");
  check_names(no, ioshare::output_name, "output");
  nb_inputs = ni;
  nb_outputs = no;
}

IOsharemem_client::~IOsharemem_client() {
  if (block != nullptr) munmap(block, ioshare::block_size);
  if (mapping >= 0) close(mapping);
}

bool IOsharemem_client::block_still_ours() {
  struct stat info {};
  if (fstat(mapping, &info) == 0 && static_cast<std::size_t>(info.st_size) < ioshare::block_size)
    block_cut(name_, mapping);
  struct stat named {};
  if (lstat(ioshare::block_path(name_).c_str(), &named) == 0 && named.st_dev == device_ &&
      named.st_ino == inode_)
    return true;
  // A peer ends the sharing before it removes the name: a clock that is
  // negative now is that ordinary end, with nothing to report.
  int clock = 0;
  guarded(block, name_, mapping,
          [&] { clock = ioshare::input_clock(block).load(std::memory_order_seq_cst); });
  if (clock >= 0)
    report("shared block " + name_ + " was removed or replaced while in use",
           "the simulator goes on with its own input panel");
  return false;
}

int IOsharemem_client::receive() {
  if (removed_) return -1;
  // The peer writes its values before it advances the clock: once the new
  // clock is seen, the values of that publication are visible.
  int clock = 0;
  guarded(block, name_, mapping,
          [&] { clock = ioshare::input_clock(block).load(std::memory_order_seq_cst); });
  if (clock < 0) return -1;
  if (clock <= last_input_clock) {
    if (!block_still_ours()) {
      removed_ = true;
      return -1;
    }
    g_time::usleep(10000);
    return 0;
  }
  last_input_clock = clock;
  guarded(block, name_, mapping, [&] {
    for (int i = 0; i < nb_inputs; ++i)
      input_values[static_cast<std::size_t>(i)] =
          ioshare::input_value(block, i).load(std::memory_order_relaxed);
  });
  return 1;
}

void IOsharemem_client::outputs_refresh() {
  // Publishes every output value written before it.
  guarded(block, name_, mapping,
          [&] { ioshare::output_clock(block).fetch_add(1, std::memory_order_seq_cst); });
}

int IOsharemem_client::input_is_set(const std::string& name) {
  int value = 0;
  guarded(block, name_, mapping, [&] {
    for (int i = 0; i < nb_inputs; ++i)
      if (slot_matches(ioshare::input_name(block, i), name))
        value = input_values[static_cast<std::size_t>(i)];
  });
  return value;
}

void IOsharemem_client::setreset_output(const std::string& name, int value) {
  guarded(block, name_, mapping, [&] {
    for (int i = 0; i < nb_outputs; ++i)
      if (slot_matches(ioshare::output_name(block, i), name))
        ioshare::output_value(block, i).store(value, std::memory_order_relaxed);
  });
}
