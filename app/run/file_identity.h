// Which file a name means, so that names spelled differently can be
// compared before anything is opened: "a.vcd", "./a.vcd", a symlink to it
// and a hard link are one file. Only files that a run could destroy are
// compared: regular files and names that do not exist yet. A device, a FIFO
// or a socket is written in place, never replaced, and two outputs may
// share one (--vcd /dev/null --chrono /dev/null).
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct file_identity {
  enum kind_t { special, existing, absent };
  kind_t kind = special;
  dev_t device = 0;  // existing: the file's device and inode
  ino_t inode = 0;
  std::string path;  // absent: the absolute path it would be created at

  // False whenever either side is special.
  bool same_as(const file_identity& other) const;
};

// The identity of a name: symlinks followed; for a missing name, its
// folder's real path and its own name.
file_identity identify_file(const std::string& name);
// The identity of an open descriptor (standard input or output): existing
// for a regular file, special otherwise.
file_identity identify_descriptor(int fd);

// A file in one role of the command line: role is "--vcd", "the circuit",
// "standard output", ...
struct file_role {
  std::string role;
  std::string name;
  file_identity id;
};

// The first output that is an input or an earlier output, as
// "ROLE NAME and ROLE NAME are the same file", or "" when there is none.
std::string find_file_clash(const std::vector<file_role>& inputs, const std::vector<file_role>& outputs);
