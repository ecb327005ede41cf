// What drives nothing, taken out of a flat circuit before it is judged:
// synthesis tools leave aliases, buffers of the clock to a submodule's
// clock wire and registers that no output reads. Kept, they would be
// refused (a clock "feeding logic") or leave undefined signals that freeze
// every reaction. What reaches an output stays, down to its inputs.
#pragma once

#include <string>
#include <vector>

#include "blif/import/netlist.h"

// Removes every cover and latch whose output reaches no output of top (a
// latch reaches through its data, not its clock). A model without outputs
// is left whole: nothing says what it is for. Returns the warnings, file
// naming the input: how much of the design was dropped (yosys's unused
// constant drivers go unmentioned), and the signals that reach an
// output but that nothing drives.
std::vector<std::string> drop_dead_logic(model& top, const std::string& file);
