// The names declared on the .inputs and .outputs lines of a BLIF text, for
// tools that need the names without the circuit (quillet-peer --from): '#'
// starts a comment that runs to the line end, a backslash ending a line
// continues it on the next, words are cut at blanks, and the first .end ends
// the declarations. The reader in blif/ does not use it: its first pass
// sorts every word of the file, comments included, on the way to the whole
// circuit.
#pragma once
#include <istream>
#include <set>
#include <string>

struct blif_name_lists {
  std::set<std::string> inputs;
  std::set<std::string> outputs;
};

// Reads the stream into names (each name once, in byte order), its lines
// bounded as every reader's are; "" or why it stopped, "SOURCE:LINE: ..."
// (util/bounded_lines.h).
std::string read_blif_name_lists(std::istream& in, const std::string& source, blif_name_lists& names);
