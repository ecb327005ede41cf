// The circuit of a quillet-run: read and checked exactly as the window
// program does (same streams, order, messages and statuses), with the
// message boxes' texts on standard error. The reader's trace log is written
// on the way; a stop writes out what it holds.
#pragma once
#include <string>

#include "app/run/run_options.h"

class b_automaton;

struct checked_circuit {
  b_automaton* automaton = nullptr;  // lives until the program ends
  std::string model;                 // the .model word, or the file's base name
};

// The name the circuit is read from: CIRCUIT with ".blif" in place of its
// extension, and the trace log's name (--trace, or the base with ".log").
std::string circuit_file_name(const run_options& options);
std::string trace_log_file_name(const run_options& options);

// Reads and checks the circuit; every refusal ends the program inside.
checked_circuit read_checked_circuit(const run_options& options);

// Ends the program with "quillet-run: MESSAGE" on standard error, status 1.
[[noreturn]] void run_failure(const std::string& message);
