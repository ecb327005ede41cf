// What a run prints, column by column: single signals and buses, chosen by
// --show's patterns in the order given, each headed by a name a person can
// tell apart from the others. The buses of a circuit come from its name
// map (CIRCUIT.map, as quillet-import writes it beside the circuit) or,
// when there is none, from names base_i_.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/clock_waves.h"

class b_automaton;
class signal_table;
struct run_options;

// The circuit's buses; none when grouping is off. A map that cannot be
// read, lines of it that cannot, and names in it that no signal has are
// reported on warnings (the run goes on without them).
std::vector<bus> circuit_buses(const signal_table& table, const std::string& map_path, bool grouping,
                               std::ostream& warnings);

// The text of the circuit's name map, "" with has_map false when it has
// none (read as the buses are, without its warnings again).
std::string map_text(const run_options& options, bool& has_map);

// The buses of the circuit run_options name, with its map, as --no-buses
// says; warnings on standard error.
std::vector<bus> circuit_buses(const signal_table& table, const run_options& options);

struct shown_column {
  std::string heading;
  std::string name;  // the signal's or the bus's own name (q0, q[7:0]), without a class

  // A single signal: its slot. A bus: its slots, high bit first, as
  // bus::slots (a missing bit or a constant, shown only by a bus's value).
  std::vector<int> slots;
  bool is_bus = false;
};

// A signal's name as a heading: the name, prefixed with its class ("o:",
// "r:", "n:", "l:") when a class before it in the order inputs, outputs,
// registers, next-state names, locals has a signal of that name too, and
// an output prefixed when a register has its name, so that an output q0
// and the register q0 that drives it read "o:q0" and "r:q0".
std::string heading_of(const signal_table& table, int slot);

// The column of a bus, headed by its name with its bits' class prefix.
shown_column bus_column(const signal_table& table, const bus& b);

// A pattern without its class prefix ("i:", "o:", "r:", "n:", "l:"), and
// in group the class it names as signal_table's classes number them, or
// -1 when it has none.
std::string without_class(const std::string& pattern, int& group);

// Whether the pattern names the bus: it matches the bus's base, or it is
// the bus's whole name ("q[7:0]", which as a pattern would mean q7, q: or
// q0).
bool bus_matches(const std::string& pattern, const bus& b);

// The name a waveform gives its clock: the design's, from the name map
// beside the circuit, or "clk"; "" for a circuit imported --timed, whose
// clocks are inputs recorded as they are.
std::string waveform_clock(const b_automaton& automaton, const run_options& options);

// The clocks a circuit imported --timed has (its map's ".clock" lines that
// name inputs), with the waves --clock gives them; a --clock that names
// no clock input ends the run.
std::vector<clock_wave> circuit_clock_waves(const b_automaton& automaton, const run_options& options);

// The columns for the patterns, in the order given; within one pattern,
// what it matches in index order, a bus standing where its first bit
// stands. A pattern may start with a class prefix ("o:dout") that keeps
// only that class. A name given whole is what it names before it is read
// as a pattern: a bus by its base or its whole name ("q[7:0]"), a bit by
// its index ("q[3]", "mem[9][0]"), a signal by its name. A pattern
// matching a bus's base shows the bus and not its bits again; a signal or
// bus is shown once, at its first match, and a bit already shown in a bus
// is not shown again alone; of a signal's several names (a bus or a
// further name with the same bits) the first is shown, unless every_name.
// A pattern that matches nothing makes the result empty and is returned in
// unmatched.
std::vector<shown_column> shown_columns(const signal_table& table, const std::vector<bus>& buses,
                                        const std::vector<std::string>& patterns, std::string& unmatched,
                                        bool every_name = false);

// The columns of the outputs, in output order.
std::vector<shown_column> output_columns(const signal_table& table);

// The slots of the columns' bits, column after column, high bit first,
// missing bits left out: what expected values are given for.
std::vector<int> column_bits(const std::vector<shown_column>& columns);
