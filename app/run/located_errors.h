// The lines quillet-run writes for the reader's and the checks' faults,
// before their own report (app/run/held_report.h), in the form editors and
// compilers use, so that a terminal or an editor can jump to the place: "FILE:LINE:COLUMN: error: ...",
// "FILE:LINE: warning: ...". FILE is the circuit's name as it was opened.
// The window program does without them.
#pragma once

#include <list>
#include <string>

#include "blif/signal_lines.h"
#include "blif/source_location.h"

class b_automaton;

// One line for a refusal of the reader; nothing for an empty one.
std::string located_refusal(const std::string& file, const blif_refusal& refusal);

// One line per .names block on a combinational loop (the variables of
// `loop` that lie on a cycle, not those that only read one), in line order.
std::string located_loop(const std::string& file, b_automaton* automaton, const blif_signal_lines& lines,
                         const std::list<long>& loop);

// One warning per signal that nothing defines, at the first line using it.
std::string located_undefined(const std::string& file, b_automaton* automaton, const blif_signal_lines& lines,
                              const std::list<std::string>& undefined);
