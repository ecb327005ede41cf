// Verilog made into the BLIF the importer reads, by yosys run as a child
// process (found on the PATH) with a script of ours: one flat module,
// asynchronous controls made synchronous, registers as .latch lines that
// keep their initial values, LUTs, nothing that drives nothing. What the
// user gives reaches yosys as arguments or as checked words, never as text
// that could become a command of its own, and a file name yosys would
// expand or reinterpret reaches it as a link of a plain name; yosys writes
// into a private folder that is removed on every path (the stop registry
// on signals).
#pragma once

#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "blif/import/design_nets.h"
class import_progress;

struct yosys_request {
  std::vector<std::string> files;                           // .v and .sv, read in this order
  std::string top;                                          // the top module; empty: choose_top's
  std::vector<std::string> defines;                         // NAME or NAME=VALUE
  std::vector<std::pair<std::string, std::string>> params;  // of the top module
  std::string script;                                       // a yosys script run instead of ours; empty: ours
  // Every clock, latch and asynchronous control kept as it is, a reaction
  // being one step of time (yosys's clk2fflogic) rather than one clock edge.
  bool timed = false;
  unsigned long long memory_mb = 8192;  // yosys's address-space bound; 0: none
};

struct yosys_netlist {
  std::string blif;
  std::vector<std::string> made_synchronous;  // registers async2sync changed
  // The registers async2sync changed are named in blif by the wire they
  // feed (name_reg when that name is taken), not by yosys's made-up name.
  std::string top_note;                // the top module chosen among several, and the others; empty when none
  std::vector<std::string> ascending;  // wires declared from low to high ([0:7])
  std::vector<std::string> clocks;     // timed: the inputs that clock registers or memories
  design_nets design;                  // every named wire; none with a script of the user's
  // A wire's place in the Verilog ("q" -> "design.v:12"), from yosys's
  // source attributes, the files named as the user named them.
  std::map<std::string, std::string> sources;
};

// Which module instantiates which, as read before elaboration (default
// parameters): instances of modules the files do not hold are left out.
struct module_graph {
  std::map<std::string, std::vector<std::string>> instantiates;
  std::vector<std::string> marked_top;  // modules with a (* top *) attribute
};

// From the text of yosys's write_rtlil.
module_graph read_module_graph(std::istream& rtlil);

// The top module when none is given: the one module marked (* top *), else
// the one module that no other instantiates; among several such, the one
// with the most instances below it, named in note with the others. A tie
// for the most is refused (refusal says why and asks for --top). top is
// empty, without refusal, when nothing stands out (no module outside every
// other): yosys then chooses.
struct top_choice {
  std::string top;
  std::string note;
  std::string refusal;
};
top_choice choose_top(const module_graph& graph);

// yosys missing, failing (its own messages, with file and line, went to
// standard error before), or its netlist unreadable.
struct yosys_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether a file is read by yosys rather than as BLIF: .v or .sv.
bool is_verilog_file(const std::string& path);

// "" or why the request is refused before yosys runs: a define, parameter
// or top module name that is no plain word. A parameter's value that
// starts with a digit, a sign or a quote is a number for yosys; any other
// is given as a Verilog string ("--param memfile=fw.hex").
std::string check_yosys_request(const yosys_request& request);

// Our script: netlist is where the BLIF goes, async_list where the names of
// the registers with asynchronous controls go (a timed request: the inputs
// that clock something), register_names where the wires async2sync made
// go, with the readable wires they feed, names_json where every named wire
// goes with its nets, declared where the wires go as declared, before
// synthesis (neither when empty) (all our own paths).
std::string yosys_script(const yosys_request& request, const std::string& netlist,
                         const std::string& async_list, const std::string& register_names,
                         const std::string& wires, const std::string& names_json = "",
                         const std::string& declared = "");

// A timed netlist's registers that hold a signal's value of the reaction
// before (clk2fflogic's samples) named after that signal: "q_prev",
// "c_prev[3]"; a name already taken stays yosys's.
void name_previous_values(std::string& blif);

// From the RTLIL text of async2sync's multiplexers: (the bit of a register's
// new wire, the bit of the readable wire it feeds), as write_blif names
// bits. What is no plain wire or slice of one is left out.
std::vector<std::pair<std::string, std::string>> read_register_names(std::istream& rtlil);

// Runs yosys on a checked request, its messages on standard error and its
// passes on the progress line. Throws yosys_error.
yosys_netlist run_yosys(const yosys_request& request, import_progress& progress);
