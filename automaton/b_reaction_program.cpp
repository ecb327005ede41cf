// Compiling the reaction program: each equation's truth table, the
// positions of the steps and their placing, and the public entry of a
// reaction. The walk over every step is in reaction_walk.cpp, the following
// of changes in reaction_changes.cpp.
#include "automaton/b_reaction_program.h"

#include <algorithm>
#include <array>

#include "automaton/reaction_values.h"
#include "bdd/bdd_tables.h"

using reaction_values::filler_value;
using reaction_values::minterms_kept;
using reaction_values::result_value;

// An equation is compiled only when its definition is an ordered diagram
// (no variable twice on a path) of the wood's manager, with link types 1 or
// -1, variable indexes in range, and at most six variables. Every other equation keeps the manager's
// Bdd_eval_for_literal at run time, on the caller's array, with its
// messages and fatal errors.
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

// Where the results depend on the wood's order alone (every equation
// compiled, no variable defined twice), the steps are regrouped level by
// level, and by kind within a level, so that a circuit of a few gate sizes
// walks in a few long runs; any order where every step comes after the
// steps it reads gives the same slots.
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
        s.table |= static_cast<uint32_t>(result_value(table16, minterms_kept.keep_16_minterms[0][a]))
                   << (2 * a);
      at = static_cast<int32_t>(unary_.size());
      unary_.push_back(s);
      break;
    }
    case step_kind::binary: {
      binary_step s{{slots_of_operands.in[0], slots_of_operands.in[1]}, 0};
      for (unsigned a = 0; a < 4; ++a)
        for (unsigned b = 0; b < 4; ++b)
          s.table |= static_cast<uint32_t>(result_value(table16, minterms_kept.keep_16_minterms[0][a] &
                                                                     minterms_kept.keep_16_minterms[1][b]))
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
  may_stay_unknown_positions_.clear();
  manager_steps_ = 0;
}

void b_reaction_program::compile(bddpp_manager* m, Bddexpressionwood* wood, const std::vector<long>& order,
                                 const std::vector<char>& may_stay_unknown) {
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
  place_steps(order, equations, positions(equations, defined_at, regroup), defined_at, may_stay_unknown);
  prepare_incremental(regroup ? v : -1, may_stay_unknown);
  serial_ = wood->serial();
  ++compilations_;
}

// Slot j holds the result of the step at position j; after them come the
// variables read before (or without) being defined in the reaction, loaded
// from the current state at the start, and last the filler read by unused
// operands.
void b_reaction_program::place_steps(const std::vector<long>& order,
                                     const std::vector<compiled_equation>& equations,
                                     const std::vector<int32_t>& at_position,
                                     const std::vector<int32_t>& defined_at,
                                     const std::vector<char>& may_stay_unknown) {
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
    if (static_cast<std::size_t>(k) < may_stay_unknown.size() &&
        may_stay_unknown[static_cast<std::size_t>(k)] != 0)
      may_stay_unknown_positions_.push_back(static_cast<int32_t>(p));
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

// Where a good part of the circuit moves every reaction, following the
// changes costs more than walking every step in order; such a program walks
// for a while, then follows the changes again once to see whether they
// became rare.
bool b_reaction_program::run(bddpp_manager* m, Bddexpression* const* table, const int* current, long v,
                             int* next) {
  bool followed = false;
  return run_following(m, table, current, v, next, nullptr, &followed);
}

bool b_reaction_program::run_following(bddpp_manager* m, Bddexpression* const* table, const int* current,
                                       long v, int* next, const std::vector<int32_t>* state_changes,
                                       bool* followed) {
  *followed = false;
  evaluations_ += out_.size();
  ++reactions_;
  if (incremental_) {
    if (full_runs_left_ == 0) {
      if (slots_behind_code_) catch_up_with_code();
      ++reactions_following_changes_;
      const std::size_t before = evaluations_ - out_.size();
      // The changes are kept for a caller that writes next from them.
      record_changes_ = state_changes != nullptr && v == compiled_variables_;
      const bool failed = run_changes(current, state_changes);
      evaluations_ -= out_.size();
      // Where a good part of the circuit moves every reaction, walking all
      // the steps in order costs less than following the changes.
      if ((evaluations_ - before) * busy_share > out_.size()) {
        full_runs_left_ = full_runs_between_samples_;
        full_runs_between_samples_ = std::min(2 * full_runs_between_samples_ + 1,
                                              code_ != nullptr ? longest_wait_with_code : longest_wait);
      } else {
        full_runs_between_samples_ = shortest_wait;
      }
      if (record_changes_)
        *followed = true;
      else
        copy_out(current, v, next);
      return failed;
    }
    // Every step, the results kept by variable as the increments expect.
    --full_runs_left_;
    fresh_ = false;
    watches_stale_ = true;
    if (run_code(current, v, next)) return unknown_results_ != 0;
    unknown_results_ = run_steps(m, table, current, values_.data());
    copy_out(current, v, next);
    return unknown_results_ != 0;
  }
  std::copy(current, current + v, next);
  return run_steps(m, table, next, next) != 0;
}
