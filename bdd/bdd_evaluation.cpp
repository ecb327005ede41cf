// Literal arrays and cubes, three-valued evaluation, satisfying cubes,
// restriction, existential quantification, reduction and support queries.
#include <algorithm>
#include <iostream>
#include <vector>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"
#include "util/fatal.h"

using std::endl;

namespace {

int negate_value(int r) { return r == 2 ? 2 : 1 - r; }

// The support of f when f belongs to m; otherwise the warning and null.
const bdd_support* support_of(bddpp_manager* m, const bdd& f) {
  if (f.manager != m || f.node == nullptr || f.node->manager != m) {
    std::cerr << "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager" << endl;
    return nullptr;
  }
  return &f.node->support;
}

}  // namespace

void bddpp_manager::Bdd_to_literals(const bdd& c, int* values) {
  Bdd_node_to_literals(c.link_type, c.node, values);
}

void bddpp_manager::Bdd_node_to_literals(int link, bdd_node* n, int* values) {
  for (long i = 0; i < variables_number; ++i) values[i] = 2;
  if (n == nullptr) {
    std::cerr << "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !" << endl;
    return;
  }
  if (n == node_one) {
    if (link == 1) {
      std::cerr << "ERROR in  bddpp_manager::Bdd_node_to_literals() :" << endl;
      std::cerr << "constant 1 is not a literal ..." << endl;
      fatal_exit(1);
    }
    return;
  }
  int k = link;
  while (n != nullptr && n != node_one) {
    const long i = bdd_node_index(n);
    const bool in_range = i >= 0 && i < variables_number;
    if (n->then_node == node_one && n->else_node == node_one) {
      if (in_range) values[i] = k == 1 ? 1 : 0;
      return;
    }
    if (n->then_node == node_one) {
      if (in_range) values[i] = 0;
      k *= n->else_link_type;
      n = n->else_node;
    } else {
      if (in_range) values[i] = 1;
      n = n->then_node;
    }
  }
}

bdd bddpp_manager::Literals_to_bdd(int* values) {
  bdd result = Bdd_one();
  for (long i = 0; i < variables_number; ++i) {
    if (values[i] == 0)
      result = Bdd_and(result, Bdd_not(Bdd_var_by_index(i)));
    else if (values[i] == 1)
      result = Bdd_and(result, Bdd_var_by_index(i));
  }
  return result;
}

namespace {

[[noreturn]] void unknown_bdd_type() {
  std::cerr << "error in bddpp_manager::Bdd_eval(): unknown bdd type ..." << endl;
  fatal_exit(1);
}

// Three-valued evaluation of a node's own function (link 1), over the memo
// Memo. In a diagram made only by the manager's own requests (regular) no
// node can be rejected, so an unknown then branch settles the answer
// without the else branch; otherwise the else branch is walked too, so that
// a node there that must be rejected is.
template <class Memo>
class eval_walk {
 public:
  eval_walk(bddpp_manager& m, const int* values, bool regular, Memo& memo)
      : m_(m), values_(values), regular_(regular), memo_(memo) {}

  int operator()(bdd_node* n) {
    // Terminal case.
    if (n == m_.node_one) return 1;
    const long i = bdd_node_index(n);
    if (i < 0 || i >= m_.variables_number) unknown_bdd_type();
    // Memo look-up.
    bdd_node_memo::value known;
    if (memo_.find(n, known)) return known.num;
    // Cofactors and recursion: the branch the value selects, both when unknown.
    const int v = values_[i];
    int r;
    if (v == 1) {
      r = (*this)(n->then_node);
    } else if (v != 2) {
      r = else_value(n);
    } else {
      const int t = (*this)(n->then_node);
      r = t == 2 && regular_ ? 2 : t == else_value(n) ? t : 2;
    }
    // Memo insert.
    memo_.put(n, {nullptr, r});
    return r;
  }

 private:
  int else_value(bdd_node* n) {
    const int e = (*this)(n->else_node);
    return n->else_link_type == 1 ? e : negate_value(e);
  }
  bddpp_manager& m_;
  const int* values_;
  bool regular_;
  Memo& memo_;
};

}  // namespace

int bddpp_manager::Bdd_eval_for_literal(const bdd& f, int* values) {
  // The path of the known values, down to the first unknown one: no node on
  // it is met twice. The walk below settles both branches of that one.
  int k = f.link_type;
  bdd_node* n = f.node;
  for (;;) {
    if (n == node_one) return k == 1 ? 1 : 0;
    const long i = bdd_node_index(n);
    if (i < 0 || i >= variables_number) unknown_bdd_type();
    const int v = values[i];
    if (v == 2) break;
    if (v == 1) {
      n = n->then_node;
    } else {
      k *= n->else_link_type;
      n = n->else_node;
    }
  }
  const bool regular = !irregular_ && n->manager == this;
  const int r = with_memo([&](auto& memo) { return eval_walk(*this, values, regular, memo)(n); });
  return k == 1 ? r : negate_value(r);
}

int bddpp_manager::Bdd_OneSat(bdd_node* n, int link, int* values) {
  if (n == nullptr) {
    std::cerr << "ERROR: call bddpp_manager::Bdd_OneSat() with null reference" << endl;
    fatal_exit(1);
  }
  if (n == node_one) return link == 1 ? 1 : 0;
  const long i = (n->var_id >= 0 && n->var_id < variables_number)
                     ? index_of_id[static_cast<std::size_t>(n->var_id)]
                     : -1;
  if (i >= 0) values[i] = 1;
  if (Bdd_OneSat(n->then_node, link, values) == 1) return 1;
  if (i >= 0) values[i] = 0;
  return Bdd_OneSat(n->else_node, link * n->else_link_type, values);
}

bdd bddpp_manager::Bdd_satisfy(const bdd& f) {
  if (Bdd_is_zero_tautologic(f)) return Bdd_zero();
  std::vector<int> values(static_cast<std::size_t>(variables_number), 2);
  Bdd_OneSat(f.node, f.link_type, values.data());
  return Literals_to_bdd(values.data());
}

int bddpp_manager::Bdd_is_cube(const bdd& f) {
  bdd g = f;
  for (;;) {
    if (g.node == node_one) return 1;
    if (g.node == nullptr || g.node->then_node == nullptr) return 0;
    if (Bdd_is_zero_tautologic(Bdd_then(g))) {
      g = Bdd_else(g);
    } else if (Bdd_is_zero_tautologic(Bdd_else(g))) {
      g = Bdd_then(g);
    } else {
      return 0;
    }
  }
}

bdd bddpp_manager::Bdd_cube_reduce(const bdd& f, const bdd& c) {
  int link = 1;
  bdd_node* n = Bdd_cube_reduce(f.link_type, f.node, c.link_type, c.node, link);
  return bdd(this, link, n);
}

namespace {
[[noreturn]] void null_function() {
  std::cerr << "Error in Bdd_cube_reduce(): bdd has a Null pointer!" << endl;
  fatal_exit(1);
}
}  // namespace

bdd_node* bddpp_manager::Bdd_cube_reduce(int link_f, bdd_node* f, int link_c, bdd_node* c, int& link) {
  if (f == nullptr) null_function();
  link = link_f;
  if (f == node_one) return f;
  if (c == nullptr) {
    std::cerr << "Error in Bdd_cube_reduce(): assertion has a Null pointer!" << endl;
    fatal_exit(1);
  }
  if (c == node_one) return f;
  std::vector<int> values(static_cast<std::size_t>(variables_number), 2);
  Bdd_node_to_literals(link_c, c, values.data());
  return Bdd_cube_reduce(link_f, f, values.data(), link);
}

namespace {

// Restriction of a node's own function (link 1) by a literal array, over
// the memo Memo: a variable given 0 or 1 is replaced by that branch.
template <class Memo>
class restrict_walk {
 public:
  restrict_walk(bddpp_manager& m, const int* values, Memo& memo) : m_(m), values_(values), memo_(memo) {}

  bdd_node* operator()(bdd_node* n, int& link) {
    // Terminal cases.
    if (n == nullptr) null_function();
    link = 1;
    if (n == m_.node_one) return n;
    // Memo look-up.
    bdd_node_memo::value known;
    if (memo_.find(n, known)) {
      link = known.num;
      return known.node;
    }
    // Cofactors and recursion.
    const long i = bdd_node_index(n);
    const int v = (i >= 0 && i < m_.variables_number) ? values_[i] : 2;
    bdd_node* r;
    if (v == 1) {
      r = (*this)(n->then_node, link);
    } else if (v != 2) {
      r = (*this)(n->else_node, link);
      link *= n->else_link_type;
    } else {
      int tl = 1, el = 1;
      bdd_node* t = (*this)(n->then_node, tl);
      bdd_node* e = (*this)(n->else_node, el);
      el *= n->else_link_type;
      // Node request through the unique table, unless both branches agree.
      if (t == e && tl == el) {
        link = tl;
        r = t;
      } else {
        link = 1;
        r = (t == nullptr || e == nullptr) ? nullptr : m_.Find_or_create_bdd_node(i, tl, el, t, e, link);
      }
    }
    // Memo insert.
    if (r != nullptr) memo_.put(n, {r, link});
    return r;
  }

 private:
  bddpp_manager& m_;
  const int* values_;
  Memo& memo_;
};

}  // namespace

bdd_node* bddpp_manager::Bdd_cube_reduce(int link_f, bdd_node* n, int* values, int& link) {
  if (n == nullptr) null_function();
  link = link_f;
  if (n == node_one) return n;
  int l = 1;
  bdd_node* r = with_memo([&](auto& memo) { return restrict_walk(*this, values, memo)(n, l); });
  link = link_f * l;
  return r;
}

bdd bddpp_manager::Bdd_exist(const bdd& f, const bdd& v) {
  if ((Bdd_is_var(v) || Bdd_is_negvar(v)) && Bdd_depends_on(f, v)) {
    const bdd nv = Bdd_not(v);
    const bdd p = Bdd_cube_reduce(f, v);
    const bdd q = Bdd_cube_reduce(f, nv);
    return Bdd_or(q, p);
  }
  return f;
}

bdd bddpp_manager::Bdd_reduce(const bdd& f, const bdd& c) {
  if (!exists_common_variables(f, c)) return f;
  if (Bdd_is_cube(c)) return Bdd_cube_reduce(f, c);
  bdd result = Bdd_one();
  bdd rest = c;
  while (!Bdd_is_zero_tautologic(rest)) {
    const bdd s = Bdd_satisfy(rest);
    if (!Bdd_is_cube(s)) {
      std::cerr << "ERREUR sur !!!" << endl;
      Print_bdd_structure(std::cerr, s);
      fatal_exit(1);
    }
    result = Bdd_and(result, Bdd_cube_reduce(f, s));
    rest = Bdd_and(rest, Bdd_not(s));
  }
  return result;
}

std::set<long> bddpp_manager::set_of_id_depend_on(const bdd& f) {
  const bdd_support* s = support_of(this, f);
  if (s == nullptr) return {};
  return s->to_set();
}

std::vector<long> bddpp_manager::Indexes_depend_on(const bdd& f) {
  const bdd_support* s = support_of(this, f);
  if (s == nullptr) return {};
  // The ids come in increasing order, and so do their indexes whenever the
  // order is the creation order.
  std::vector<long> indexes;
  indexes.reserve(s->size());
  for (long id : *s) indexes.push_back(index_of_id[static_cast<std::size_t>(id)]);
  if (!std::is_sorted(indexes.begin(), indexes.end())) std::sort(indexes.begin(), indexes.end());
  return indexes;
}

std::set<long> bddpp_manager::set_of_index_depend_on(const bdd& f) {
  std::set<long> result;
  for (long i : Indexes_depend_on(f)) result.emplace_hint(result.end(), i);
  return result;
}

void bddpp_manager::Present_variables(const bdd& f, int* values) {
  for (long i = 0; i < variables_number; ++i) values[i] = 0;
  const bdd_support* s = support_of(this, f);
  if (s == nullptr) return;
  for (long id : *s) values[index_of_id[static_cast<std::size_t>(id)]] = 1;
}

int bddpp_manager::exists_common_variables(const bdd& f, const bdd& g) {
  const bdd_support* sf = support_of(this, f);
  const bdd_support* sg = support_of(this, g);
  if (sf == nullptr || sg == nullptr) return 0;
  auto a = sf->begin();
  auto b = sg->begin();
  while (a != sf->end() && b != sg->end()) {
    if (*a == *b) return 1;
    if (*a < *b)
      ++a;
    else
      ++b;
  }
  return 0;
}
