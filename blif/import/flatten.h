// A file's hierarchy made flat: the top model with every instance replaced
// by what it stands for. yosys cells become covers and latches; a model of
// the same file is copied in with its local names prefixed by the instance
// ("counter_1/carry"), its ports joined to the signals of the instance.
//
// A hierarchy can stand for far more than its file holds (24 models, each
// instantiating the next twice, make 16,777,216 copies of the last), so its
// size is counted before anything is copied, and the copying walks the
// hierarchy on a stack of its own, however deep it is.
#pragma once

#include <set>
#include <string>

#include "blif/import/netlist.h"

// The most signals the flattened circuit of a hierarchy may have: several
// times the largest circuits our reader is asked to simulate.
constexpr unsigned long long flatten_max_signals = 1ULL << 24;  // 16,777,216

struct flat_circuit {
  model top;                        // covers and latches only; no instances
  std::set<std::string> generated;  // names made here, not found in the file
};

// The model named top (the first model when top is empty), made flat.
// Throws import_error for an unknown or black-box model, a recursion, a
// port the model does not have, the cells yosys_cells refuses, and a
// hierarchy that would have more than flatten_max_signals signals.
flat_circuit flatten(const netlist_file& file, const std::string& top);
