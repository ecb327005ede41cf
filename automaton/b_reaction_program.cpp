// The compiled reaction: truth tables in evaluation order.
#include "automaton/b_reaction_program.h"

#include <algorithm>
#include <array>

#include "bdd/bdd_tables.h"

namespace {

constexpr uint64_t all_ones = ~uint64_t{0};
// The value of the filler slot, read by unused operands.
constexpr uint8_t filler_value = 3;

// Bit r set where bit j of r is set: the minterms with operand j at 1.
constexpr uint64_t operand_mask[b_reaction_program::max_operands] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// The minterms that operand j keeps for a slot: 0, 1, unknown (2), the
// filler (3).
struct selection {
  uint64_t keep[b_reaction_program::max_operands][4];
  uint32_t keep_16_minterms[4][4];  // the same for four operands, 16 minterms
};
constexpr selection make_selection() {
  selection s{};
  for (int j = 0; j < b_reaction_program::max_operands; ++j) {
    s.keep[j][0] = ~operand_mask[j];
    s.keep[j][1] = operand_mask[j];
    s.keep[j][2] = all_ones;
    s.keep[j][filler_value] = all_ones;
    if (j < 4)
      for (int v = 0; v < 4; ++v) s.keep_16_minterms[j][v] = static_cast<uint32_t>(s.keep[j][v] & 0xFFFFu);
  }
  return s;
}
constexpr selection keeps = make_selection();

// A state value as a slot holds it: 1 and 2 (unknown) as they are, any
// other value reads as 0.
inline uint8_t slot_value(int v) { return static_cast<uint8_t>((v == 1) + ((v == 2) << 1)); }

// The value of a table over the kept minterms: 1 when it has a 1 there and
// no 0, 0 when it has no 1, 2 (unknown) when it has both.
template <class T>
inline unsigned result_value(T table, T kept) {
  const T t = table & kept;
  return static_cast<unsigned>(t != 0) << static_cast<unsigned>(t != kept);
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
    const long i = bdd_checked_index(m, n);
    if (i < 0) return false;
    if (n->else_link_type != 1 && n->else_link_type != -1) return false;
    for (const bdd_node* c : {n->then_node, n->else_node}) {
      if (c == one) continue;
      if (bdd_checked_index(m, c) <= i) return false;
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
      const long i = bdd_checked_index(m, n);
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

b_reaction_program::step_kind b_reaction_program::kind_of(const compiled_equation& e) {
  if (e.by_manager) return step_kind::manager;
  if (e.operands <= 1) return step_kind::unary;
  if (e.operands == 2) return step_kind::binary;
  return e.operands <= 4 ? step_kind::narrow : step_kind::wide;
}

std::vector<int32_t> b_reaction_program::positions(const std::vector<compiled_equation>& equations,
                                                   const std::vector<int32_t>& defined_at, bool regroup) {
  const std::size_t count = equations.size();
  std::vector<int32_t> at_position(count);
  for (std::size_t j = 0; j < count; ++j) at_position[j] = static_cast<int32_t>(j);
  if (!regroup) return at_position;
  // A step's level: one more than the highest among the equations before it
  // in the order that it reads (which are the steps it reads).
  std::vector<int32_t> level(count, 0);
  for (std::size_t j = 0; j < count; ++j) {
    const compiled_equation& e = equations[j];
    for (unsigned i = 0; i < e.operands; ++i) {
      const int32_t d = defined_at[static_cast<std::size_t>(e.w.in[i])];
      if (d >= 0 && static_cast<std::size_t>(d) < j)
        level[j] = std::max(level[j], level[static_cast<std::size_t>(d)] + 1);
    }
  }
  std::stable_sort(at_position.begin(), at_position.end(), [&](int32_t a, int32_t b) {
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (level[ua] != level[ub]) return level[ua] < level[ub];
    return kind_of(equations[ua]) < kind_of(equations[ub]);
  });
  return at_position;
}

void b_reaction_program::place(const compiled_equation& e, const wide_step& slots_of_operands) {
  const step_kind kind = kind_of(e);
  const auto position = static_cast<int32_t>(kind_.size());
  int32_t at = -1;
  const auto table16 = static_cast<uint32_t>(e.w.table & 0xFFFFu);
  switch (kind) {
    case step_kind::unary: {
      unary_step s{slots_of_operands.in[0], 0};
      for (unsigned a = 0; a < 4; ++a)
        s.table |= static_cast<uint32_t>(result_value(table16, keeps.keep_16_minterms[0][a])) << (2 * a);
      at = static_cast<int32_t>(unary_.size());
      unary_.push_back(s);
      break;
    }
    case step_kind::binary: {
      binary_step s{{slots_of_operands.in[0], slots_of_operands.in[1]}, 0};
      for (unsigned a = 0; a < 4; ++a)
        for (unsigned b = 0; b < 4; ++b)
          s.table |= static_cast<uint32_t>(
                         result_value(table16, keeps.keep_16_minterms[0][a] & keeps.keep_16_minterms[1][b]))
                     << (2 * (4 * a + b));
      at = static_cast<int32_t>(binary_.size());
      binary_.push_back(s);
      break;
    }
    case step_kind::narrow: {
      narrow_step s{};
      for (int i = 0; i < 4; ++i) s.in[i] = slots_of_operands.in[i];
      s.table = table16;
      at = static_cast<int32_t>(narrow_.size());
      narrow_.push_back(s);
      break;
    }
    case step_kind::wide:
      at = static_cast<int32_t>(wide_.size());
      wide_.push_back(slots_of_operands);
      wide_.back().table = e.w.table;
      break;
    case step_kind::manager:
      ++manager_steps_;
      break;
  }
  kind_.push_back(kind);
  at_.push_back(at);
  if (runs_.empty() || runs_.back().kind != kind) runs_.push_back({position, position, at, kind});
  runs_.back().end = position + 1;
}

void b_reaction_program::clear() {
  kind_.clear();
  at_.clear();
  unary_.clear();
  binary_.clear();
  narrow_.clear();
  wide_.clear();
  runs_.clear();
  out_.clear();
  loads_.clear();
  copy_positions_.clear();
  manager_steps_ = 0;
}

void b_reaction_program::compile(bddpp_manager* m, Bddexpressionwood* wood, const std::vector<long>& order,
                                 const std::vector<char>& copy_slots) {
  const long v = m->variables_number;
  const std::size_t count = order.size();
  clear();
  // Position in the order of each variable's equation.
  std::vector<int32_t> defined_at(static_cast<std::size_t>(std::max(v, 0L)), -1);
  bool defined_once = true;
  for (std::size_t j = 0; j < count; ++j) {
    if (order[j] < 0 || order[j] >= v) continue;
    int32_t& d = defined_at[static_cast<std::size_t>(order[j])];
    defined_once = defined_once && d < 0;
    d = static_cast<int32_t>(j);
  }
  std::vector<compiled_equation> equations(count);
  bool every_one_compiled = true;
  for (std::size_t j = 0; j < count; ++j) {
    const long k = order[j];
    const Bddexpression* e = (k >= 0 && k < v) ? wood->exp_table[k] : nullptr;
    compiled_equation& c = equations[j];
    c.by_manager = e == nullptr || !compile_table(m, e->definition, c.w, c.operands);
    every_one_compiled = every_one_compiled && !c.by_manager;
  }
  // A variable defined twice keeps the later result, and the manager reads
  // the results of every equation before its own in the caller's array:
  // the wood's order is then kept as it is.
  const bool regroup = every_one_compiled && defined_once;
  place_steps(order, equations, positions(equations, defined_at, regroup), defined_at, copy_slots);
  prepare_incremental(regroup ? v : -1, copy_slots);
  serial_ = wood->serial();
  ++compilations_;
}

void b_reaction_program::place_steps(const std::vector<long>& order,
                                     const std::vector<compiled_equation>& equations,
                                     const std::vector<int32_t>& at_position,
                                     const std::vector<int32_t>& defined_at,
                                     const std::vector<char>& copy_slots) {
  const std::size_t count = order.size();
  std::vector<int32_t> position_of(count);
  for (std::size_t p = 0; p < count; ++p)
    position_of[static_cast<std::size_t>(at_position[p])] = static_cast<int32_t>(p);
  kind_.reserve(count);
  at_.reserve(count);
  out_.reserve(count);
  std::vector<int32_t> load_slot(defined_at.size(), -1);
  auto next_slot = static_cast<int32_t>(count);
  const int32_t filler = -1;  // placed after the loads once they are known
  for (std::size_t p = 0; p < count; ++p) {
    const auto j = static_cast<std::size_t>(at_position[p]);
    const long k = order[j];
    out_.push_back(static_cast<int32_t>(k));
    if (static_cast<std::size_t>(k) < copy_slots.size() && copy_slots[static_cast<std::size_t>(k)] != 0)
      copy_positions_.push_back(static_cast<int32_t>(p));
    const compiled_equation& e = equations[j];
    // An operand whose equation came before in the order reads that
    // equation's slot; any other reads the state's value, loaded at the
    // start.
    wide_step slots_of_operands{};
    for (unsigned i = 0; i < static_cast<unsigned>(max_operands); ++i) {
      int32_t& slot = slots_of_operands.in[i];
      if (e.by_manager || i >= e.operands) {
        slot = filler;
        continue;
      }
      const auto var = static_cast<std::size_t>(e.w.in[i]);
      const int32_t d = defined_at[var];
      if (d >= 0 && static_cast<std::size_t>(d) < j) {
        slot = position_of[static_cast<std::size_t>(d)];
        continue;
      }
      if (load_slot[var] < 0) {
        load_slot[var] = next_slot++;
        loads_.push_back({static_cast<int32_t>(var), load_slot[var]});
      }
      slot = load_slot[var];
    }
    place(e, slots_of_operands);
  }
  const int32_t filler_slot = next_slot++;
  auto place_filler = [filler_slot](int32_t& in) {
    if (in == filler) in = filler_slot;
  };
  for (unary_step& s : unary_) place_filler(s.in);
  for (narrow_step& s : narrow_)
    for (int32_t& in : s.in) place_filler(in);
  for (wide_step& w : wide_)
    for (int32_t& in : w.in) place_filler(in);
  // Every slot starts at the filler's value, which no result equals.
  slots_.assign(static_cast<std::size_t>(next_slot), filler_value);
}

void b_reaction_program::prepare_incremental(long v, const std::vector<char>& copy_slots) {
  const std::size_t count = out_.size();
  incremental_ = false;
  fresh_ = true;
  unknown_results_ = 0;
  full_runs_left_ = 0;
  full_runs_between_samples_ = shortest_wait;
  reader_begin_.clear();
  readers_.clear();
  pending_.clear();
  fails_.clear();
  values_.clear();
  segments_.clear();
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
  fails_.assign(count, 0);
  std::vector<char> defined(static_cast<std::size_t>(compiled_variables_), 0);
  for (std::size_t j = 0; j < count; ++j) {
    const auto k = static_cast<std::size_t>(out_[j]);
    defined[k] = 1;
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

inline unsigned b_reaction_program::unary_step::result(const uint8_t* slot) const {
  return (table >> (2u * slot[in])) & 3u;
}

inline unsigned b_reaction_program::binary_step::result(const uint8_t* slot) const {
  return (table >> (2u * (4u * slot[in[0]] + slot[in[1]]))) & 3u;
}

inline unsigned b_reaction_program::narrow_step::result(const uint8_t* slot) const {
  return result_value(table, keeps.keep_16_minterms[0][slot[in[0]]] & keeps.keep_16_minterms[1][slot[in[1]]] &
                                 keeps.keep_16_minterms[2][slot[in[2]]] &
                                 keeps.keep_16_minterms[3][slot[in[3]]]);
}

inline unsigned b_reaction_program::wide_step::result(const uint8_t* slot) const {
  uint64_t kept = all_ones;
  for (int i = 0; i < max_operands; ++i) kept &= keeps.keep[i][slot[in[i]]];
  return result_value(table, kept);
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
  for (; r != end; ++r) pending_[static_cast<std::size_t>(*r) >> 6] |= uint64_t{1} << (*r & 63);
}

bool b_reaction_program::run_changes(const int* current, long v, int* next) {
  uint8_t* const slot = slots_.data();
  if (fresh_) {
    // Every step once: the slots start at the filler's value, which no
    // result equals.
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
      const auto r = static_cast<uint8_t>(evaluate(j));
      const uint8_t was = slot[j];
      if (r == was) continue;
      if (fails_[j] != 0) unknown_results_ = unknown_results_ + (r == 2) - (was == 2);
      slot[j] = r;
      values_[static_cast<std::size_t>(out_[j])] = r;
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
  if (v > compiled_variables_)
    std::copy(current + compiled_variables_, current + v, next + compiled_variables_);
}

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
  // An unknown result fails the reaction, unless in a copy slot. Counted
  // apart from the walk, in a loop the compiler makes a vector one.
  std::size_t unknown = 0;
  for (std::size_t p = 0; p != out_.size(); ++p) unknown += slot[p] == 2;
  for (const int32_t p : copy_positions_) unknown -= slot[static_cast<std::size_t>(p)] == 2;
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
      if ((evaluations_ - before) * busy_share > out_.size()) {
        full_runs_left_ = full_runs_between_samples_;
        full_runs_between_samples_ = std::min(2 * full_runs_between_samples_ + 1, longest_wait);
      } else {
        full_runs_between_samples_ = shortest_wait;
      }
      return failed;
    }
    // Every step, the results kept by variable as the increments expect.
    --full_runs_left_;
    unknown_results_ = run_steps(m, table, current, values_.data());
    fresh_ = false;
    copy_out(current, v, next);
    return unknown_results_ != 0;
  }
  std::copy(current, current + v, next);
  return run_steps(m, table, next, next) != 0;
}
