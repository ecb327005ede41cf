// A flat circuit written in the BLIF subset our reader reads: the clock
// taken out (a reaction is one clock edge), the registers' missing initial
// values given, the names rewritten, a buffer wherever the subset needs a
// signal of its own, then .model, .inputs, .outputs, the .latch lines, the
// .names blocks and .end. What the subset cannot carry is refused.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "blif/import/design_nets.h"
#include "blif/import/flatten.h"

struct subset_options {
  // For registers whose initial value is 2, 3 or missing: 0, 1, or x (0 in
  // the circuit, the register marked in the map).
  char init = '0';
};

struct subset_text {
  std::string text;                                          // the whole file
  std::vector<std::pair<std::string, std::string>> renamed;  // (new, old)
  // Every signal of the circuit as (ours, the netlist's), renamed or not,
  // the importer's own left out.
  std::vector<std::pair<std::string, std::string>> signals;
  std::vector<std::string> made;  // names the file did not have
  std::vector<std::string> warnings;
  // Vectors declared from low to high ([0:7]): their lowest index is their
  // most significant bit. Filled by whoever knows the declarations.
  std::vector<std::string> ascending;
  std::string clock;  // the clock taken out, as the source named it; empty for none
  // A circuit whose reaction is a step of time: its inputs that are clocks.
  std::vector<std::string> clocks;
  std::vector<std::string> uninitialised;  // registers the source gave no initial value
  // The design's wires, when whoever read the design knows them (yosys).
  design_nets design;
};

// Throws import_error naming file and line for what it refuses.
subset_text write_subset(const flat_circuit& circuit, const std::string& file, const subset_options& options);
