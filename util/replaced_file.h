// A whole text put in a file so that no reader ever sees it half written: a
// regular file (or a name that does not exist yet) is written under a
// temporary name in the same folder and renamed over it once complete; the
// temporary is removed when the program stops before (the stop registry).
// A symlink stays a link, the file it names is replaced. A device, FIFO or
// socket that exists is written in place.
#pragma once

#include <string>

// Returns "" or "cannot write PATH: reason".
std::string replace_file(const std::string& path, const std::string& text);

// The temporary that will replace file (a name with its links followed):
// NAME.partial-XXXXXX beside it, registered with the stop registry, with
// the mode, owner and group of the file it replaces (the owner and group
// where the system allows), or those of a new file under the umask.
// Returns its descriptor and sets temporary, or -1 with errno set. Every
// program that replaces a file makes its temporary here.
int create_replacement(const std::string& file, std::string& temporary);
