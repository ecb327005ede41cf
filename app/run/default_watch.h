// What a session watches when --show chooses nothing: the outputs as a
// person reads them, buses as one word each, in the order the circuit
// declares them, no more than a line of a screen holds.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/shown_columns.h"

class signal_table;

// The outputs in the order of the circuit file's .outputs lines (those
// before its first .names or .latch line). The file is read again only
// when it is a regular file: a pipe or a terminal cannot be; then, and for
// a file that cannot be read, the list is empty.
std::vector<std::string> declared_outputs(const std::string& circuit_file);

struct default_watch {
  std::vector<shown_column> columns;  // those watched
  std::size_t left_out = 0;           // the output columns beyond them
};

// The output columns in declaration order (declared: the outputs' names as
// declared; outputs it lacks follow in slot order), an output bus where
// its first declared bit stands, in place of its bits. At most
// max_columns, and once the first is in, only as many as keep a step's
// line ("reaction N: NAME=V ...", buses in the radix) within width
// characters (0: any width).
default_watch default_watch_columns(const signal_table& table, const std::vector<bus>& buses,
                                    const std::vector<std::string>& declared, std::size_t max_columns,
                                    std::size_t width, radix r);

// The width of the terminal standard output writes to; 0 when it is none.
std::size_t output_terminal_width();

// The line telling how many output columns are not watched and how to see
// them; "" when none are left out.
std::string left_out_note(const default_watch& watch);
