// yosys's internal single-bit cells ($_AND_, $_MUX_, $_SDFFE_PP0P_, ...) as
// our constructs: a gate becomes one cover; a flip-flop becomes a latch on
// its clock edge, its enable and synchronous reset becoming the cover of the
// latch's next state. Cells with asynchronous controls and level-sensitive
// latches are refused with what to run in yosys instead.
#pragma once

#include <string>
#include <vector>

#include "blif/import/netlist.h"

// Whether model names one of yosys's internal cells ("$_" ... "_").
bool is_yosys_cell(const std::string& model);

// What a cell instance becomes, in the names of its connections. A
// flip-flop's next state gets the name next_name (the caller's to make
// unique). Throws import_error for the cells we do not carry over.
struct cell_expansion {
  std::vector<cover> covers;
  std::vector<latch> latches;
};
cell_expansion expand_yosys_cell(const instance& cell, const std::string& next_name, const std::string& file);
