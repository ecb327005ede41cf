// Text reports of the wood: statistics by level, the listing of every
// variable, and the dependency tree below one variable.
#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "wood/Bddexpression.h"

namespace {

template <class C>
std::ostream& print_set(std::ostream& out, const C& s) {
  out << "{";
  bool first = true;
  for (long x : s) {
    if (!first) out << ",";
    out << x;
    first = false;
  }
  out << "}";
  return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const std::set<long>& s) { return print_set(out, s); }

std::ostream& operator<<(std::ostream& out, const index_set& s) { return print_set(out, s); }

std::ostream& operator<<(std::ostream& out, const Bddexpression& e) {
  bddpp_manager* m = e.wood->manager;
  out << "(" << static_cast<const void*>(&e) << ") <" << e.name << "> "
      << "[type:" << e.usertype << "]";
  out << m->Name_var_by_bdd(e.left_member);
  out << " = ";
  m->Print_sop(" + ", " * ", "!", "", out, e.definition, 1);
  out << "  weight: " << e.weight << " usertype: " << e.usertype;
  return out;
}

namespace {

// Writes, for date t, every index of that date followed by a blank.
class level_writer {
 public:
  level_writer(std::vector<std::pair<long, long>> dated) : dated_(std::move(dated)) {
    std::stable_sort(dated_.begin(), dated_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  void write(std::ostream& out, long t) {
    while (pos_ < dated_.size() && dated_[pos_].first < t) ++pos_;
    while (pos_ < dated_.size() && dated_[pos_].first == t) out << dated_[pos_++].second << " ";
  }

 private:
  std::vector<std::pair<long, long>> dated_;  // in index order before sorting
  std::size_t pos_ = 0;
};

}  // namespace

void Bddexpressionwood::stat(std::ostream& out) const {
  out << "wood Bddexpression statistics:" << std::endl;
  out << "  - adress: " << static_cast<const void*>(this) << std::endl;
  out << "  - bbd variables number of the bdd manager: " << manager->variables_number << std::endl;
  out << "  - variables number used : " << nb_bdd_vars << std::endl;
  if (manager->variables_number != nb_bdd_vars)
    out << "INTERNAL ERROR: bdd variables number doesn't corresponding !!!" << std::endl;
  out << "  - arrays's length  : " << arrays_length << std::endl;
  out << "  - expression ids set " << exp_ids << std::endl;
  out << "  - nb levels " << nb_level << std::endl;
  std::vector<std::pair<long, long>> early, late;
  for (long j : exp_ids) {
    if (j >= nb_bdd_vars) break;
    early.emplace_back(exp_table[j]->early_date, j);
    late.emplace_back(late_date[j], j);
  }
  level_writer early_w(std::move(early)), late_w(std::move(late));
  for (long t = 0; t <= nb_level; ++t) {
    out << "      level: " << t << std::endl;
    out << "        early date: ";
    early_w.write(out, t);
    out << std::endl;
    out << "        late date: ";
    late_w.write(out, t);
    out << std::endl;
  }
  out << std::endl;
  out << "   earliest date sorting:" << std::endl;
  for (long i : earliest_sort()) out << i << " ";
  out << std::endl << std::endl;
  out << "   latest date sorting:" << std::endl;
  for (long i : latest_sort()) out << i << " ";
  out << std::endl << std::endl;
}

std::ostream& operator<<(std::ostream& out, const Bddexpressionwood& w) {
  w.stat(out);
  out << "Equations list:" << std::endl;
  bddpp_manager* m = w.manager;
  for (long i = 0; i < w.nb_bdd_vars; ++i) {
    out << i << ": ";
    const Bddexpression* e = w.exp_table[i];
    if (e != nullptr) {
      long l = 0;
      const long li = m->Bdd_if_index(e->left_member);
      if (li >= 0 && li < w.nb_bdd_vars) l = w.late_date[li];
      out << *e << " dates (" << e->early_date << "," << l << ")"
          << " from vars " << e->dependances;
    } else {
      out << m->Name_var_by_index(i) << " = - dates (0," << w.late_date[i] << ")";
    }
    out << "  to vars " << w.users[i] << std::endl;
  }
  return out;
}

void Bddexpressionwood::stat_early_dep(std::ostream& out, long index) {
  std::list<long> visited;
  internal_stat_early_dep(out, index, 0, &visited);
}

// The tree is walked depth first on an explicit stack: each frame is a
// variable whose dependencies are still being written.
void Bddexpressionwood::internal_stat_early_dep(std::ostream& out, long index, int depth,
                                                std::list<long>* visited) {
  std::set<long> seen(visited->begin(), visited->end());
  struct node_frame {
    std::vector<long> deps;  // a copy of the dependencies
    std::size_t next;
    int depth;
  };
  std::vector<node_frame> stack;
  // Each line is made whole and written at once: the report goes to the
  // unbuffered standard error, where a write per three blanks of indent
  // made a deep tree cost one system call per character.
  std::string line;
  auto visit = [&](long i, int d) {
    line.clear();
    if (d > 0) {
      line.append(3 * static_cast<std::size_t>(d), ' ');
      line += "| ";
    }
    line += manager->Name_var_by_index(i);
    line += " (" + std::to_string(i) + ")";
    if (seen.count(i) != 0) {
      out << line << " -->" << std::endl;
      return;
    }
    out << line << std::endl;
    visited->push_back(i);
    seen.insert(i);
    if (i >= 0 && i < nb_bdd_vars && exp_table[i] != nullptr) {
      const index_set& deps = exp_table[i]->dependances;
      stack.push_back(node_frame{std::vector<long>(deps.begin(), deps.end()), 0, d});
    }
  };
  visit(index, depth);
  while (!stack.empty()) {
    node_frame& f = stack.back();
    if (f.next == f.deps.size()) {
      stack.pop_back();
      continue;
    }
    const long d = f.deps[f.next++];
    visit(d, f.depth + 1);  // may grow the stack: f is not used afterwards
  }
}
