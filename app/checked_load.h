// Reading a circuit and checking it, the one order both programs follow:
// the reader's refusal (fatal), the constant or missing outputs, the
// dating, the combinational loop (fatal), the signals nothing defines. What
// each step has to say goes through a reporter: the window program answers
// with message boxes, quillet-run with standard error and located lines.
#pragma once
#include <iostream>
#include <list>
#include <string>

#include "blif/read_blif.h"

class b_automaton;

class load_reporter {
 public:
  virtual ~load_reporter() = default;
  // The reader refused the file (read.status is not 0); the program then
  // ends with status 1.
  virtual void refused(const blif_read_result& read) = 0;
  // The reader accepted the file; the checks come next.
  virtual void read() {}
  // The circuit is read and dated; a loop, if any, is reported next.
  virtual void dated() {}
  // After the loop report on standard error (loop: the wood's
  // loop_detection); the program then ends with status 1.
  virtual void loop_reported(const blif_circuit& circuit, const std::list<long>& loop) = 0;
  // Signals that nothing defines (text: their warning); the load goes on.
  virtual void undefined(const blif_circuit& circuit, const std::string& text,
                         const std::list<std::string>& names) = 0;
};

// The reader's arguments (blif/read_blif.h).
struct circuit_source {
  const std::string& file_name;
  std::istream& stream;
  std::ostream& trace_log;
  int trace_mode = 1;
  blif_refusal_handler on_refusal = {};
  std::ostream* progress = &std::cerr;
};

struct checked_load {
  blif_circuit circuit;  // lives until the program ends
  std::list<std::string> undefined;
};

// Reads and checks the circuit; a refusal or a loop ends the program.
checked_load load_checked_circuit(const circuit_source& source, load_reporter& reporter);
