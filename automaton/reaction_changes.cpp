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

namespace {
int32_t widely_read = b_reaction_program::default_widely_read;
bool watch_fault_planted = false;
}  // namespace

void b_reaction_program::set_widely_read(int32_t readers) { widely_read = readers; }
void b_reaction_program::plant_watch_fault(bool on) { watch_fault_planted = on; }

void b_reaction_program::prepare_incremental(long v, const std::vector<char>& may_stay_unknown) {
  const std::size_t count = out_.size();
  incremental_ = false;
  fresh_ = true;
  unknown_results_ = 0;
  full_runs_left_ = 0;
  full_runs_between_samples_ = shortest_wait;
  reader_begin_.clear();
  readers_.clear();
  reader_entry_.clear();
  entry_blocks_.clear();
  watched_.clear();
  unwatchable_.clear();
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
  // The readers of each slot, counted then placed; every step starts
  // watching all its operands. Only the operands read by many steps are
  // worth unwatching: for the others the choice would cost more than the
  // evaluations it saves. Such an operand's list starts with the end of
  // its watchers, and every step reading it has its entries in
  // reader_entry_, since every one of them may unwatch it.
  widely_read_ = std::max(widely_read, 1);
  const int32_t filler_slot = static_cast<int32_t>(slots_.size()) - 1;
  reader_begin_.assign(slots_.size() + 1, 0);
  for (std::size_t j = 0; j < count; ++j)
    for_operands(j, [&](int, int32_t in) {
      if (in != filler_slot) ++reader_begin_[static_cast<std::size_t>(in) + 1];
    });
  std::vector<char> wide(slots_.size(), 0);
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    wide[s] = reader_begin_[s + 1] >= widely_read_;
    reader_begin_[s + 1] += reader_begin_[s] + wide[s];
  }
  readers_.assign(static_cast<std::size_t>(reader_begin_.back()), 0);
  unwatchable_.assign(count, 0);
  entry_blocks_.assign((count + 63) / 64, entry_block{});
  int32_t entries = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (j % 64 == 0) entry_blocks_[j / 64].base = entries;
    for_operands(j, [&](int i, int32_t in) {
      if (in != filler_slot && wide[static_cast<std::size_t>(in)] != 0)
        unwatchable_[j] = static_cast<uint8_t>(unwatchable_[j] | (1u << i));
    });
    if (unwatchable_[j] == 0) continue;
    entry_blocks_[j / 64].steps |= uint64_t{1} << (j % 64);
    entries += max_operands;
  }
  reader_entry_.assign(static_cast<std::size_t>(entries), -1);
  watched_.assign(count, 0);
  std::vector<int32_t> placed(reader_begin_.begin(), reader_begin_.end() - 1);
  for (std::size_t s = 0; s < slots_.size(); ++s)
    if (wide[s] != 0) readers_[static_cast<std::size_t>(placed[s]++)] = reader_begin_[s + 1];
  for (std::size_t j = 0; j < count; ++j)
    for_operands(j, [&](int i, int32_t in) {
      if (in == filler_slot) return;
      const int32_t e = placed[static_cast<std::size_t>(in)]++;
      readers_[static_cast<std::size_t>(e)] = static_cast<int32_t>(j) * 8 + i;
      if ((unwatchable_[j] >> i & 1u) != 0) reader_entry_[entry_of(j, static_cast<unsigned>(i))] = e;
      watched_[j] = static_cast<uint8_t>(watched_[j] | (1u << i));
    });
  watches_stale_ = false;
  watch_fault_ = watch_fault_planted;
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
  auto each = [&](const int32_t* in, int n) {
    for (int i = 0; i < n; ++i) visit(i, in[i]);
  };
  switch (kind_[j]) {
    case step_kind::unary:
      visit(0, unary_[at].in);
      break;
    case step_kind::binary:
      each(binary_[at].in, 2);
      break;
    case step_kind::narrow:
      each(narrow_[at].in, 4);
      break;
    case step_kind::wide:
      each(wide_[at].in, max_operands);
      break;
    case step_kind::manager:
      break;
  }
}

int32_t b_reaction_program::operand_slot(std::size_t j, std::size_t i) const {
  const auto at = static_cast<std::size_t>(at_[j]);
  switch (kind_[j]) {
    case step_kind::unary:
      return unary_[at].in;
    case step_kind::binary:
      return binary_[at].in[i];
    case step_kind::narrow:
      return narrow_[at].in[i];
    default:
      return wide_[at].in[i];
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
  const auto at = static_cast<std::size_t>(s);
  int32_t* const readers = readers_.data();
  auto mark = [&](int32_t reader) {
    const auto j = static_cast<std::size_t>(reader) >> 3;
    const std::size_t word = j >> 6;
    pending_[word] |= uint64_t{1} << (j & 63);
    pending_words_[word >> 6] |= uint64_t{1} << (word & 63);
  };
  int32_t p = reader_begin_[at];
  const int32_t region_end = reader_begin_[at + 1];
  if (region_end - p < widely_read_) {
    for (; p != region_end; ++p) mark(readers[p]);
    return;
  }
  // A step that stopped watching s left its entry among the watchers: it
  // leaves them now, trading places with the last watcher.
  int32_t& watchers_end = readers[p++];
  while (p != watchers_end) {
    const int32_t reader = readers[p];
    if ((watched_[static_cast<std::size_t>(reader) >> 3] >> (reader & 7) & 1u) != 0) {
      mark(reader);
      ++p;
      continue;
    }
    swap_entries(p, --watchers_end);
  }
}

void b_reaction_program::swap_entries(int32_t e, int32_t f) {
  int32_t* const readers = readers_.data();
  const int32_t a = readers[e], b = readers[f];
  readers[e] = b;
  readers[f] = a;
  reader_entry_[entry_of(static_cast<std::size_t>(a) >> 3, static_cast<unsigned>(a) & 7u)] = f;
  reader_entry_[entry_of(static_cast<std::size_t>(b) >> 3, static_cast<unsigned>(b) & 7u)] = e;
}

// Operand i can go unwatched when the step's result stays the same with
// that operand unknown: the result is exact (reaction_values.h), so it then
// stays the same whatever value the operand takes. Operands are dropped one
// by one while the rest still decide the result.
uint8_t b_reaction_program::watch_mask(std::size_t j, unsigned r) const {
  using reaction_values::minterms_kept;
  using reaction_values::result_value;
  const uint8_t* const slot = slots_.data();
  const uint8_t candidates = unwatchable_[j];
  const auto all = static_cast<uint8_t>(watched_[j] | candidates);
  if (r == 2) return all;
  const auto at = static_cast<std::size_t>(at_[j]);
  uint8_t mask = all;
  switch (kind_[j]) {
    case step_kind::unary:
      return ((unary_[at].table >> 4) & 3u) == r ? 0 : all;
    case step_kind::binary: {
      const binary_step& b = binary_[at];
      unsigned s0 = slot[b.in[0]];
      const unsigned s1 = slot[b.in[1]];
      if ((candidates & 1u) != 0 && ((b.table >> (2u * (8u + s1))) & 3u) == r) {
        mask &= 2;
        s0 = 2;
      }
      if ((candidates & 2u) != 0 && ((b.table >> (2u * (4u * s0 + 2u))) & 3u) == r) mask &= 1;
      return mask;
    }
    case step_kind::narrow: {
      const narrow_step& n = narrow_[at];
      uint32_t kept[4];
      for (int i = 0; i < 4; ++i) kept[i] = minterms_kept.keep_16_minterms[i][slot[n.in[i]]];
      for (int i = 0; i < 4; ++i) {
        if ((candidates >> i & 1u) == 0) continue;
        uint32_t others = 0xFFFFu;
        for (int l = 0; l < 4; ++l)
          if (l != i && (mask >> l & 1u) != 0) others &= kept[l];
        if (result_value(n.table, others) == r) mask = static_cast<uint8_t>(mask & ~(1u << i));
      }
      return mask;
    }
    default: {
      const wide_step& w = wide_[at];
      uint64_t kept[max_operands];
      for (int i = 0; i < max_operands; ++i) kept[i] = minterms_kept.keep[i][slot[w.in[i]]];
      for (int i = 0; i < max_operands; ++i) {
        if ((candidates >> i & 1u) == 0) continue;
        uint64_t others = reaction_values::all_ones;
        for (int l = 0; l < max_operands; ++l)
          if (l != i && (mask >> l & 1u) != 0) others &= kept[l];
        if (result_value(w.table, others) == r) mask = static_cast<uint8_t>(mask & ~(1u << i));
      }
      return mask;
    }
  }
}

// Watching again is at once: a step that watches an operand must be among
// its watchers. Unwatching only clears the step's bit; the entry leaves the
// watchers when the operand next changes (mark_readers), so that an
// operand watched and unwatched in turn costs no moves.
void b_reaction_program::watch(std::size_t j, uint8_t mask) {
  if (watch_fault_ && (mask & unwatchable_[j]) != 0)
    mask = static_cast<uint8_t>(mask & ~(1u << __builtin_ctz(mask & unwatchable_[j])));
  unsigned added = static_cast<unsigned>(mask & ~watched_[j]);
  watched_[j] = mask;
  for (; added != 0; added &= added - 1) {
    const auto i = static_cast<unsigned>(__builtin_ctz(added));
    const int32_t e = reader_entry_[entry_of(j, i)];
    const auto slot = static_cast<std::size_t>(operand_slot(j, i));
    int32_t& watchers_end = readers_[static_cast<std::size_t>(reader_begin_[slot])];
    if (e >= watchers_end) swap_entries(e, watchers_end++);
  }
}

void b_reaction_program::rewatch_all() {
  for (std::size_t j = 0; j < out_.size(); ++j)
    if (unwatchable_[j] != 0) watch(j, watch_mask(j, slots_[j]));
  watches_stale_ = false;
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
  if (watches_stale_ && !fresh_) rewatch_all();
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
        if (unwatchable_[j] != 0) watch(j, watch_mask(j, r));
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
