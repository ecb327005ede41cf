#include "automaton/reaction_driver.h"

#include <algorithm>
#include <utility>

#include "automaton/b_automaton.h"
#include "automaton/b_reaction_program.h"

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
  for (int r = layout_.registers().first; r < layout_.registers().end(); ++r) every_register_.push_back(r);
}

void reaction_driver::init(bool keep_inputs) {
  const slot_span inputs = layout_.inputs();
  std::vector<int> kept(current_ + inputs.first, current_ + inputs.end());
  automaton_.etat_init(current_);
  if (keep_inputs) std::copy(kept.begin(), kept.end(), current_ + inputs.first);
  after_ = current_;
  before_ = current_;
  written_.set_all();
  apart_.set_all();
  since_made_.set_all();
}

void reaction_driver::set_input(int i, int value) {
  int& entry = current_[layout_.inputs()[i]];
  if (entry == value) return;
  entry = value;
  if (!written_.all) written_.list.push_back(layout_.inputs()[i]);
}

void reaction_driver::set_register(int r, int value) {
  const int k = layout_.registers()[r];
  if (current_[k] == value) return;
  current_[k] = value;
  // A register no longer equal to its next-state entry: as after init, the
  // next reaction takes nothing for granted.
  written_.set_all();
  apart_.set_all();
  since_made_.set_all();
}

int* reaction_driver::inputs_for_writing() {
  const slot_span inputs = layout_.inputs();
  if (!written_.all)
    for (int k = inputs.first; k < inputs.end(); ++k) written_.list.push_back(k);
  return current_ + inputs.first;
}

bool reaction_driver::write_followed(bool computed, entries& advanced) {
  const b_reaction_program& p = *automaton_.reaction_program();
  const long v = automaton_.wood_associee()->manager->variables_number;
  if (registers_checked_for_ != p.compilations()) {
    registers_checked_for_ = p.compilations();
    registers_free_ = true;
    for (int r = layout_.registers().first; r < layout_.registers().end(); ++r)
      registers_free_ = registers_free_ && !p.defines(r);
  }
  // The result differs from current at most where an equation's result
  // changed, where an earlier failed reaction's did, and where current was
  // written.
  const bool unknown_changes = since_made_.all || !registers_free_ || v != layout_.size();
  changes_.clear();
  if (!unknown_changes) {
    changes_ = p.changed_results();
    changes_.insert(changes_.end(), since_made_.list.begin(), since_made_.list.end());
    changes_.insert(changes_.end(), written_.list.begin(), written_.list.end());
  }
  if (apart_.all || unknown_changes) {
    p.copy_out(current_, v, next_);
  } else {
    p.write_results(current_, next_, apart_.list);
    p.write_results(current_, next_, changes_);
  }
  advanced.set_none();
  if (!computed) return !unknown_changes;
  const slot_span registers = layout_.registers(), next_registers = layout_.next_registers();
  if (unknown_changes) {
    std::copy(next_ + next_registers.first, next_ + next_registers.end(), next_ + registers.first);
    advanced.list = every_register_;
    return false;
  }
  // current's registers equal its next registers (a reaction that
  // succeeded advanced them, a failed one left the state as it was, and
  // init makes the changes unknown): only those whose next register
  // changed move.
  const std::size_t count = changes_.size();
  for (std::size_t c = 0; c < count; ++c) {
    const int32_t k = changes_[c];
    if (!next_registers.contains(k)) continue;
    const int32_t r = k - next_registers.first + registers.first;
    next_[r] = next_[k];
    changes_.push_back(r);
    advanced.list.push_back(r);
  }
  return true;
}

bool reaction_driver::react() {
  const b_reaction_program* p = automaton_.reaction_program();
  const bool known =
      !written_.all && p != nullptr && static_cast<std::int64_t>(p->reactions()) == program_reactions_;
  bool followed = false, by_program = false;
  const bool succeeded = automaton_.react_following(current_, next_, known ? &written_.list : nullptr,
                                                    &followed, &by_program) != 0;
  last_met_unknown_ = !succeeded;
  // A reaction that failed computed every value all the same: carried, its
  // registers advance as a computed one's do.
  const bool computed = succeeded || carry_;
  entries& advanced = advanced_;
  bool changes_known = false;
  if (followed) {
    changes_known = write_followed(computed, advanced);
  } else {
    // next was written whole, its registers advanced when computed.
    changes_.clear();
    advanced.set_none();
    if (computed && !succeeded) automaton_.advance_registers(next_);
    if (computed) advanced.list = every_register_;
  }
  ++reactions_;
  after_ = next_;
  before_ = current_;
  program_reactions_ =
      by_program ? static_cast<std::int64_t>(automaton_.reaction_program()->reactions()) : -1;
  if (changes_known && changes_.size() * 8 < first_.size() + 4096) {
    apart_.all = false;
    apart_.list = changes_;
  } else {
    apart_.set_all();
  }
  if (computed) {
    std::swap(current_, next_);
    since_made_.set_none();
    std::swap(written_, advanced);
  } else {
    // current stays; the results that differ from it stay apart.
    if (changes_known && changes_.size() * 8 < first_.size() + 4096) {
      since_made_.all = false;
      since_made_.list = changes_;
    } else {
      since_made_.set_all();
    }
    written_.set_none();
  }
  return computed;
}
