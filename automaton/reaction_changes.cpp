// Following the changes: most signals keep their value from one reaction
// to the next, so an incremental program keeps its slots between reactions
// and evaluates only the steps that read a slot whose value changed. The
// loads are compared with the state, and every step whose result changes
// marks its readers, which all come later. The slots then hold what
// evaluating every step would give, since each step's slot is a function of
// its operands' slots alone. The results also stay in an array by variable
// index (values_), so that the caller's next array is written in a few
// block copies: the equations' values from it, every other entry from the
// current state.
#include <algorithm>

#include "automaton/b_reaction_program.h"
#include "automaton/reaction_values.h"

using reaction_values::all_ones;
using reaction_values::slot_value;

void b_reaction_program::prepare_incremental(long v, const std::vector<char>& may_stay_unknown) {
  const std::size_t count = out_.size();
  incremental_ = false;
  fresh_ = true;
  unknown_results_ = 0;
  full_runs_left_ = 0;
  full_runs_between_samples_ = shortest_wait;
  reader_begin_.clear();
  readers_.clear();
  pending_.clear();
  pending_words_.clear();
  loads_by_var_.clear();
  defined_.clear();
  changed_results_.clear();
  fails_.clear();
  values_.clear();
  segments_.clear();
  code_.reset();
  code_tried_ = slots_behind_code_ = false;
  compiled_variables_ = std::max(v, 0L);
  if (v < 0) return;
  incremental_ = true;
  // The readers of each slot, counted then placed.
  const int32_t filler_slot = static_cast<int32_t>(slots_.size()) - 1;
  reader_begin_.assign(slots_.size() + 1, 0);
  for (std::size_t j = 0; j < count; ++j)
    for_operands(j, [&](int32_t in) {
      if (in != filler_slot) ++reader_begin_[static_cast<std::size_t>(in) + 1];
    });
  for (std::size_t s = 1; s < reader_begin_.size(); ++s) reader_begin_[s] += reader_begin_[s - 1];
  readers_.assign(static_cast<std::size_t>(reader_begin_.back()), 0);
  std::vector<int32_t> placed(reader_begin_.begin(), reader_begin_.end() - 1);
  for (std::size_t j = 0; j < count; ++j)
    for_operands(j, [&](int32_t in) {
      if (in != filler_slot)
        readers_[static_cast<std::size_t>(placed[static_cast<std::size_t>(in)]++)] = static_cast<int32_t>(j);
    });
  pending_.assign((count + 63) / 64, 0);
  pending_words_.assign((pending_.size() + 63) / 64, 0);
  loads_by_var_ = loads_;
  std::sort(loads_by_var_.begin(), loads_by_var_.end(),
            [](const load& a, const load& b) { return a.var < b.var; });
  fails_.assign(count, 0);
  std::vector<char> defined(static_cast<std::size_t>(compiled_variables_), 0);
  for (std::size_t j = 0; j < count; ++j) {
    const auto k = static_cast<std::size_t>(out_[j]);
    defined[k] = 1;
    fails_[j] = !(k < may_stay_unknown.size() && may_stay_unknown[k] != 0);
  }
  defined_.assign((static_cast<std::size_t>(compiled_variables_) + 63) / 64, 0);
  for (long k = 0; k < compiled_variables_; ++k)
    if (defined[static_cast<std::size_t>(k)] != 0)
      defined_[static_cast<std::size_t>(k) >> 6] |= uint64_t{1} << (k & 63);
  values_.assign(static_cast<std::size_t>(compiled_variables_), 0);
  for (long k = 0; k < compiled_variables_; ++k) {
    const bool from_equations = defined[static_cast<std::size_t>(k)] != 0;
    if (segments_.empty() || segments_.back().from_equations != from_equations)
      segments_.push_back({static_cast<int32_t>(k), static_cast<int32_t>(k), from_equations});
    segments_.back().end = static_cast<int32_t>(k + 1);
  }
}

template <class Visit>
void b_reaction_program::for_operands(std::size_t j, Visit&& visit) const {
  const auto at = static_cast<std::size_t>(at_[j]);
  switch (kind_[j]) {
    case step_kind::unary:
      visit(unary_[at].in);
      break;
    case step_kind::binary:
      for (const int32_t in : binary_[at].in) visit(in);
      break;
    case step_kind::narrow:
      for (const int32_t in : narrow_[at].in) visit(in);
      break;
    case step_kind::wide:
      for (const int32_t in : wide_[at].in) visit(in);
      break;
    case step_kind::manager:
      break;
  }
}

[[gnu::always_inline]] inline uint8_t b_reaction_program::evaluate(std::size_t j) const {
  const uint8_t* const slot = slots_.data();
  const auto at = static_cast<std::size_t>(at_[j]);
  switch (kind_[j]) {
    case step_kind::unary:
      return unary_[at].result(slot);
    case step_kind::binary:
      return binary_[at].result(slot);
    case step_kind::narrow:
      return narrow_[at].result(slot);
    default:  // incremental programs have no manager steps
      return wide_[at].result(slot);
  }
}

void b_reaction_program::mark_readers(int32_t s) {
  const int32_t* r = readers_.data() + reader_begin_[static_cast<std::size_t>(s)];
  const int32_t* const end = readers_.data() + reader_begin_[static_cast<std::size_t>(s) + 1];
  for (; r != end; ++r) {
    const auto word = static_cast<std::size_t>(*r) >> 6;
    pending_[word] |= uint64_t{1} << (*r & 63);
    pending_words_[word >> 6] |= uint64_t{1} << (word & 63);
  }
}

void b_reaction_program::record_change(int32_t k) {
  // Past a sixteenth of the variables a list costs more than a whole copy
  // of the results, and memory besides: the caller gets the copy instead.
  constexpr std::size_t always_listed = 4096;
  if (changed_results_.size() >=
      std::max(static_cast<std::size_t>(compiled_variables_) / 16, always_listed)) {
    record_changes_ = false;
    changed_results_.clear();
    changed_results_.shrink_to_fit();
    return;
  }
  changed_results_.push_back(k);
}

bool b_reaction_program::run_changes(const int* current, const std::vector<int32_t>* state_changes) {
  uint8_t* const slot = slots_.data();
  changed_results_.clear();
  auto load_value = [&](const load& l) {
    const uint8_t value = slot_value(current[l.var]);
    if (value != slot[l.slot]) {
      slot[l.slot] = value;
      mark_readers(l.slot);
    }
  };
  if (fresh_ || state_changes == nullptr) {
    if (fresh_) {
      // Every step once: the slots start at the filler's value, which no
      // result equals.
      std::fill(pending_.begin(), pending_.end(), all_ones);
      if (!out_.empty() && out_.size() % 64 != 0) pending_.back() = (uint64_t{1} << (out_.size() % 64)) - 1;
      std::fill(pending_words_.begin(), pending_words_.end(), all_ones);
      if (pending_.size() % 64 != 0) pending_words_.back() = (uint64_t{1} << (pending_.size() % 64)) - 1;
      fresh_ = false;
    }
    for (const load& l : loads_) load_value(l);
  } else {
    // Only the loads of the variables that changed: the others still hold
    // the values they had in the program's last reaction.
    for (const int32_t k : *state_changes) {
      const auto found = std::lower_bound(loads_by_var_.begin(), loads_by_var_.end(), k,
                                          [](const load& l, int32_t var) { return l.var < var; });
      if (found != loads_by_var_.end() && found->var == k) load_value(*found);
    }
  }
  // Readers come later in the order than what they read: one pass over the
  // pending bits, lowest first, sees every mark made on the way. The words
  // with pending bits are found through pending_words_, so that a reaction
  // that reaches few steps reads few words.
  uint64_t* const pending = pending_.data();
  uint64_t* const words = pending_words_.data();
  const std::size_t word_groups = pending_words_.size();
  std::size_t evaluated = 0;
  for (std::size_t g = 0; g < word_groups; ++g) {
    while (words[g] != 0) {
      const std::size_t w = g * 64 + static_cast<std::size_t>(__builtin_ctzll(words[g]));
      words[g] &= words[g] - 1;
      while (pending[w] != 0) {
        const std::size_t j = w * 64 + static_cast<std::size_t>(__builtin_ctzll(pending[w]));
        pending[w] &= pending[w] - 1;
        ++evaluated;
        const auto r = static_cast<uint8_t>(evaluate(j));
        const uint8_t was = slot[j];
        if (r == was) continue;
        if (fails_[j] != 0) unknown_results_ = unknown_results_ + (r == 2) - (was == 2);
        slot[j] = r;
        values_[static_cast<std::size_t>(out_[j])] = r;
        if (record_changes_) record_change(out_[j]);
        mark_readers(static_cast<int32_t>(j));
      }
    }
  }
  evaluations_ += evaluated;
  return unknown_results_ != 0;
}

void b_reaction_program::write_results(const int* current, int* next,
                                       const std::vector<int32_t>& slots) const {
  for (const int32_t k : slots) next[k] = defines(k) ? values_[static_cast<std::size_t>(k)] : current[k];
}

void b_reaction_program::copy_out(const int* current, long v, int* next) const {
  for (const segment& s : segments_) {
    const int* from = s.from_equations ? values_.data() : current;
    std::copy(from + s.first, from + s.end, next + s.first);
  }
  if (v > compiled_variables_)
    std::copy(current + compiled_variables_, current + v, next + compiled_variables_);
}
