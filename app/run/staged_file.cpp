/*
 * Decides where an output path's bytes go, from stat on the name. Existing devices, FIFOs, sockets
 * and "-" are opened directly; regular or missing files are written to a temporary that commit
 * renames over the link-followed name. Call open, then write through stream(), then commit, or
 * abandon.
 */
#include "app/run/staged_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/file_identity.h"
#include "util/replaced_file.h"
#include "util/stop_registry.h"

output_target find_output_target(const std::string& path) {
  output_target t;
  if (path == "-") {
    t.kind = output_target::in_place;
    t.file = path;
    return t;
  }
  // Devices, FIFOs and sockets are opened by the name given: /dev/stdout
  // leads through links of /proc that only the system can follow.
  t.file = path;
  struct stat st {};
  // For a missing name the kind stays absent, which open treats like a regular file and writes
  // through a temporary. Any other stat error refuses the path.
  if (stat(path.c_str(), &st) != 0) {
    const int reason = errno;
    t.file = follow_links(path);     // a dangling link: the file it names is created
    if (reason == ENOENT) return t;  // created by the writer; a missing folder is reported then
    t.kind = output_target::refused;
    t.error = "cannot write " + path + ": " + std::strerror(reason);
    return t;
  }
  if (S_ISREG(st.st_mode)) {
    t.kind = output_target::regular;
    t.file = follow_links(path);
  } else if (S_ISDIR(st.st_mode)) {
    t.kind = output_target::refused;
    t.error = "cannot write " + path + ": it is a folder";
  } else if (S_ISBLK(st.st_mode)) {
    t.kind = output_target::refused;
    t.error = "cannot write " + path + ": it is a block device";
  } else {
    t.kind = output_target::in_place;
  }
  return t;
}

int open_in_place(const std::string& file) {
  // A copy of the descriptor, so that closing the output leaves standard
  // output open for the program's last words.
  if (file == "-") return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating nul, so a name as long as the array is too long.
    if (file.size() >= sizeof address.sun_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      // close may change errno, so the connect error is kept and restored.
      const int reason = errno;
      ::close(fd);
      errno = reason;
      return -1;
    }
    return fd;
  }
  // No O_CREAT: only a file that already exists is opened.
  return ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
}

staged_file::~staged_file() { abandon(); }

std::string staged_file::open(const std::string& path) {
  // Any earlier file still open is closed and its temporary removed first.
  abandon();
  path_ = path;
  const output_target target = find_output_target(path);
  if (target.kind == output_target::refused) return target.error;
  file_ = target.file;
  if (target.kind == output_target::in_place) {
    const int fd = open_in_place(file_);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    out_.adopt(fd);
    return "";
  }
  // temp_ receives the temporary's name; commit renames it and abandon removes it.
  const int fd = create_replacement(file_, temp_);
  if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  out_.adopt(fd);
  return "";
}

std::string staged_file::error_text() const {
  return "cannot write " + path_ + ": " + std::strerror(out_.error());
}

std::string staged_file::commit() {
  if (!out_.is_open()) return "cannot write " + path_ + ": not open";
  // The message is built before abandon, which closes the stream and removes the temporary.
  if (!out_.close()) {
    std::string error = error_text();
    abandon();
    return error;
  }
  // An empty temp_ means the file was written in place: nothing to rename.
  if (temp_.empty()) return "";
  if (std::rename(temp_.c_str(), file_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    abandon();
    return "cannot rename the finished file to " + path_ + ": " + reason;
  }
  // After the rename the temporary's name is taken off the stop registry, as it now names the
  // finished file.
  stop_registry::remove_file(temp_.c_str());
  temp_.clear();
  return "";
}

void staged_file::abandon() {
  out_.close();
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  stop_registry::remove_file(temp_.c_str());
  temp_.clear();
}
