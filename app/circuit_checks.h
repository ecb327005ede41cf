// The checks run on a freshly read circuit before any simulation:
// constant or missing outputs, the combinational-loop report, and the text
// listing signals that nothing defines. No window is involved here, so the
// headless runner shares them with the simulator. Reading the circuit is
// the reader's own business (blif/read_blif.h).
#pragma once
#include <list>
#include <ostream>
#include <string>

class b_automaton;
class Bddexpressionwood;

// Warns on standard error about every output without an equation and every
// output whose equation is constant false or constant true.
void print_constant_outputs(b_automaton* automaton);

// Of the given loop variables, those whose equation has the smallest early
// date, in the order given (indices without an equation are skipped).
std::list<long> min_early(Bddexpressionwood* wood, std::list<long> indices);

// Writes the whole report for a non-empty loop list: the header, the
// dependency tree of each earliest loop variable, and the wood listing.
void write_loop_report(std::ostream& out, Bddexpressionwood* wood, const std::list<long>& loop);

// The warning text listing the signals that no equation fixes.
std::string undefined_signals_text(const std::list<std::string>& names);
