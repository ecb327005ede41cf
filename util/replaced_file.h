// A whole text put in a file so that no reader ever sees it half written: a
// regular file (or a name that does not exist yet) is written under a
// temporary name in the same folder and renamed over it once complete; the
// temporary is removed when the program stops before (the stop registry).
// A symlink stays a link, the file it names is replaced. A device, FIFO or
// socket that exists is written in place, and so is a name of an open
// descriptor (/dev/stdout): through the descriptor, where it stands.
//
// Files that belong together (a circuit and its name map) are replaced
// together or not at all: every text is written whole under its temporary
// first, and only then are they renamed.
#pragma once

#include <string>
#include <vector>

// Returns "" or "cannot write PATH: reason".
std::string replace_file(const std::string& path, const std::string& text);

struct file_text {
  std::string path;
  std::string text;
};

// Every text in its file, all or none: the temporaries are written and
// closed, then the files written in place (devices, FIFOs), then every
// temporary is renamed. A failure before the renames replaces no file; a
// rename that fails puts back the files renamed before it (their former
// versions are kept as hard links until all are renamed). Returns "" or
// "cannot write PATH: reason" for the first file that could not be written.
std::string replace_files(const std::vector<file_text>& files);

// The temporary that will replace file (a name with its links followed):
// NAME.partial-XXXXXX beside it, registered with the stop registry, with
// the mode, owner and group of the file it replaces (the owner and group
// where the system allows), or those of a new file under the umask.
// Returns its descriptor and sets temporary, or -1 with errno set. Every
// program that replaces a file makes its temporary here.
int create_replacement(const std::string& file, std::string& temporary);
