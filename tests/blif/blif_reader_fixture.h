// Runs the whole reader on a BLIF text the way the driver does (scanner on
// the file's stream, preparse by name, restart, parse) and keeps every object
// it created reachable until the test program ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "blif/class_blif_parser.h"

struct blif_read {
  class_blif_parser* reader = nullptr;
  int status = -1;    // the result of parse
  std::string trace;  // the trace log
  std::string err;    // what went to the standard error stream
};

// Writes text into a fresh file of the test's temporary directory; returns its name.
std::string write_blif_file(const std::string& text);

// Reads text as a whole BLIF file; the standard error stream is captured
// unless capture_err is false (needed inside death tests).
blif_read read_blif_text(const std::string& text, int trace_mode = 1, bool capture_err = true);

// Reads a file by name (trace mode 0, standard error captured).
blif_read read_blif_file(const std::string& file_name);

// The definition of signal evaluated for every assignment of inputs (the
// first input is the most significant), as a string of '0', '1', '2' (no
// equation: empty string).
std::string truth_table(class_blif_parser* reader, const std::string& signal,
                        const std::vector<std::string>& inputs);
