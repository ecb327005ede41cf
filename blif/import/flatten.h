// A file's hierarchy made flat: the top model with every instance replaced
// by what it stands for. yosys cells become covers and latches; a model of
// the same file is copied in with its local names prefixed by the instance
// ("counter_1/carry"), its ports joined to the signals of the instance.
#pragma once

#include <set>
#include <string>

#include "blif/import/netlist.h"

struct flat_circuit {
  model top;                        // covers and latches only; no instances
  std::set<std::string> generated;  // names made here, not found in the file
};

// The model named top (the first model when top is empty), made flat.
// Throws import_error for an unknown or black-box model, a recursion, a
// port the model does not have, and the cells yosys_cells refuses.
flat_circuit flatten(const netlist_file& file, const std::string& top);
