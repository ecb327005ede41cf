// Which file a name means, so that names spelled differently can be
// compared before anything is opened: "a.vcd", "./a.vcd", a symlink to it
// and a hard link are one file. Only files that a run could destroy are
// compared: regular files and names that do not exist yet. A device, a FIFO
// or a socket is written in place, never replaced, and two outputs may
// share one (--vcd /dev/null --chrono /dev/null). Every program compares
// its files through these rules: quillet-run, quillet-import and quillet.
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
  // A standard stream (0, 1, 2), or -1. Two output streams are one file
  // only when they are the same descriptor: standard output and standard
  // error sent to one file (2>&1) are written in place, line after line,
  // and share it harmlessly; two outputs both sent to "-" do not.
  int descriptor = -1;

  // False whenever either side is special, unless both are one stream.
  bool same_as(const file_identity& other) const;
};

// The identity of a name: symlinks followed; for a missing name, its
// folder's real path and its own name.
file_identity identify_file(const std::string& name);
// The identity of an open descriptor (standard input or output): existing
// for a regular file, special otherwise.
file_identity identify_descriptor(int fd);
// The identity of an output name: "-" is standard output.
file_identity identify_output(const std::string& name);

// path with every symlink of its last component followed (relative links
// from the link's folder); a dangling link gives the missing name it points
// to, a loop stops after a fixed number of steps.
std::string follow_links(const std::string& path);

// The descriptor that name opens anew (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, or a link to one of them), or -1 for any other name.
// Writing through such a name means writing to the descriptor where it
// stands: opened again it would start the file over, and replaced by a
// rename it would leave the descriptor with the old file.
int named_descriptor(const std::string& name);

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
