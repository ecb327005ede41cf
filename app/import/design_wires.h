// The wires of the design yosys synthesised, read from its JSON netlist
// (write_json): for every named wire its declared shape and its bits as net
// numbers shared by every wire on that net, or constants. This is how the
// importer learns all the names of a signal, not only the one the BLIF
// netlist keeps.
#pragma once

#include <istream>
#include <string>

#include "blif/import/design_nets.h"

// The wires of the module marked top (the only one, after flattening);
// throws std::runtime_error naming what it could not read.
design_nets read_design_wires(std::istream& json);

// The yosys commands that write the JSON the reader reads into path, to run
// after synthesis and before the names that only repeat others are purged:
// the cells are left out of the file (only the wires are read), and the
// design is restored after it.
std::string design_wires_steps(const std::string& path);
