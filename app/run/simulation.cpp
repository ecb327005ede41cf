/*
 * Holds the two state arrays a reaction reads from and writes into, and swaps the pointers to them
 * rather than copying. The picture and before pointers are re-aimed at those arrays after each
 * init and react.
 */
#include "app/run/simulation.h"

#include <algorithm>
#include <utility>

#include "automaton/b_automaton.h"

// At least one element each, so that data() gives usable pointers even for a layout of size zero.
simulation::simulation(b_automaton& automaton)
    : automaton_(automaton),
      layout_(automaton.layout()),
      first_(static_cast<std::size_t>(std::max(layout_.size(), 1))),
      second_(first_.size()),
      current_(first_.data()),
      next_(second_.data()),
      picture_(current_),
      before_(current_) {
  automaton_.etat_init(current_);
}

void simulation::init(bool keep_inputs) {
  const slot_span inputs = layout_.inputs();
  // The input slots are saved first because etat_init rewrites the whole current array.
  std::vector<int> kept(current_ + inputs.first, current_ + inputs.end());
  automaton_.etat_init(current_);
  if (keep_inputs) std::copy(kept.begin(), kept.end(), current_ + inputs.first);
  picture_ = current_;
  before_ = current_;
}

bool simulation::react() {
  const bool computed = automaton_.evaluation_etat_suivant(current_, 0, next_) != 0;
  ++reactions_;
  picture_ = next_;
  before_ = current_;
  // Only a computed reaction makes the next array current; on failure the state stays, while the
  // picture still shows what was computed.
  if (computed) std::swap(current_, next_);
  return computed;
}
