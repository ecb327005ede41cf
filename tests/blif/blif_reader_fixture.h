// Runs the whole reader on a BLIF text through its entry point, as the
// programs do, and keeps the circuit it built until the test program ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

class b_autom_dec;
class b_automaton;

struct blif_read {
  b_autom_dec* declarations = nullptr;
  b_automaton* automaton = nullptr;
  std::string model;  // the word after .model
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
std::string truth_table(b_autom_dec* declarations, const std::string& signal,
                        const std::vector<std::string>& inputs);
