// The importer's general BLIF reader: the BLIF of synthesis tools and of
// hand-written files (continuations, comments, several models, instances,
// .conn, the directives it has no use for) read into a netlist_file. It
// reads; it does not judge whether our subset can carry the circuit.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "blif/import/netlist.h"

// Reads in whole; file names it in messages. Throws import_error on what is
// not BLIF; appends to warnings what it skips.
netlist_file read_netlist(std::istream& in, const std::string& file, std::vector<std::string>& warnings);
