// A file the importer refuses: the message names the file and the line of
// the construct it cannot carry over, "FILE:LINE: what and what to do".
#pragma once

#include <stdexcept>
#include <string>

struct import_error : std::runtime_error {
  import_error(const std::string& file, long at, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(at) + ": " + what), line(at), reason(what) {}
  long line;           // of the file read
  std::string reason;  // the message without its place
};

// A refusal of the way registers are clocked (several clocks, both edges,
// latches, asynchronous or derived clocks), which a reaction of one clock
// edge cannot carry but a reaction of one step of time can.
struct clocking_error : import_error {
  using import_error::import_error;
};
