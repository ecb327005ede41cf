#include "util/replaced_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/stop_registry.h"

namespace {

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string failure(const std::string& path, int reason) {
  return "cannot write " + path + ": " + std::strerror(reason);
}

}  // namespace

std::string replace_file(const std::string& path, const std::string& text) {
  std::string file = path;
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return "cannot write " + path + ": it is a folder";
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return failure(path, errno);
    const bool written = write_all(fd, text);
    const int reason = errno;
    ::close(fd);
    return written ? "" : failure(path, reason);
  }
  if (exists) {
    // The file a link names is the one replaced.
    std::vector<char> resolved(PATH_MAX);
    if (realpath(path.c_str(), resolved.data()) != nullptr) file = resolved.data();
  }
  const auto slash = file.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "." +
                     file.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return failure(path, errno);
  temp = name.data();
  stop_registry::add_file(temp.c_str());
  // mkstemp makes the file private; it gets the mode the file had, or that
  // of a new file under the umask.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, text);
  int reason = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (ok && std::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    reason = errno;
  }
  if (!ok) ::unlink(temp.c_str());
  stop_registry::remove_file(temp.c_str());
  return ok ? "" : failure(path, reason);
}
