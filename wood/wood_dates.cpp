// Early and late dates, loop detection and the evaluation orders.
//
// The dates are defined by the recursive propagations (a PERT schedule).
// Run as such they re-propagate every time a date grows, which is quadratic
// on reconvergent logic. When no equation lies on a cycle and every early
// date starts at 0, the same dates, the same nb_level and the same loop
// list come out of longest paths over a topological order, computed here in
// linear time; otherwise the recursive propagations themselves run, on an
// explicit stack so that a deep circuit cannot overflow the call stack.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include "wood/Bddexpression.h"

namespace {

// A frame of a propagation: its index, its date and the next element of the
// set it walks.
struct frame {
  long index;
  long date;
  index_set::const_iterator next;
  index_set::const_iterator end;
};

// Runs a date propagation on an explicit stack. enter(i, d) performs the own
// steps of one call and returns the set of indices the call goes on with
// (each at date d + 1, when below nb_vars), or null when the call stops.
template <class Enter>
void propagate(long index, long date, long nb_vars, Enter enter) {
  std::vector<frame> stack;
  auto call = [&](long i, long d) {
    if (const index_set* next = enter(i, d)) stack.push_back(frame{i, d, next->begin(), next->end()});
  };
  call(index, date);
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next == f.end) {
      stack.pop_back();
      continue;
    }
    const long j = *f.next++;
    const long d = f.date + 1;
    if (j < nb_vars) call(j, d);
  }
}

}  // namespace

void Bddexpressionwood::early_propagation(long index, long date) {
  const long bound = 2 * nb_bdd_vars;
  propagate(index, date, nb_bdd_vars, [&](long i, long d) -> const index_set* {
    Bddexpression* e = exp_table[i];
    if (e == nullptr || e->early_date >= d) return nullptr;
    e->early_date = d;
    raise_level(d);
    if (nb_level > bound) return nullptr;
    return &users[i];
  });
  mark_changed();
}

void Bddexpressionwood::late_propagation(long index, long date) {
  const long bound = 2 * nb_bdd_vars;
  propagate(index, date, nb_bdd_vars, [&](long i, long d) -> const index_set* {
    if (late_date[i] >= d) return nullptr;
    late_date[i] = d;
    raise_level(d);
    Bddexpression* e = exp_table[i];
    if (e == nullptr || nb_level > bound) return nullptr;
    // The dependencies do not change while dates propagate, so walking the
    // set itself is walking a copy of it.
    return &e->dependances;
  });
  mark_changed();
}

long Bddexpressionwood::compute_dates_by_propagation() {
  update_bdd_vars();
  if (nb_level != 0 || nb_bdd_vars <= 0) return nb_level;
  for (long v = 0; v < nb_bdd_vars; ++v) late_date[v] = 0;
  for (long v = 0; v < nb_bdd_vars; ++v) {
    Bddexpression* ev = exp_table[v];
    if (!users[v].empty()) {
      for (long u : users[v]) {
        if (u < nb_bdd_vars) {
          early_propagation(u, ev != nullptr ? ev->early_date + 1 : 1);
        } else {
          std::cerr << "ERREUR dans compute_date(): nombre de variables trop grand :" << u
                    << ">= " << nb_bdd_vars << std::endl;
        }
      }
    } else if (ev != nullptr) {
      raise_level(ev->early_date);
    }
    if (ev != nullptr) {
      long l = 0;
      if (ev->left_member.manager != nullptr && ev->left_member.node != nullptr) {
        const long i = ev->wood->manager->Bdd_if_index(ev->left_member);
        if (i >= 0 && i < nb_bdd_vars) l = late_date[i];
      }
      for (long d : ev->dependances)
        if (d < nb_bdd_vars) late_propagation(d, l + 1);
    }
  }
  mark_changed();
  return nb_level;
}

void Bddexpressionwood::reset_dates() {
  for (long i = 0; i < nb_bdd_vars; ++i) {
    Bddexpression* e = exp_table[i];
    if (e == nullptr) continue;
    e->early_date = 0;
    if (e->wood == nullptr) {
      std::cerr << "internal error in Bddexpression::setLateDate(): no wood found!" << std::endl;
      continue;
    }
    if (e->left_member.manager != nullptr && e->left_member.node != nullptr) {
      const long k = manager->Bdd_if_index(e->left_member);
      if (k >= 0 && k < nb_bdd_vars) late_date[k] = 0;
    }
  }
  mark_changed();
}

bool Bddexpressionwood::dates_all_zero() const {
  for (long i = 0; i < nb_bdd_vars; ++i)
    if (exp_table[i] != nullptr && exp_table[i]->early_date != 0) return false;
  return true;
}

namespace {

// Equations in an order where every equation comes after those it reads
// (Kahn's algorithm over the flat dependency arrays); shorter than `count`
// when some equation lies on a cycle. The reader lists it builds are
// dropped on return: only the order outlives it.
std::vector<uint32_t> reading_order(const std::vector<int32_t>& slot, const std::vector<uint32_t>& dep_start,
                                    const std::vector<int32_t>& deps) {
  constexpr int32_t none = -1;
  const std::size_t count = dep_start.size() - 1;
  std::vector<uint32_t> pending(count, 0);  // operands that have an equation
  std::vector<uint32_t> reader_start(count + 1, 0);
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t p = dep_start[k]; p < dep_start[k + 1]; ++p) {
      const int32_t ed = slot[static_cast<std::size_t>(deps[p])];
      if (ed != none) {
        ++pending[k];
        ++reader_start[static_cast<std::size_t>(ed) + 1];
      }
    }
  for (std::size_t k = 1; k <= count; ++k) reader_start[k] += reader_start[k - 1];
  // Readers (as equation numbers) of equation k: readers[reader_start[k] ..].
  std::vector<uint32_t> readers(reader_start[count]);
  {
    std::vector<uint32_t> fill(reader_start.begin(), reader_start.end() - 1);
    for (std::size_t k = 0; k < count; ++k)
      for (std::size_t p = dep_start[k]; p < dep_start[k + 1]; ++p) {
        const int32_t ed = slot[static_cast<std::size_t>(deps[p])];
        if (ed != none) readers[fill[static_cast<std::size_t>(ed)]++] = static_cast<uint32_t>(k);
      }
  }
  std::vector<uint32_t> order;
  order.reserve(count);
  for (std::size_t k = 0; k < count; ++k)
    if (pending[k] == 0) order.push_back(static_cast<uint32_t>(k));
  for (std::size_t o = 0; o < order.size(); ++o) {
    const std::size_t k = order[o];
    for (std::size_t p = reader_start[k]; p < reader_start[k + 1]; ++p)
      if (--pending[readers[p]] == 0) order.push_back(readers[p]);
  }
  return order;
}

}  // namespace

// Longest paths over a topological order of the equations. Returns false,
// touching nothing, when some equation lies on a cycle (or the dependencies
// outgrow the 32-bit work arrays); the propagations then decide. The
// dependency sets are first copied into flat arrays, which the passes below
// walk several times. This runs at the peak of a circuit's load, so the work
// arrays hold 32-bit numbers (variable indices and equation numbers are
// 32-bit) and are sized exactly.
bool Bddexpressionwood::date_acyclic() {
  const std::size_t v_count = static_cast<std::size_t>(nb_bdd_vars);
  constexpr int32_t none = -1;
  std::size_t count = 0;
  std::size_t dep_count = 0;
  for (std::size_t i = 0; i < v_count; ++i)
    if (exp_table[i] != nullptr) {
      ++count;
      dep_count += exp_table[i]->dependances.size();
    }
  if (dep_count > UINT32_MAX || count > INT32_MAX) return false;
  std::vector<int32_t> slot(v_count, none);  // variable index -> equation number
  std::vector<int32_t> ids;                  // equation number -> variable index
  ids.reserve(count);
  for (std::size_t i = 0; i < v_count; ++i) {
    if (exp_table[i] != nullptr) {
      slot[i] = static_cast<int32_t>(ids.size());
      ids.push_back(static_cast<int32_t>(i));
    }
  }
  // Dependencies of equation k: deps[dep_start[k] .. dep_start[k + 1]).
  std::vector<uint32_t> dep_start(count + 1, 0);
  std::vector<int32_t> deps;
  deps.reserve(dep_count);
  for (std::size_t k = 0; k < count; ++k) {
    for (long d : exp_table[ids[k]]->dependances)
      if (d < nb_bdd_vars) deps.push_back(static_cast<int32_t>(d));
    dep_start[k + 1] = static_cast<uint32_t>(deps.size());
  }
  const std::vector<uint32_t> order = reading_order(slot, dep_start, deps);
  if (order.size() != count) return false;

  std::vector<uint32_t> early(count, 0);  // a date is at most the number of equations
  long top = 0;
  for (std::size_t k : order) {  // readers come after what they read
    uint32_t date = 0;
    for (std::size_t p = dep_start[k]; p < dep_start[k + 1]; ++p) {
      const int32_t ed = slot[static_cast<std::size_t>(deps[p])];
      const uint32_t from = ed != none ? early[static_cast<std::size_t>(ed)] : 0;
      if (from + 1 > date) date = from + 1;
    }
    early[k] = date;  // 0 for a constant, as it already was
    top = std::max(top, static_cast<long>(date));
  }
  for (std::size_t k = 0; k < count; ++k) exp_table[ids[k]]->early_date = early[k];
  for (std::size_t v = 0; v < v_count; ++v) late_date[v] = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {  // readers first
    const long l = late_date[ids[*it]] + 1;
    for (std::size_t p = dep_start[*it]; p < dep_start[*it + 1]; ++p)
      if (late_date[deps[p]] < l) late_date[deps[p]] = l;
  }
  for (std::size_t v = 0; v < v_count; ++v) top = std::max(top, late_date[v]);
  nb_level = top + 1;
  return true;
}

long Bddexpressionwood::compute_dates() {
  update_bdd_vars();
  if (nb_level != 0 || nb_bdd_vars <= 0) return nb_level;
  if (exp_ids.empty() || !dates_all_zero() || !date_acyclic()) return compute_dates_by_propagation();
  mark_changed();
  return nb_level;
}

std::list<long> Bddexpressionwood::loop_detection() {
  std::list<long> loop;
  if (nb_level == 0) compute_dates();
  if (nb_level <= nb_bdd_vars || nb_bdd_vars <= 0) return loop;
  for (long i = 0; i < nb_bdd_vars; ++i) {
    const Bddexpression* e = exp_table[i];
    if (e != nullptr && (e->early_date > nb_bdd_vars || late_date[i] > nb_bdd_vars)) loop.push_back(i);
  }
  return loop;
}

// The strongly connected components of the dependencies among the loop's
// variables (Tarjan's, without recursion: loops can be long).
std::vector<long> Bddexpressionwood::on_cycles(const std::list<long>& loop) {
  const std::vector<long> vertices(loop.begin(), loop.end());
  std::vector<int> vertex_of(static_cast<std::size_t>(Nb_bdd_vars()), -1);
  for (std::size_t v = 0; v < vertices.size(); ++v)
    vertex_of[static_cast<std::size_t>(vertices[v])] = static_cast<int>(v);
  std::vector<std::vector<int>> reads(vertices.size());
  std::vector<bool> reads_itself(vertices.size(), false);
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const Bddexpression* e = exp_by_index(vertices[v]);
    if (e == nullptr) continue;
    for (long d : e->dependances) {
      if (d < 0 || static_cast<std::size_t>(d) >= vertex_of.size() ||
          vertex_of[static_cast<std::size_t>(d)] < 0)
        continue;
      reads[v].push_back(vertex_of[static_cast<std::size_t>(d)]);
      if (d == vertices[v]) reads_itself[v] = true;
    }
  }

  const int n = static_cast<int>(vertices.size());
  std::vector<int> number(vertices.size(), -1), low(vertices.size(), 0);
  std::vector<bool> on_stack(vertices.size(), false);
  std::vector<int> stack;
  std::vector<std::pair<int, std::size_t>> walk;  // vertex, next edge
  std::vector<long> found;
  int next_number = 0;
  for (int root = 0; root < n; ++root) {
    if (number[static_cast<std::size_t>(root)] >= 0) continue;
    walk.push_back({root, 0});
    while (!walk.empty()) {
      auto& [v, edge] = walk.back();
      const auto sv = static_cast<std::size_t>(v);
      if (edge == 0 && number[sv] < 0) {
        number[sv] = low[sv] = next_number++;
        stack.push_back(v);
        on_stack[sv] = true;
      }
      if (edge < reads[sv].size()) {
        const int w = reads[sv][edge++];
        const auto sw = static_cast<std::size_t>(w);
        if (number[sw] < 0)
          walk.push_back({w, 0});
        else if (on_stack[sw])
          low[sv] = std::min(low[sv], number[sw]);
        continue;
      }
      if (low[sv] == number[sv]) {
        std::vector<int> component;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(w)] = false;
          component.push_back(w);
        } while (w != v);
        if (component.size() > 1 || reads_itself[sv])
          for (int c : component) found.push_back(vertices[static_cast<std::size_t>(c)]);
      }
      const int done = v;
      walk.pop_back();
      if (!walk.empty()) {
        const auto parent = static_cast<std::size_t>(walk.back().first);
        low[parent] = std::min(low[parent], low[static_cast<std::size_t>(done)]);
      }
    }
  }
  return found;
}

namespace {

// Indices ordered by date (ascending or descending), ties by increasing
// index, dates above the limit left out: the walk "for every date, for every
// index" done as a stable bucket or comparison sort.
std::vector<long> by_date(const std::vector<std::pair<long, long>>& dated, long limit, bool ascending) {
  std::vector<long> out;
  out.reserve(dated.size());
  const long buckets = limit + 1;
  if (buckets <= 4 * static_cast<long>(dated.size()) + 16) {
    std::vector<long> start(static_cast<std::size_t>(buckets) + 1, 0);
    for (const auto& [date, index] : dated) {
      const long key = ascending ? date : limit - date;
      ++start[static_cast<std::size_t>(key) + 1];
    }
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    out.resize(dated.size());
    for (const auto& [date, index] : dated) {  // dated is in index order: stable
      const long key = ascending ? date : limit - date;
      out[static_cast<std::size_t>(start[static_cast<std::size_t>(key)]++)] = index;
    }
    return out;
  }
  std::vector<std::pair<long, long>> keyed(dated);
  if (!ascending)
    for (auto& p : keyed) p.first = limit - p.first;
  std::sort(keyed.begin(), keyed.end());
  for (const auto& p : keyed) out.push_back(p.second);
  return out;
}

}  // namespace

std::list<long> Bddexpressionwood::earliest_sort() const {
  std::vector<std::pair<long, long>> dated;
  for (long i : exp_ids) {
    if (i >= nb_bdd_vars) break;
    const long t = exp_table[i]->early_date;
    if (t >= 0 && t <= nb_level) dated.emplace_back(t, i);
  }
  const std::vector<long> order = by_date(dated, nb_level, true);
  return std::list<long>(order.begin(), order.end());
}

std::list<long> Bddexpressionwood::latest_sort() const {
  std::vector<std::pair<long, long>> dated;
  for (long i : exp_ids) {
    if (i >= nb_bdd_vars) break;
    const long t = late_date[i];
    if (t >= 0 && t <= nb_level) dated.emplace_back(t, i);
  }
  const std::vector<long> order = by_date(dated, nb_level, false);
  return std::list<long>(order.begin(), order.end());
}

const std::vector<long>& Bddexpressionwood::earliest_order() {
  if (order_serial_ != serial_) {
    std::vector<std::pair<long, long>> dated;
    dated.reserve(exp_ids.size());
    for (long i = 0; i < nb_bdd_vars; ++i) {
      if (exp_table[i] == nullptr) continue;
      const long t = exp_table[i]->early_date;
      if (t >= 0 && t <= nb_level) dated.emplace_back(t, i);
    }
    order_cache_ = by_date(dated, nb_level, true);
    order_serial_ = serial_;
  }
  return order_cache_;
}
