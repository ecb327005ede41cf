// Circuit loading: reads the circuit, checks it (constant outputs,
// combinational loops, undefined signals) and runs the simulator on it.
#pragma once
#include <fstream>
#include <string>

class IOsharemem_client;

// What start-up hands over; every pointer lives until the process ends.
struct circuit_session {
  int argc;
  char** argv;
  std::string blif_file_name;
  std::ifstream* blif_stream;
  std::ofstream* trace_log;
  int reaction_log_flag;
  std::ofstream* reaction_log;
  std::string reaction_log_name;
  IOsharemem_client* client;  // null unless linked to a peer
};

// Never returns: the program ends from the reaction loop or on an error.
[[noreturn]] void load_circuit_and_run(circuit_session session);
