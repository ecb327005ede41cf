// Why a reaction could not be computed: the signal whose unknown value
// blocked it first. Looked for only after a reaction failed, from the values
// it left, so that reactions that go through pay nothing for it.
#pragma once

class b_automaton;

struct unknown_cause {
  enum class kind {
    none,       // the reaction did not fail
    input,      // an input given as unknown
    register_,  // a register holding an unknown value
    undefined,  // a signal no equation defines
  };
  kind source_kind = kind::none;
  // The first equation of the dated order whose unknown value fails the
  // reaction (its variable index), and the signal without equation its
  // unknown value comes from.
  long blocked = -1;
  long source = -1;
  // For an undefined source reached through a register (the register's
  // next state is what nothing defines): that register; -1 otherwise.
  long through_register = -1;
};

// values: the state array a failed reaction of the automaton left (every
// equation's result at its variable, every other entry as the reaction
// started). The walk goes back from the first failing equation through
// operands whose value is unknown, lowest index first, to a signal without
// equation; a register whose next state has no equation is walked through.
unknown_cause find_unknown_cause(b_automaton& automaton, const int* values);

// The same walk from the equation of variable blocked (unknown in values),
// for a signal one asks about rather than the first that failed.
unknown_cause find_unknown_cause_from(b_automaton& automaton, const int* values, long blocked);
