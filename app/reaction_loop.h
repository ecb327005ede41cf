// The simulator window and its reaction loop: builds the window with the
// input panel and the Registers / Locals / Outputs panels, runs reactions
// (from the panel's GO / INIT / QUIT, or from a linked peer) and writes the
// reaction log. Ends the program after QUIT: with status 0, or 1 when the
// reaction log stopped taking what was written to it.
#pragma once
#include <fstream>
#include <list>
#include <string>

class b_automaton;
class IOsharemem_client;

struct reaction_loop_args {
  b_automaton* automaton;
  int reaction_log_flag;
  std::ofstream* reaction_log;
  std::string reaction_log_name;  // for the report when its writes fail
  IOsharemem_client* client;      // null in interactive mode
  // Released or closed by the orderly shutdown.
  std::ofstream* trace_log;
  std::list<long>* loop_list;
  std::list<std::string>* undefined_names;
};

// Height of the simulator window for the largest group of m signals.
int window_height(int m);

[[noreturn]] void run_reaction_loop(reaction_loop_args args);
