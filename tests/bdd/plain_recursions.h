// The engine's recursions in their plain form, kept as oracles: AND/OR,
// three-valued evaluation, restriction and the marking walk, each following
// every path and remembering nothing. They use only the manager's public
// fields and node request, so a diagram built with them is built exactly as
// the engine would build it, node after node, without any of its tables.
// They expect diagrams made by the manager's own requests.
#pragma once

#include "bdd/bddpp.h"

namespace plain {

inline long index_of(const bddpp_manager& m, const bdd_node* n) {
  if (n->var_id < 0) return n->var_id;
  return m.index_of_id[static_cast<std::size_t>(n->var_id)];
}

// AND (is_or false) or OR of a^x and b^y; the result's link in link.
inline bdd_node* apply(bddpp_manager& m, bool is_or, int a, bdd_node* x, int b, bdd_node* y, int& link) {
  const int absorbing = is_or ? 1 : -1;
  if (x == m.node_one) {
    link = a == absorbing ? absorbing : b;
    return a == absorbing ? m.node_one : y;
  }
  if (y == m.node_one) {
    link = b == absorbing ? absorbing : a;
    return b == absorbing ? m.node_one : x;
  }
  if (x == y) {
    link = a == b ? a : absorbing;
    return a == b ? x : m.node_one;
  }
  const long ix = index_of(m, x), iy = index_of(m, y);
  long split;
  int tl = 1, el = 1;
  bdd_node *tn, *en;
  if (ix < iy) {
    split = ix;
    tn = apply(m, is_or, a, x->then_node, b, y, tl);
    en = apply(m, is_or, a * x->else_link_type, x->else_node, b, y, el);
  } else if (iy < ix) {
    split = iy;
    tn = apply(m, is_or, b, y->then_node, a, x, tl);
    en = apply(m, is_or, b * y->else_link_type, y->else_node, a, x, el);
  } else {
    split = ix;
    tn = apply(m, is_or, a, x->then_node, b, y->then_node, tl);
    en = apply(m, is_or, a * x->else_link_type, x->else_node, b * y->else_link_type, y->else_node, el);
  }
  if (tn == en && tl == el) {
    link = tl;
    return tn;
  }
  link = 1;
  return m.Find_or_create_bdd_node(split, tl, el, tn, en, link);
}

inline bdd apply(bddpp_manager& m, bool is_or, const bdd& f, const bdd& g) {
  int link = 1;
  bdd_node* n = apply(m, is_or, f.link_type, f.node, g.link_type, g.node, link);
  return bdd(&m, link, n);
}

// 0 or 1 when f takes that value for every completion of the entries at 2,
// 2 otherwise.
inline int eval(const bddpp_manager& m, int link, const bdd_node* n, const int* values) {
  if (n == m.node_one) return link == 1 ? 1 : 0;
  const int v = values[index_of(m, n)];
  if (v == 1) return eval(m, link, n->then_node, values);
  if (v != 2) return eval(m, link * n->else_link_type, n->else_node, values);
  const int t = eval(m, link, n->then_node, values);
  const int e = eval(m, link * n->else_link_type, n->else_node, values);
  return t == e ? e : 2;
}

// link_f^n with every variable given 0 or 1 in values replaced by its branch.
inline bdd_node* cube_reduce(bddpp_manager& m, int link_f, bdd_node* n, const int* values, int& link) {
  link = link_f;
  if (n == m.node_one) return n;
  const long i = index_of(m, n);
  const int v = values[i];
  if (v == 1) return cube_reduce(m, link_f, n->then_node, values, link);
  if (v != 2) return cube_reduce(m, link_f * n->else_link_type, n->else_node, values, link);
  int tl = 1, el = 1;
  bdd_node* t = cube_reduce(m, link_f, n->then_node, values, tl);
  bdd_node* e = cube_reduce(m, link_f * n->else_link_type, n->else_node, values, el);
  if (t == e && tl == el) {
    link = tl;
    return t;
  }
  link = 1;
  return m.Find_or_create_bdd_node(i, tl, el, t, e, link);
}

// Clears the mark of n and of every node below it.
inline void clear_marks(bdd_node* n) {
  if (n == nullptr) return;
  n->mark = 0;
  if (n->var_id < 0) return;
  clear_marks(n->then_node);
  clear_marks(n->else_node);
}

}  // namespace plain
