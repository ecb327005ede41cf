// The name map beside a circuit (CIRCUIT.map, as quillet-import writes it),
// read as an input like the circuit itself: only a regular file is read,
// line by line under the bounds of every reader, so that a map that is a
// FIFO, a device, a folder or a line that never ends costs neither a wait
// nor memory. A map that cannot be read is a warning naming it, and the
// run goes on without buses.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// "CIRCUIT.map" for the circuit file "CIRCUIT.blif".
std::string map_path_of(const std::string& circuit_file);

struct name_map_read {
  enum state_t { absent, whole, refused };
  state_t state = absent;  // absent: no file of that name
  std::string text;        // whole: the map
};

// Reads the map at path. Refused after a warning on warnings ("PATH:
// warning: why; no buses", or "PATH:LINE: warning: ..." for a line past a
// bound). Memory that runs out while reading ends the program with
// "quillet-run: out of memory while reading PATH".
name_map_read read_name_map(const std::string& path, std::ostream& warnings);

// The map's names that name no signal, as one warning line ("PATH:LINE:
// warning: N names of its .bus lines are no signal of the circuit: a, b,
// ...", LINE the first line holding one), or "" when there is none. Each
// name is shown up to a bounded length, and at most a few of them.
std::string unknown_names_warning(const std::string& path, long first_line,
                                  const std::vector<std::string>& names);
