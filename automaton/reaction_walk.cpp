// The walk over every step of the reaction program, in order: consecutive
// steps of one kind form a run that goes without a branch per step.
#include <algorithm>

#include "automaton/b_reaction_program.h"
#include "automaton/reaction_values.h"

using reaction_values::slot_value;

std::size_t b_reaction_program::run_steps(bddpp_manager* m, Bddexpression* const* table, const int* state,
                                          int* next) {
  uint8_t* const slot = slots_.data();
  for (const load& l : loads_) slot[l.slot] = slot_value(state[l.var]);
  const int32_t* const out = out_.data();
  // Each result goes out at once: the manager reads the results before its
  // own step in next, and of a variable defined twice the later one stays.
  auto store = [&](std::size_t p, unsigned r) {
    slot[p] = static_cast<uint8_t>(r);
    next[out[p]] = static_cast<int>(r);
  };
  // Each run without a branch per step: a loop over one kind's array.
  // The bounds are read once: stores through the byte array could alias them.
  auto walk = [&](const step_run& run, const auto* s) {
    const auto end = static_cast<std::size_t>(run.end);
    for (auto p = static_cast<std::size_t>(run.first); p != end; ++p, ++s) store(p, s->result(slot));
  };
  for (const step_run& run : runs_) {
    const auto at = static_cast<std::size_t>(run.at);
    switch (run.kind) {
      case step_kind::unary:
        walk(run, unary_.data() + at);
        break;
      case step_kind::binary:
        walk(run, binary_.data() + at);
        break;
      case step_kind::narrow:
        walk(run, narrow_.data() + at);
        break;
      case step_kind::wide:
        walk(run, wide_.data() + at);
        break;
      case step_kind::manager:
        for (auto p = static_cast<std::size_t>(run.first); p != static_cast<std::size_t>(run.end); ++p)
          store(p, static_cast<unsigned>(m->Bdd_eval_for_literal(table[out[p]]->definition, next)));
        break;
    }
  }
  // An unknown result fails the reaction, unless its equation may stay unknown. Counted
  // apart from the walk, in a loop the compiler makes a vector one.
  std::size_t unknown = 0;
  for (std::size_t p = 0; p != out_.size(); ++p) unknown += slot[p] == 2;
  for (const int32_t p : may_stay_unknown_positions_) unknown -= slot[static_cast<std::size_t>(p)] == 2;
  return unknown;
}
