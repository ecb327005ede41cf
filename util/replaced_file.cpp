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
  return replace_files({{path, text}});
}

namespace {

// One file of a replacement: its temporary, or the descriptor it is
// written through in place, and its former version kept until the end.
struct staged_text {
  const file_text* file = nullptr;
  std::string target;     // the file replaced (the name with its links followed)
  std::string temporary;  // empty: written in place
  std::string former;     // a hard link to the file replaced, while renaming
  int descriptor = -1;    // a name of an open descriptor: written there
  bool existed = false;
  bool renamed = false;
};

void forget(std::string& name) {
  if (name.empty()) return;
  ::unlink(name.c_str());
  stop_registry::remove_file(name.c_str());
  name.clear();
}

// Writes the text under a new temporary beside the file; "" or why not.
std::string write_temporary(staged_text& s) {
  s.target = follow_links(s.file->path);  // the file a link names is the one replaced
  struct stat st {};
  s.existed = stat(s.target.c_str(), &st) == 0;
  const int fd = create_replacement(s.target, s.temporary);
  if (fd < 0) return failure(s.file->path, errno);
  bool ok = write_all(fd, s.file->text);
  int reason = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  return ok ? "" : failure(s.file->path, reason);
}

std::string write_in_place(const staged_text& s) {
  const file_text& file = *s.file;
  if (s.descriptor >= 0) return write_all(s.descriptor, file.text) ? "" : failure(file.path, errno);
  const int fd = ::open(file.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return failure(file.path, errno);
  const bool written = write_all(fd, file.text);
  const int reason = errno;
  ::close(fd);
  return written ? "" : failure(file.path, reason);
}

// A hard link to the file about to be replaced, so that a later rename
// that fails can put it back. Without one (a file system without hard
// links) the replacement goes on: renames in one folder rarely fail.
void keep_former(staged_text& s) {
  if (!s.existed) return;
  std::string pattern = s.target + ".former-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return;
  ::close(fd);
  ::unlink(name.data());
  if (::link(s.target.c_str(), name.data()) != 0) return;
  s.former = name.data();
  stop_registry::add_file(s.former.c_str());
}

// Undoes the renames done: each file renamed gets its former version back,
// or is removed when it is new.
void put_back(std::vector<staged_text>& staged) {
  for (staged_text& s : staged) {
    if (!s.renamed) continue;
    if (!s.former.empty() && std::rename(s.former.c_str(), s.target.c_str()) == 0) {
      stop_registry::remove_file(s.former.c_str());
      s.former.clear();
    } else if (!s.existed) {
      ::unlink(s.target.c_str());
    }
  }
}

}  // namespace

std::string replace_files(const std::vector<file_text>& files) {
  std::vector<staged_text> staged(files.size());
  auto fail = [&](const std::string& why) {
    for (staged_text& s : staged) {
      forget(s.temporary);
      forget(s.former);
    }
    return why;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    staged[i].file = &files[i];
    staged[i].descriptor = named_descriptor(files[i].path);
    if (staged[i].descriptor >= 0) continue;  // in place, later
    struct stat st {};
    const bool exists = stat(files[i].path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail("cannot write " + files[i].path + ": it is a folder");
    if (exists && !S_ISREG(st.st_mode)) continue;  // a device, FIFO or socket: in place, later
    if (const std::string why = write_temporary(staged[i]); !why.empty()) return fail(why);
  }
  for (staged_text& s : staged)
    if (s.temporary.empty())
      if (const std::string why = write_in_place(s); !why.empty()) return fail(why);
  if (files.size() > 1)
    for (staged_text& s : staged)
      if (!s.temporary.empty()) keep_former(s);
  for (staged_text& s : staged) {
    if (s.temporary.empty()) continue;
    if (std::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
      const int reason = errno;
      put_back(staged);
      return fail(failure(s.file->path, reason));
    }
    stop_registry::remove_file(s.temporary.c_str());
    s.temporary.clear();
    s.renamed = true;
  }
  for (staged_text& s : staged) forget(s.former);
  return "";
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
