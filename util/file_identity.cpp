/*
 * Turns names and open descriptors into identities that can be compared before anything is opened.
 * A regular file is identified by device and inode, a missing name by an absolute path built from
 * its folder's real path, and anything else as special. identify_file follows links first, so a
 * dangling link is identified by the name it points to. named_descriptor recognises names that
 * resolve into this process's own fd folder. find_file_clash then compares each output with every
 * input and with the outputs before it.
 */
#include "util/file_identity.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

file_identity from_stat(const struct stat& st) {
  file_identity id;
  // A folder, device, FIFO or socket keeps kind special, so same_as never matches it by inode.
  if (!S_ISREG(st.st_mode)) return id;
  id.kind = file_identity::existing;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

std::string absolute_folder(const std::string& folder) {
  char resolved[PATH_MAX];
  // realpath resolves links and dots in the folder, so "./a.vcd" and "a.vcd" get the same base.
  if (realpath(folder.c_str(), resolved) != nullptr) return resolved;
  // A folder that does not exist: opening will fail, but the spelling still
  // tells two such names apart.
  if (!folder.empty() && folder[0] == '/') return folder;
  char here[PATH_MAX];
  // A relative missing folder is prefixed with the working directory; if getcwd fails, the
  // relative spelling is kept as it is.
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + folder : folder;
}

}  // namespace

bool file_identity::same_as(const file_identity& other) const {
  // Both sides carry a stream, so only the descriptor counts: 1 and 1 match, while 1 and 2 do not
  // even when they reach one file. Descriptor 0 never takes this branch.
  if (descriptor > 0 && other.descriptor > 0) return descriptor == other.descriptor;
  // A stream on one side only falls through, so standard output redirected onto an input file
  // still matches it by device and inode.
  if (kind == special || kind != other.kind) return false;
  if (kind == existing) return device == other.device && inode == other.inode;
  return path == other.path;
}

file_identity identify_file(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) return from_stat(st);
  file_identity id;
  id.kind = file_identity::absent;
  const std::string target = follow_links(name);
  const auto slash = target.find_last_of('/');
  // "out/a.vcd" gives folder "out" and last "a.vcd"; "/a.vcd" gives "/" and "a.vcd"; a bare
  // "a.vcd" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string base = absolute_folder(folder);
  // Keeps a root folder from producing "//a.vcd".
  id.path = base == "/" ? "/" + last : base + "/" + last;
  return id;
}

file_identity identify_descriptor(int fd) {
  struct stat st {};
  file_identity id = fstat(fd, &st) == 0 ? from_stat(st) : file_identity{};
  id.descriptor = fd;
  return id;
}

file_identity identify_output(const std::string& name) {
  return name == "-" ? identify_descriptor(STDOUT_FILENO) : identify_file(name);
}

std::string follow_links(const std::string& path) {
  std::string name = path;
  // The 40-step limit ends a chain of links that loops.
  for (int step = 0; step < 40; ++step) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    // A link's st_size is its target's length; 0 falls back to 255. The extra byte shows whether
    // readlink filled the buffer and may have cut the target short.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(name.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return name;
    const std::string link(target.data(), static_cast<std::size_t>(n));
    const auto slash = name.find_last_of('/');
    // A relative target is resolved from the link's own folder: "d/l" pointing to "x" gives "d/x".
    name = link[0] == '/' || slash == std::string::npos ? link : name.substr(0, slash + 1) + link;
  }
  return name;
}

int named_descriptor(const std::string& path) {
  // realpath turns /proc/self/fd into this pid form, so both spellings compare equal here.
  const std::string own_fds = "/proc/" + std::to_string(getpid()) + "/fd";
  std::string name = path;
  for (int step = 0; step < 40; ++step) {
    const auto slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // The name counts only when its last part is all digits, shorter than 9 so stoi cannot
    // overflow, and its folder resolves to this process's fd folder: "/dev/fd/3" gives 3.
    if (slash != std::string::npos && !last.empty() && last.size() < 9 &&
        last.find_first_not_of("0123456789") == std::string::npos &&
        absolute_folder(slash == 0 ? "/" : name.substr(0, slash)) == own_fds)
      return std::stoi(last);
    struct stat st {};
    // A name that is neither an fd entry nor a link gives -1; /dev/stdout is a link and is
    // followed on the next step.
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(name.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return -1;
    const std::string link(target.data(), static_cast<std::size_t>(n));
    name = link[0] == '/' || slash == std::string::npos ? link : name.substr(0, slash + 1) + link;
  }
  return -1;
}

std::string find_file_clash(const std::vector<file_role>& inputs, const std::vector<file_role>& outputs) {
  // An empty name shows the role alone, as in "standard output".
  auto shown = [](const file_role& f) { return f.name.empty() ? f.role : f.role + " " + f.name; };
  auto clash = [&](const file_role& out, const file_role& other) {
    return shown(out) + " and " + shown(other) + " are the same file";
  };
  // The inputs are checked before the earlier outputs, so an output matching both is reported with
  // the input.
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (const auto& in : inputs)
      if (outputs[o].id.same_as(in.id)) return clash(outputs[o], in);
    for (std::size_t e = 0; e < o; ++e)
      if (outputs[o].id.same_as(outputs[e].id)) return clash(outputs[o], outputs[e]);
  }
  return "";
}
