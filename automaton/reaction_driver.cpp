#include "automaton/reaction_driver.h"

#include <algorithm>
#include <utility>

#include "automaton/b_automaton.h"

reaction_driver::reaction_driver(b_automaton& automaton)
    : automaton_(automaton),
      layout_(automaton.layout()),
      first_(static_cast<std::size_t>(std::max(layout_.size(), 1))),
      second_(first_.size()),
      current_(first_.data()),
      next_(second_.data()),
      after_(current_),
      before_(current_) {
  automaton_.etat_init(current_);
}

void reaction_driver::init(bool keep_inputs) {
  const slot_span inputs = layout_.inputs();
  std::vector<int> kept(current_ + inputs.first, current_ + inputs.end());
  automaton_.etat_init(current_);
  if (keep_inputs) std::copy(kept.begin(), kept.end(), current_ + inputs.first);
  after_ = current_;
  before_ = current_;
}

void reaction_driver::set_input(int i, int value) { current_[layout_.inputs()[i]] = value; }

int* reaction_driver::inputs_for_writing() { return current_ + layout_.inputs().first; }

bool reaction_driver::react() {
  const bool computed = automaton_.evaluation_etat_suivant(current_, 0, next_) != 0;
  ++reactions_;
  after_ = next_;
  before_ = current_;
  if (computed) std::swap(current_, next_);
  return computed;
}
