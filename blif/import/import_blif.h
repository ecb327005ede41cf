// The importer's one entry point: a BLIF file as tools write it, read,
// made flat, rid of what drives nothing and written in our subset
// (netlist_reader, flatten, dead_logic, subset_writer, in that order).
#pragma once

#include <istream>
#include <string>

#include "blif/import/subset_writer.h"

struct import_options {
  std::string top;  // the model to import; empty: the first of the file
  char init = '0';  // for registers without an initial value of 0 or 1
};

// Throws import_error, its message naming file and line, for what it refuses.
subset_text import_blif(std::istream& in, const std::string& file, const import_options& options);
