// The reader's one entry point: how a BLIF file becomes an automaton. The
// preparse sorts the names and creates the declarations (by name for a
// regular file; anything else, a pipe or a device, is read once into memory
// for both passes), then the scanner and the grammar read the circuit
// stream, echoing and tracing to the trace log.
//
// Who owns what. The scanner, the parser and the in-memory copy belong to
// the read and are gone when read_blif returns. What the read built, the
// declarations (names, manager, wood and its equations) and the automaton,
// belongs to the caller: the programs keep it until they end, others may
// release it with release_circuit. The streams stay the caller's.
//
// The reader's fatal errors end the program inside (fatal_exit), after
// telling the refusal handler, if any, where they are; where a fatal hook
// throws instead (the fuzz target), and when memory runs out, everything
// the read built is released before the exception leaves it.
#pragma once

#include <iostream>
#include <string>

#include "blif/signal_lines.h"
#include "blif/source_location.h"

class b_autom_dec;
class b_automaton;

struct blif_circuit {
  b_autom_dec* declarations = nullptr;  // null when the preparse refused the file
  // Built at .end: a syntax error after it leaves one behind, so whether
  // the file was accepted is the status's to say.
  b_automaton* automaton = nullptr;
  std::string model;  // the word after .model, once .end is reached
  // The lines of the .names blocks and of the first uses, by variable index.
  blif_signal_lines lines;
};

struct blif_read_result {
  // The grammar's result: 0 accepted, 1 syntax error, 2 parser out of
  // stack; -1 when memory ran out.
  int status = -1;
  blif_circuit circuit;
  // The text for the user when the status is not 0: "parse error in file
  // FILE" or "out of memory while reading FILE", with its line end.
  std::string failure;
  // Where the grammar stopped, when the status is 1 or 2.
  blif_refusal refusal;
};

// Reads the circuit named file_name from `circuit` (already open on it).
// trace_mode 1 writes the grammar's trace lines to trace_log, 0 none; the
// scanner echoes the characters it does not use there either way.
// on_refusal is told each refusal that ends the program (an unfit cover,
// a name refused by the checks of the words, ...) before it ends. The
// progress lines ("preparsing file ...", "parsing terminated ...") go to
// progress, or nowhere when it is null.
blif_read_result read_blif(const std::string& file_name, std::istream& circuit, std::ostream& trace_log,
                           int trace_mode = 1, const blif_refusal_handler& on_refusal = {},
                           std::ostream* progress = &std::cerr);

// Releases what a read built; the circuit is empty afterwards.
void release_circuit(blif_circuit& circuit);
