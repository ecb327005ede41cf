// The circuit of a quillet-run: read and checked exactly as the window
// program does (same streams, order, messages and statuses), with the
// message boxes' texts on standard error. The reader's trace log is written
// on the way when --trace names one; a stop writes out what it holds.
#pragma once
#include <string>
#include <vector>

#include "app/run/run_options.h"
#include "blif/signal_lines.h"
#include "util/file_identity.h"

class b_automaton;

struct checked_circuit {
  b_automaton* automaton = nullptr;  // lives until the program ends
  std::string model;                 // the .model word, or the file's base name
  std::string file;                  // the name the circuit was read from
  blif_signal_lines lines;           // where its signals are defined or first used
};

// The name the circuit is read from: CIRCUIT itself when it names a file
// (a folder does not count), else, as the window program does, CIRCUIT
// with ".blif" in place of its extension (counter: counter.blif). The
// trace log is written only where --trace names it: on a large circuit it
// is many times the circuit's size.
std::string circuit_file_name(const run_options& options);

// Whether name is Verilog or SystemVerilog by its extension (.v, .sv, .vh,
// .svh, in any case).
bool is_verilog_name(const std::string& name);
// Ends the program, status 1, when CIRCUIT is Verilog, with the command
// that imports it, whether or not a BLIF file of the same name exists:
// that one may be older than the Verilog. An import takes long on a real
// design, and the user keeps and sees its BLIF file when it is done.
void refuse_verilog_circuit(const run_options& options);
// The files the circuit is read from, as inputs that no output may be:
// the circuit, and its name map when a file of that name is there.
std::vector<file_role> circuit_input_files(const run_options& options);

// Reads and checks the circuit; every refusal ends the program inside.
checked_circuit read_checked_circuit(const run_options& options);

// Ends the program with "quillet-run: MESSAGE" on standard error, status 1.
[[noreturn]] void run_failure(const std::string& message);
