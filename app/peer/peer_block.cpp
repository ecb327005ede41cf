#include "app/peer/peer_block.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "ioshare/IOshare_block.h"
#include "ioshare/IOshare_claim.h"
#include "util/fatal.h"
#include "util/stop_registry.h"

namespace {

volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) { g_signal = sig; }

// The block this peer created. The descriptor stays open while the peer
// runs: it holds the peer's claim.
struct shared_block {
  std::string name;
  // Made before the block is mapped, for the fault handler, which may not allocate.
  std::string path;
  std::string cut_message;
  unsigned char* view = nullptr;
  int fd = -1;
  bool created = false;
};

shared_block g_block;

// A fault on the mapped block: someone cut the object shorter than its
// layout. The peer can no longer end the sharing in it; it says so, removes
// the name and ends, with calls that are safe in a signal handler.
void on_bus_error(int /*sig*/) {
  const std::string& m = g_block.cut_message;
  if (write(STDERR_FILENO, m.data(), m.size()) < 0) {
    // Nothing more can be said.
  }
  if (g_block.created) unlink(g_block.path.c_str());
  _exit(1);
}

// Says why a block of that name is already there: another peer serves it
// (it holds the peer's claim), or nobody does.
[[noreturn]] void refuse_existing_block() {
  const std::string path = ioshare::block_path(g_block.name);
  // Opened without following a link and without waiting on a FIFO; only to
  // look at the claim, which needs no write access.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool served = fd >= 0 && ioshare::claim_held(fd, ioshare::claimant::peer);
  if (fd >= 0) close(fd);
  if (served) fail("shared block " + g_block.name + " is served by another peer; wait until it ends");
  fail("shared block " + g_block.name +
       " already exists and no peer serves it: one was killed, or another program made it; "
       "remove it (rm " +
       path + ") and start again");
}

// Creates, claims and sizes the object; its descriptor.
int open_new_block() {
  // O_EXCL with the owner's permissions only: the block is this peer's own,
  // never one that someone else prepared, and shm_open follows no link.
  const int fd = shm_open(g_block.name.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) refuse_existing_block();
    fail("cannot create shared block " + g_block.name + ": " + std::strerror(error));
  }
  g_block.created = true;
  g_block.fd = fd;
  if (!ioshare::take_claim(fd, ioshare::claimant::peer))
    fail("cannot claim shared block " + g_block.name + ": " + std::strerror(errno));
  if (ftruncate(fd, static_cast<off_t>(ioshare::block_size)) != 0)
    fail("cannot size shared block " + g_block.name + ": " + std::strerror(errno));
  return fd;
}

// Maps the block, a fault on it handled from here on.
unsigned char* map_block(int fd) {
  g_block.path = ioshare::block_path(g_block.name);
  g_block.cut_message =
      "quillet-peer: shared block " + g_block.name + " was cut while in use; its name is removed\n";
  struct sigaction action {};
  action.sa_handler = on_bus_error;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
  void* view = mmap(nullptr, ioshare::block_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) fail("cannot map shared block " + g_block.name + ": " + std::strerror(errno));
  return static_cast<unsigned char*>(view);
}

}  // namespace

void create_block(const std::string& name, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& outputs) {
  g_block.name = name;
  unsigned char* b = map_block(open_new_block());
  std::memset(b, 0, ioshare::block_size);
  ioshare::word_at(b, ioshare::nb_inputs_offset).store(static_cast<int>(inputs.size()));
  ioshare::word_at(b, ioshare::nb_outputs_offset).store(static_cast<int>(outputs.size()));
  for (std::size_t i = 0; i < inputs.size(); ++i)
    std::memcpy(ioshare::input_name(b, static_cast<int>(i)), inputs[i].data(), inputs[i].size());
  for (std::size_t i = 0; i < outputs.size(); ++i)
    std::memcpy(ioshare::output_name(b, static_cast<int>(i)), outputs[i].data(), outputs[i].size());
  ioshare::output_clock(b).store(0, std::memory_order_seq_cst);
  ioshare::input_clock(b).store(0, std::memory_order_seq_cst);
  g_block.view = b;
}

unsigned char* block_view() { return g_block.view; }

const std::string& block_name() { return g_block.name; }

void end_sharing_and_remove() {
  if (g_block.view != nullptr) {
    ioshare::input_clock(g_block.view).store(-1, std::memory_order_seq_cst);
    munmap(g_block.view, ioshare::block_size);
    g_block.view = nullptr;
  }
  if (g_block.created) {
    shm_unlink(g_block.name.c_str());
    g_block.created = false;
  }
  if (g_block.fd >= 0) {
    close(g_block.fd);
    g_block.fd = -1;
  }
}

void fail(const std::string& message) {
  end_sharing_and_remove();
  std::cerr << "quillet-peer: " << message << '\n';
  fatal_exit(1);
}

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  stop_registry::ignore_file_size_signal();
}

bool interrupt_noted() { return g_signal != 0; }

void interrupted() {
  const int sig = g_signal;
  end_sharing_and_remove();
  std::cerr << "quillet-peer: interrupted by signal " << sig << "; shared block removed\n";
  fatal_exit(128 + sig);
}
