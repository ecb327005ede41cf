#include "util/replaced_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/file_identity.h"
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
  const std::string file = follow_links(path);  // the file a link names is the one replaced
  std::string temp;
  const int fd = create_replacement(file, temp);
  if (fd < 0) return failure(path, errno);
  bool ok = write_all(fd, text);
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

int create_replacement(const std::string& file, std::string& temporary) {
  std::string pattern = file + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temporary = name.data();
  stop_registry::add_file(temporary.c_str());
  // mkstemp makes the file private: it gets what the file it replaces had,
  // so that a rename changes its contents and nothing else.
  struct stat st {};
  mode_t mode = 0;
  if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Owner first: changing it may clear the set-id bits the mode restores.
    // Another owner needs privileges; the group alone may still be allowed.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) {
    const int reason = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    stop_registry::remove_file(temporary.c_str());
    temporary.clear();
    errno = reason;
    return -1;
  }
  return fd;
}
