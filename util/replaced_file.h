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
