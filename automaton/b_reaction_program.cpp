// The compiled reaction: truth tables in evaluation order.
#include "automaton/b_reaction_program.h"

#include <algorithm>

namespace {

constexpr uint64_t all_ones = ~uint64_t{0};

// Bit r set where bit j of r is set: the minterms with operand j at 1.
constexpr uint64_t operand_mask[b_reaction_program::max_operands] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// The minterms that operand j keeps for a slot value: 0 (any value other
// than 1 and 2), 1, 2 (unknown), and 3 for the filler of unused operands.
struct selection {
  uint64_t keep[b_reaction_program::max_operands][4];
};
constexpr selection make_selection() {
  selection s{};
  for (int j = 0; j < b_reaction_program::max_operands; ++j) {
    s.keep[j][0] = ~operand_mask[j];
    s.keep[j][1] = operand_mask[j];
    s.keep[j][2] = all_ones;
    s.keep[j][3] = all_ones;
  }
  return s;
}
constexpr selection keeps = make_selection();

// A state value as a slot holds it.
inline uint8_t slot_value(int v) { return static_cast<uint8_t>((v == 1) | ((v == 2) << 1)); }

// 0 when the table is 0 on every kept minterm, 1 when it is 1 on every one,
// else 2.
inline unsigned decide(uint64_t table, uint64_t kept) {
  const uint64_t t = table & kept;
  const unsigned decided = t != 0;
  return decided + (decided & static_cast<unsigned>(t != kept));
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

bool b_reaction_program::compile_table(bddpp_manager* m, const bdd& f, wide_step& w,
                                       unsigned& operands) {
  const bdd_node* one = m->node_one;
  if (f.node == nullptr || (f.link_type != 1 && f.link_type != -1)) return false;
  // Every node once: each must be a node of m whose children lie strictly
  // lower in the order, so that no path meets a variable twice.
  constexpr std::size_t max_nodes = 128;
  std::vector<const bdd_node*> stack{f.node}, seen;
  std::vector<long> support;
  while (!stack.empty()) {
    const bdd_node* n = stack.back();
    stack.pop_back();
    if (n == one || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    if (seen.size() > max_nodes) return false;
    const long i = checked_index(m, n);
    if (i < 0) return false;
    if (n->else_link_type != 1 && n->else_link_type != -1) return false;
    for (const bdd_node* c : {n->then_node, n->else_node}) {
      if (c == one) continue;
      if (checked_index(m, c) <= i) return false;
      stack.push_back(c);
    }
    if (std::find(support.begin(), support.end(), i) == support.end()) {
      support.push_back(i);
      if (support.size() > static_cast<std::size_t>(max_operands)) return false;
    }
  }
  std::sort(support.begin(), support.end());
  operands = static_cast<unsigned>(support.size());
  for (unsigned j = 0; j < operands; ++j) w.in[j] = static_cast<int32_t>(support[j]);
  // The table over six operands; those past the support do not matter.
  w.table = 0;
  for (unsigned r = 0; r < 64; ++r) {
    const bdd_node* n = f.node;
    int link = f.link_type;
    while (n != one) {
      const long i = checked_index(m, n);
      const auto j = static_cast<unsigned>(std::lower_bound(support.begin(), support.end(), i) - support.begin());
      if ((r >> j) & 1u) {
        n = n->then_node;
      } else {
        link *= n->else_link_type;
        n = n->else_node;
      }
    }
    if (link == 1) w.table |= uint64_t{1} << r;
  }
  return true;
}

void b_reaction_program::compile(bddpp_manager* m, Bddexpressionwood* wood,
                                 const std::vector<long>& order,
                                 const std::vector<char>& copy_slots) {
  const long v = m->variables_number;
  const std::size_t count = order.size();
  steps_.assign(count, step{});
  out_.assign(count, 0);
  wide_.clear();
  loads_.clear();
  stores_.clear();
  plain_ = 0;
  // Position in the order of each variable's equation.
  std::vector<int32_t> defined_at(static_cast<std::size_t>(std::max(v, 0L)), -1);
  for (std::size_t j = 0; j < count; ++j)
    if (order[j] >= 0 && order[j] < v) defined_at[static_cast<std::size_t>(order[j])] = static_cast<int32_t>(j);
  std::vector<int32_t> load_slot(defined_at.size(), -1);
  auto next_slot = static_cast<int32_t>(count);
  const int32_t filler = -1;  // placed after the loads once they are known
  for (std::size_t j = 0; j < count; ++j) {
    const long k = order[j];
    step& s = steps_[j];
    out_[j] = static_cast<int32_t>(k);
    const bool is_copy = static_cast<std::size_t>(k) < copy_slots.size() && copy_slots[static_cast<std::size_t>(k)] != 0;
    s.kind = is_copy ? copy : 0;
    const Bddexpression* e = (k >= 0 && k < v) ? wood->exp_table[k] : nullptr;
    wide_step w{};
    unsigned operands = 0;
    if (e == nullptr || !compile_table(m, e->definition, w, operands)) {
      s.kind |= plain;
      ++plain_;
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
      for (int i = 0; i < 4; ++i) s.in[i] = w.in[i];
      s.table = static_cast<uint16_t>(w.table & 0xFFFFu);
    } else {
      s.kind |= wide;
      wide_.push_back(w);
    }
  }
  const int32_t filler_slot = next_slot++;
  auto place_filler = [filler_slot](int32_t& in) {
    if (in == filler) in = filler_slot;
  };
  for (step& s : steps_)
    for (int32_t& in : s.in) place_filler(in);
  for (wide_step& w : wide_)
    for (int32_t& in : w.in) place_filler(in);
  slots_.assign(static_cast<std::size_t>(next_slot), 0);
  slots_[static_cast<std::size_t>(filler_slot)] = 3;
  if (plain_ == 0) {
    stores_.reserve(count);
    for (std::size_t j = 0; j < count; ++j) stores_.push_back({out_[j], static_cast<int32_t>(j)});
    std::sort(stores_.begin(), stores_.end(), [](const load& a, const load& b) { return a.var < b.var; });
  }
  order_data_ = order.data();
  order_size_ = order.size();
  exp_table_ = wood->exp_table;
  nb_bdd_vars_ = wood->nb_bdd_vars;
  variables_number_ = m->variables_number;
  next_global_id_ = m->next_global_id;
  exp_count_ = wood->exp_ids.size();
  nb_level_ = wood->nb_level;
  node_one_ = m->node_one;
}

bool b_reaction_program::matches(const bddpp_manager* m, const Bddexpressionwood* wood,
                                 const std::vector<long>& order) const {
  return order_data_ == order.data() && order_size_ == order.size() &&
         exp_table_ == wood->exp_table && nb_bdd_vars_ == wood->nb_bdd_vars &&
         variables_number_ == m->variables_number && next_global_id_ == m->next_global_id &&
         exp_count_ == wood->exp_ids.size() && nb_level_ == wood->nb_level &&
         node_one_ == m->node_one;
}

template <bool store_at_once>
bool b_reaction_program::run_steps(bddpp_manager* m, Bddexpression* const* table, int* next) {
  uint8_t* slot = slots_.data();
  for (const load& l : loads_) slot[l.slot] = slot_value(next[l.var]);
  const wide_step* w = wide_.data();
  unsigned failed = 0;
  const std::size_t count = steps_.size();
  for (std::size_t j = 0; j < count; ++j) {
    const step& s = steps_[j];
    unsigned r;
    if ((s.kind & kind_bits) == narrow) {
      r = decide(s.table, 0xFFFFu & keeps.keep[0][slot[s.in[0]]] & keeps.keep[1][slot[s.in[1]]] &
                              keeps.keep[2][slot[s.in[2]]] & keeps.keep[3][slot[s.in[3]]]);
    } else if ((s.kind & kind_bits) == wide) {
      uint64_t kept = all_ones;
      for (int i = 0; i < max_operands; ++i) kept &= keeps.keep[i][slot[w->in[i]]];
      r = decide(w->table, kept);
      ++w;
    } else {
      r = static_cast<unsigned>(m->Bdd_eval_for_literal(table[out_[j]]->definition, next));
    }
    slot[j] = static_cast<uint8_t>(r);
    if (store_at_once) next[out_[j]] = static_cast<int>(r);
    failed |= (r >> 1) & ~(static_cast<unsigned>(s.kind) >> 2);
  }
  if (!store_at_once)
    for (const load& st : stores_) next[st.var] = slot[st.slot];
  return failed != 0;
}

bool b_reaction_program::run(bddpp_manager* m, Bddexpression* const* table, int* next) {
  // Equations left to the manager read the caller's array, which must then
  // hold every result before them; otherwise the results go out at the end,
  // in index order.
  return plain_ != 0 ? run_steps<true>(m, table, next) : run_steps<false>(m, table, next);
}
