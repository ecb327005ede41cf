#include "automaton/unknown_cause.h"

#include <cstddef>
#include <vector>

#include "automaton/b_automaton.h"
#include "wood/Bddexpression.h"

unknown_cause find_unknown_cause(b_automaton& automaton, const int* values) {
  for (long k : automaton.wood_associee()->earliest_order())
    if (values[k] == 2 && !automaton.unknown_allowed(k)) return find_unknown_cause_from(automaton, values, k);
  return {};
}

unknown_cause find_unknown_cause_from(b_automaton& automaton, const int* values, long blocked) {
  Bddexpressionwood* wood = automaton.wood_associee();
  const state_layout state_slots = automaton.layout();
  unknown_cause cause;
  cause.blocked = blocked;

  // Each step goes to an operand computed earlier (the circuit has no
  // loop), so the walk ends; the bound only guards against a state array
  // that does not come from a failed reaction.
  long at = cause.blocked;
  for (long steps = 0; steps <= state_slots.size(); ++steps) {
    Bddexpression* e = wood->exp_by_index(at);
    if (e == nullptr) {
      if (state_slots.inputs().contains(at)) {
        cause.source_kind = unknown_cause::kind::input;
      } else if (state_slots.registers().contains(at)) {
        const long next = state_slots.next_registers()[static_cast<int>(at)];
        if (cause.through_register < 0 && wood->exp_by_index(next) == nullptr) {
          cause.through_register = at;
          at = next;
          continue;
        }
        cause.source_kind = unknown_cause::kind::register_;
      } else {
        cause.source_kind = unknown_cause::kind::undefined;
      }
      cause.source = at;
      return cause;
    }
    long unknown_operand = -1;
    for (long d : e->dependances) {
      if (values[d] == 2) {
        unknown_operand = d;
        break;
      }
    }
    if (unknown_operand < 0) break;
    at = unknown_operand;
  }
  return cause;
}
