#include "app/run/staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The same names in fixed slots that a signal handler may read.
constexpr int signal_slots = 8;
constexpr std::size_t slot_size = 4096;
char signal_names[signal_slots][slot_size];
volatile sig_atomic_t signal_used[signal_slots];

void set_signal_slot(const std::string& name, bool used) {
  for (int i = 0; i < signal_slots; ++i) {
    if (used && signal_used[i] == 0 && name.size() < slot_size) {
      std::memcpy(signal_names[i], name.c_str(), name.size() + 1);
      signal_used[i] = 1;
      return;
    }
    if (!used && signal_used[i] != 0 && name == signal_names[i]) {
      signal_used[i] = 0;
      return;
    }
  }
}

void remove_on_signal(int sig) {
  for (int i = 0; i < signal_slots; ++i)
    if (signal_used[i] != 0) unlink(signal_names[i]);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Temporaries not yet committed, removed at exit (fatal_exit included).
std::set<std::string>& pending() {
  static auto* names = new std::set<std::string>();
  return *names;
}

void remove_pending() {
  for (const auto& name : pending()) {
    std::remove(name.c_str());
    set_signal_slot(name, false);
  }
  pending().clear();
}

void register_pending(const std::string& name) {
  static const bool registered = [] {
    std::atexit(remove_pending);
    return true;
  }();
  (void)registered;
  pending().insert(name);
  set_signal_slot(name, true);
}

void forget_pending(const std::string& name) {
  pending().erase(name);
  set_signal_slot(name, false);
}

}  // namespace

staged_file::~staged_file() { abandon(); }

std::string staged_file::open(const std::string& path) {
  abandon();
  path_ = path;
  std::string pattern = path + ".partial-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  // mkstemp makes the file private; the final file gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  temp_ = buffer.data();
  register_pending(temp_);
  out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out_) {
    abandon();
    return "cannot write " + path;
  }
  return "";
}

std::string staged_file::commit() {
  if (temp_.empty()) return "nothing to write for " + path_;
  out_.flush();
  const bool written = static_cast<bool>(out_);
  out_.close();
  if (!written || out_.fail()) {
    abandon();
    return "cannot write " + path_;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    abandon();
    return "cannot rename the finished file to " + path_ + ": " + reason;
  }
  forget_pending(temp_);
  temp_.clear();
  return "";
}

void staged_file::abandon() {
  if (out_.is_open()) out_.close();
  if (temp_.empty()) return;
  std::remove(temp_.c_str());
  forget_pending(temp_);
  temp_.clear();
}

void remove_staged_files_on_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, remove_on_signal);
}
