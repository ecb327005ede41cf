// The compiled reaction: truth tables in evaluation order.
#include "automaton/b_reaction_program.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint64_t all_ones = ~uint64_t{0};

// Bit r set where bit j of r is set: the minterms with operand j at 1.
constexpr uint64_t operand_mask[b_reaction_program::max_operands] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// The minterms that operand j keeps for a slot: the filler (0), 0 (1), 1
// (2), unknown (3).
struct selection {
  uint64_t keep[b_reaction_program::max_operands][4];
  uint32_t keep_16_minterms[4][4];  // the same for four operands, 16 minterms
};
constexpr selection make_selection() {
  selection s{};
  for (int j = 0; j < b_reaction_program::max_operands; ++j) {
    s.keep[j][0] = all_ones;
    s.keep[j][1] = ~operand_mask[j];
    s.keep[j][2] = operand_mask[j];
    s.keep[j][3] = all_ones;
    if (j < 4)
      for (int v = 0; v < 4; ++v) s.keep_16_minterms[j][v] = static_cast<uint32_t>(s.keep[j][v] & 0xFFFFu);
  }
  return s;
}
constexpr selection keeps = make_selection();

// A state value as a slot holds it: 1 for 2 (unknown) is 3, 1 is 2, any
// other value reads as 0 and is 1.
inline uint8_t slot_value(int v) { return static_cast<uint8_t>(1 + (v == 1) + ((v == 2) << 1)); }

// The slot of a result: "may be 1" when the table has a 1 among the kept
// minterms, "may be 0" when it has a 0 there.
template <class T>
inline uint8_t result_slot(T table, T kept) {
  const T t = table & kept;
  return static_cast<uint8_t>((static_cast<unsigned>(t != 0) << 1) | static_cast<unsigned>(t != kept));
}

// The variable index of n as the manager's evaluation reads it, or -1 where
// that evaluation would reject the node (no node, another manager, a
// variable out of range).
long checked_index(const bddpp_manager* m, const bdd_node* n) {
  if (n == nullptr || n->manager != m) return -1;
  if (n->var_id < 0 || n->var_id >= m->variables_number) return -1;
  const auto id = static_cast<std::size_t>(n->var_id);
  if (id >= m->index_of_id.size()) return -1;
  const long i = m->index_of_id[id];
  return (i >= 0 && i < m->variables_number) ? i : -1;
}

}  // namespace

bool b_reaction_program::compile_table(bddpp_manager* m, const bdd& f, wide_step& w, unsigned& operands) {
  const bdd_node* one = m->node_one;
  if (f.node == nullptr || (f.link_type != 1 && f.link_type != -1)) return false;
  // Every node once: each must be a node of m whose children lie strictly
  // lower in the order, so that no path meets a variable twice.
  // Fixed arrays: no allocation per equation (a circuit has up to millions).
  constexpr std::size_t max_nodes = 128;
  std::array<const bdd_node*, 2 * max_nodes + 3> stack;
  std::array<const bdd_node*, max_nodes + 1> seen;
  std::array<long, max_operands + 1> support_cells;
  std::size_t depth = 0, seen_count = 0, support_count = 0;
  stack[depth++] = f.node;
  while (depth != 0) {
    const bdd_node* n = stack[--depth];
    if (n == one || std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seen_count), n) !=
                        seen.begin() + static_cast<std::ptrdiff_t>(seen_count))
      continue;
    seen[seen_count++] = n;
    if (seen_count > max_nodes) return false;
    const long i = checked_index(m, n);
    if (i < 0) return false;
    if (n->else_link_type != 1 && n->else_link_type != -1) return false;
    for (const bdd_node* c : {n->then_node, n->else_node}) {
      if (c == one) continue;
      if (checked_index(m, c) <= i) return false;
      stack[depth++] = c;
    }
    const auto support_end = support_cells.begin() + static_cast<std::ptrdiff_t>(support_count);
    if (std::find(support_cells.begin(), support_end, i) == support_end) {
      support_cells[support_count++] = i;
      if (support_count > static_cast<std::size_t>(max_operands)) return false;
    }
  }
  long* const first = support_cells.data();
  long* const last = first + support_count;
  for (long* a = first; a != last; ++a)  // at most six: insertion
    for (long* b = a; b != first && *(b - 1) > *b; --b) std::swap(*(b - 1), *b);
  operands = static_cast<unsigned>(support_count);
  for (unsigned j = 0; j < operands; ++j) w.in[j] = static_cast<int32_t>(first[j]);
  // The table over the support, repeated over six operands: those past the
  // support do not matter.
  w.table = 0;
  for (unsigned r = 0; r < (1u << operands); ++r) {
    const bdd_node* n = f.node;
    int link = f.link_type;
    while (n != one) {
      const long i = checked_index(m, n);
      const auto j = static_cast<unsigned>(std::lower_bound(first, last, i) - first);
      if ((r >> j) & 1u) {
        n = n->then_node;
      } else {
        link *= n->else_link_type;
        n = n->else_node;
      }
    }
    if (link == 1) w.table |= uint64_t{1} << r;
  }
  for (unsigned width = 1u << operands; width < 64; width *= 2) w.table |= w.table << width;
  return true;
}

void b_reaction_program::compile(bddpp_manager* m, Bddexpressionwood* wood, const std::vector<long>& order,
                                 const std::vector<char>& copy_slots) {
  const long v = m->variables_number;
  const std::size_t count = order.size();
  steps_.assign(count, narrow_step{});
  out_.assign(count, 0);
  specials_.clear();
  wide_.clear();
  loads_.clear();
  stores_.clear();
  copy_stores_.clear();
  manager_steps_ = 0;
  // Position in the order of each variable's equation.
  std::vector<int32_t> defined_at(static_cast<std::size_t>(std::max(v, 0L)), -1);
  for (std::size_t j = 0; j < count; ++j)
    if (order[j] >= 0 && order[j] < v)
      defined_at[static_cast<std::size_t>(order[j])] = static_cast<int32_t>(j);
  std::vector<int32_t> load_slot(defined_at.size(), -1);
  auto next_slot = static_cast<int32_t>(count);
  const int32_t filler = -1;  // placed after the loads once they are known
  for (std::size_t j = 0; j < count; ++j) {
    const long k = order[j];
    out_[j] = static_cast<int32_t>(k);
    const bool is_copy =
        static_cast<std::size_t>(k) < copy_slots.size() && copy_slots[static_cast<std::size_t>(k)] != 0;
    (is_copy ? copy_stores_ : stores_).push_back({static_cast<int32_t>(k), static_cast<int32_t>(j)});
    const Bddexpression* e = (k >= 0 && k < v) ? wood->exp_table[k] : nullptr;
    wide_step w{};
    unsigned operands = 0;
    if (e == nullptr || !compile_table(m, e->definition, w, operands)) {
      specials_.push_back({static_cast<int32_t>(j), -1});
      ++manager_steps_;
      continue;
    }
    // An operand whose equation came before reads that equation's slot;
    // any other reads the state's value, loaded at the start.
    for (unsigned i = 0; i < static_cast<unsigned>(max_operands); ++i) {
      if (i >= operands) {
        w.in[i] = filler;
        continue;
      }
      const auto var = static_cast<std::size_t>(w.in[i]);
      if (defined_at[var] >= 0 && static_cast<std::size_t>(defined_at[var]) < j) {
        w.in[i] = defined_at[var];
        continue;
      }
      if (load_slot[var] < 0) {
        load_slot[var] = next_slot++;
        loads_.push_back({static_cast<int32_t>(var), load_slot[var]});
      }
      w.in[i] = load_slot[var];
    }
    if (operands <= 4) {
      narrow_step& s = steps_[j];
      for (int i = 0; i < 4; ++i) s.in[i] = w.in[i];
      s.table = static_cast<uint32_t>(w.table & 0xFFFFu);
    } else {
      specials_.push_back({static_cast<int32_t>(j), static_cast<int32_t>(wide_.size())});
      wide_.push_back(w);
    }
  }
  const int32_t filler_slot = next_slot++;
  auto place_filler = [filler_slot](int32_t& in) {
    if (in == filler) in = filler_slot;
  };
  for (narrow_step& s : steps_)
    for (int32_t& in : s.in) place_filler(in);
  for (wide_step& w : wide_)
    for (int32_t& in : w.in) place_filler(in);
  slots_.assign(static_cast<std::size_t>(next_slot), 0);
  wide_at_.assign(count, -1);
  for (const special_step& special : specials_) wide_at_[static_cast<std::size_t>(special.position)] = special.wide;
  prepare_incremental(v, copy_slots);
  auto by_variable = [](const load& a, const load& b) { return a.var < b.var; };
  std::sort(stores_.begin(), stores_.end(), by_variable);
  std::sort(copy_stores_.begin(), copy_stores_.end(), by_variable);
  serial_ = wood->serial();
  ++compilations_;
}

void b_reaction_program::prepare_incremental(long v, const std::vector<char>& copy_slots) {
  const std::size_t count = out_.size();
  incremental_ = false;
  fresh_ = true;
  unknown_results_ = 0;
  full_runs_left_ = 0;
  reader_begin_.clear();
  readers_.clear();
  pending_.clear();
  fails_.clear();
  values_.clear();
  segments_.clear();
  compiled_variables_ = std::max(v, 0L);
  if (manager_steps_ != 0) return;
  // A variable defined twice keeps the later result; the increments would
  // store whichever changed last.
  std::vector<char> defined(static_cast<std::size_t>(compiled_variables_), 0);
  for (const int32_t k : out_) {
    if (defined[static_cast<std::size_t>(k)] != 0) return;
    defined[static_cast<std::size_t>(k)] = 1;
  }
  incremental_ = true;
  // The readers of each slot, counted then placed.
  auto operands_of = [this](std::size_t j, auto&& visit) {
    const int32_t w = wide_at_[j];
    if (w < 0) {
      for (const int32_t in : steps_[j].in) visit(in);
    } else {
      for (const int32_t in : wide_[static_cast<std::size_t>(w)].in) visit(in);
    }
  };
  const int32_t filler_slot = static_cast<int32_t>(slots_.size()) - 1;
  reader_begin_.assign(slots_.size() + 1, 0);
  for (std::size_t j = 0; j < count; ++j)
    operands_of(j, [&](int32_t in) {
      if (in != filler_slot) ++reader_begin_[static_cast<std::size_t>(in) + 1];
    });
  for (std::size_t s = 1; s < reader_begin_.size(); ++s) reader_begin_[s] += reader_begin_[s - 1];
  readers_.assign(static_cast<std::size_t>(reader_begin_.back()), 0);
  std::vector<int32_t> placed(reader_begin_.begin(), reader_begin_.end() - 1);
  for (std::size_t j = 0; j < count; ++j)
    operands_of(j, [&](int32_t in) {
      if (in != filler_slot) readers_[static_cast<std::size_t>(placed[static_cast<std::size_t>(in)]++)] =
          static_cast<int32_t>(j);
    });
  pending_.assign((count + 63) / 64, 0);
  fails_.assign(count, 0);
  for (std::size_t j = 0; j < count; ++j) {
    const auto k = static_cast<std::size_t>(out_[j]);
    fails_[j] = !(k < copy_slots.size() && copy_slots[k] != 0);
  }
  values_.assign(static_cast<std::size_t>(compiled_variables_), 0);
  for (long k = 0; k < compiled_variables_; ++k) {
    const bool from_equations = defined[static_cast<std::size_t>(k)] != 0;
    if (segments_.empty() || segments_.back().from_equations != from_equations)
      segments_.push_back({static_cast<int32_t>(k), static_cast<int32_t>(k), from_equations});
    segments_.back().end = static_cast<int32_t>(k + 1);
  }
}

[[gnu::always_inline]] inline uint8_t b_reaction_program::evaluate(std::size_t j) const {
  const uint8_t* const slot = slots_.data();
  const int32_t w = wide_at_[j];
  if (w < 0) {
    const narrow_step& s = steps_[j];
    return result_slot(s.table, keeps.keep_16_minterms[0][slot[s.in[0]]] & keeps.keep_16_minterms[1][slot[s.in[1]]] &
                                    keeps.keep_16_minterms[2][slot[s.in[2]]] &
                                    keeps.keep_16_minterms[3][slot[s.in[3]]]);
  }
  const wide_step& ws = wide_[static_cast<std::size_t>(w)];
  uint64_t kept = all_ones;
  for (int i = 0; i < max_operands; ++i) kept &= keeps.keep[i][slot[ws.in[i]]];
  return result_slot(ws.table, kept);
}

void b_reaction_program::mark_readers(int32_t s) {
  const int32_t* r = readers_.data() + reader_begin_[static_cast<std::size_t>(s)];
  const int32_t* const end = readers_.data() + reader_begin_[static_cast<std::size_t>(s) + 1];
  for (; r != end; ++r) pending_[static_cast<std::size_t>(*r) >> 6] |= uint64_t{1} << (*r & 63);
}

bool b_reaction_program::run_changes(const int* current, long v, int* next) {
  uint8_t* const slot = slots_.data();
  if (fresh_) {
    // Every step once: the slots start at 0, which no result equals.
    std::fill(pending_.begin(), pending_.end(), all_ones);
    if (!out_.empty() && out_.size() % 64 != 0) pending_.back() = (uint64_t{1} << (out_.size() % 64)) - 1;
    fresh_ = false;
  }
  for (const load& l : loads_) {
    const uint8_t value = slot_value(current[l.var]);
    if (value != slot[l.slot]) {
      slot[l.slot] = value;
      mark_readers(l.slot);
    }
  }
  // Readers come later in the order than what they read: one pass over the
  // pending bits, lowest first, sees every mark made on the way.
  uint64_t* const pending = pending_.data();
  const std::size_t words = pending_.size();
  std::size_t evaluated = 0;
  for (std::size_t w = 0; w < words; ++w) {
    while (pending[w] != 0) {
      const std::size_t j = w * 64 + static_cast<std::size_t>(__builtin_ctzll(pending[w]));
      pending[w] &= pending[w] - 1;
      ++evaluated;
      const uint8_t r = evaluate(j);
      const uint8_t was = slot[j];
      if (r == was) continue;
      if (fails_[j] != 0) unknown_results_ = unknown_results_ + (r == 3) - (was == 3);
      slot[j] = r;
      values_[static_cast<std::size_t>(out_[j])] = r - 1;
      mark_readers(static_cast<int32_t>(j));
    }
  }
  evaluations_ += evaluated;
  copy_out(current, v, next);
  return unknown_results_ != 0;
}

void b_reaction_program::copy_out(const int* current, long v, int* next) const {
  for (const segment& s : segments_) {
    const int* from = s.from_equations ? values_.data() : current;
    std::copy(from + s.first, from + s.end, next + s.first);
  }
  if (v > compiled_variables_) std::copy(current + compiled_variables_, current + v, next + compiled_variables_);
}

template <bool store_at_once>
std::size_t b_reaction_program::run_steps(bddpp_manager* m, Bddexpression* const* table, const int* state,
                                          int* next) {
  uint8_t* const slot = slots_.data();
  for (const load& l : loads_) slot[l.slot] = slot_value(state[l.var]);
  const narrow_step* const steps = steps_.data();
  const int32_t* const out = out_.data();
  const std::size_t count = out_.size();
  auto narrow = [&](std::size_t j) {
    const narrow_step& s = steps[j];
    const uint8_t r = result_slot(
        s.table, keeps.keep_16_minterms[0][slot[s.in[0]]] & keeps.keep_16_minterms[1][slot[s.in[1]]] &
                     keeps.keep_16_minterms[2][slot[s.in[2]]] & keeps.keep_16_minterms[3][slot[s.in[3]]]);
    slot[j] = r;
    if (store_at_once) next[out[j]] = r - 1;
  };
  std::size_t j = 0;
  for (const special_step& special : specials_) {
    // The narrow steps up to the special one, then the special one.
    const auto end = static_cast<std::size_t>(special.position);
    for (; j < end; ++j) narrow(j);
    uint8_t r;
    if (special.wide >= 0) {
      const wide_step& w = wide_[static_cast<std::size_t>(special.wide)];
      uint64_t kept = all_ones;
      for (int i = 0; i < max_operands; ++i) kept &= keeps.keep[i][slot[w.in[i]]];
      r = result_slot(w.table, kept);
    } else {
      r = static_cast<uint8_t>(m->Bdd_eval_for_literal(table[out[j]]->definition, next) + 1);
    }
    slot[j] = r;
    if (store_at_once) next[out[j]] = r - 1;
    ++j;
  }
  for (; j < count; ++j) narrow(j);
  // An unknown result (both bits) fails the reaction, unless in a copy slot.
  std::size_t unknown = 0;
  for (const load& st : stores_) {
    const unsigned r = slot[st.slot];
    if (!store_at_once) next[st.var] = static_cast<int>(r) - 1;
    unknown += r & (r >> 1);
  }
  if (!store_at_once)
    for (const load& st : copy_stores_) next[st.var] = static_cast<int>(slot[st.slot]) - 1;
  return unknown;
}

bool b_reaction_program::run(bddpp_manager* m, Bddexpression* const* table, const int* current, long v,
                             int* next) {
  evaluations_ += out_.size();
  ++reactions_;
  if (incremental_) {
    if (full_runs_left_ == 0) {
      ++reactions_following_changes_;
      const std::size_t before = evaluations_ - out_.size();
      const bool failed = run_changes(current, v, next);
      evaluations_ -= out_.size();
      // Where a good part of the circuit moves every reaction, walking all
      // the steps in order costs less than following the changes.
      if ((evaluations_ - before) * busy_share > out_.size()) full_runs_left_ = full_runs_between_samples;
      return failed;
    }
    // Every step, the results kept by variable as the increments expect.
    --full_runs_left_;
    unknown_results_ = run_steps<false>(m, table, current, values_.data());
    fresh_ = false;
    copy_out(current, v, next);
    return unknown_results_ != 0;
  }
  std::copy(current, current + v, next);
  // Equations left to the manager read the caller's array, which must then
  // hold every result before them; otherwise the results go out at the end,
  // in index order.
  return (manager_steps_ != 0 ? run_steps<true>(m, table, next, next) : run_steps<false>(m, table, next, next)) != 0;
}
