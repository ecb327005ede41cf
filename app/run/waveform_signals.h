// What a waveform records, and under which names. A circuit imported with
// a name map is recorded in its design's names: each signal under the name
// its source gave it, in nested scopes after the dots of hierarchical names
// (cpu.alu.y is y in scope alu in scope cpu), a bus as one vector; by
// default only the signals the design named, not those synthesis invented.
// A circuit without a map is recorded in one scope under its own names:
// every signal, and each bus beside its bits. Patterns (--vcd-signals, the
// session's "vcd FILE PATTERNS") choose the signals either way, as --show
// chooses columns.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/run/buses.h"
#include "app/run/shown_columns.h"
#include "app/run/vcd_writer.h"

class signal_table;
struct run_options;

struct recorded_signal {
  vcd_variable wire;       // where it stands and its name
  std::vector<int> slots;  // its bits, high first; -1 for a bit the circuit lacks
  bool is_register = false;
};

// Per slot, the name the design gives the signal: the original of the
// map's "OURS ORIGINAL" lines (the first one synthesis did not invent, when
// a signal has several), the signal's own name when no line renames it, and
// "" for a signal the importer made (".made") or whose every name was
// invented.
std::vector<std::string> design_names(const signal_table& table, std::string_view map_text);

// A hierarchical name's scopes and last part: "cpu.alu.y" is {cpu, alu}
// and y; a dot inside brackets ("gen[1.5]") splits nothing.
void split_hierarchy(const std::string& name, std::vector<std::string>& scopes, std::string& leaf);

// Every input, output, register and local in one scope under its own name
// (a name already taken by an earlier class left out), then every bus of
// those classes beside its bits.
std::vector<recorded_signal> every_signal(const signal_table& table, const std::vector<bus>& buses);

// The signals the design named, in classes inputs, outputs, registers,
// locals, in slot order, under their design names: a bus whose base was
// not invented as one vector where its first bit stands, in place of its
// bits; a name (scopes, name and range) already recorded by an earlier
// class left out, as a register that feeds the output of its name is.
std::vector<recorded_signal> named_signals(const signal_table& table, const std::vector<bus>& buses,
                                           const std::vector<std::string>& names);

// The columns patterns chose, under their design names when names is not
// empty (a signal without one under its own name, in the top scope); a
// name that an earlier class has too takes its class prefix, as its
// column's heading does (the register r:q beside the output q).
std::vector<recorded_signal> chosen_signals(const signal_table& table,
                                            const std::vector<shown_column>& columns,
                                            const std::vector<std::string>& names);

// What a waveform of the circuit options name records: the signals
// matching the comma-separated patterns, or, with none, the default (the
// named signals with a map, every signal without). A pattern that
// matches nothing makes the result empty and is returned in unmatched.
std::vector<recorded_signal> waveform_signals(const signal_table& table, const std::vector<bus>& buses,
                                              const run_options& options, const std::string& patterns,
                                              std::string& unmatched);
