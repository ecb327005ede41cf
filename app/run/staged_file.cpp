#include "app/run/staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Temporaries not yet committed, removed at exit (fatal_exit included).
std::set<std::string>& pending() {
  static auto* names = new std::set<std::string>();
  return *names;
}

void remove_pending() {
  for (const auto& name : pending()) std::remove(name.c_str());
  pending().clear();
}

void register_pending(const std::string& name) {
  static const bool registered = [] {
    std::atexit(remove_pending);
    return true;
  }();
  (void)registered;
  pending().insert(name);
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
  pending().erase(temp_);
  temp_.clear();
  return "";
}

void staged_file::abandon() {
  if (out_.is_open()) out_.close();
  if (temp_.empty()) return;
  std::remove(temp_.c_str());
  pending().erase(temp_);
  temp_.clear();
}
