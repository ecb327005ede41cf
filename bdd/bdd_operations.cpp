// Boolean operations: the node request, AND/OR by Shannon expansion, the
// derived operations, accessors, dependence and constant tests.
#include <iostream>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"
#include "util/fatal.h"

using std::endl;

namespace {
const void* addr(const void* p) { return p; }
bool is_variable_node(const bdd_node* n) {
  return n->then_node != nullptr && n->then_node == n->else_node && n->then_node->then_node == nullptr;
}
}  // namespace

bdd_node* bddpp_manager::Find_or_create_bdd_node(long index, int then_link, int else_link,
                                                 bdd_node* then, bdd_node* else_, int& link) {
  const int e = then_link * else_link;
  link = link * then_link;
  if (index == -1) return node_one;
  // Refused: no such variable, or no child to point at.
  if (index < -1 || index >= variables_number) return nullptr;
  if (then == node_one && else_ == node_one) {
    if (e == 1) return node_one;
    return var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])];
  }
  if (then == nullptr || else_ == nullptr) return nullptr;
  const long it = bdd_node_index(then);
  const long ie = bdd_node_index(else_);
  const bool then_fault = it >= 0 && index >= it;
  if (then_fault || (ie >= 0 && index >= ie)) {
    std::cerr << "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():" << endl;
    std::cerr << "  index " << index << " is not less than ";
    if (then_fault)
      std::cerr << " its then node index (" << it;
    else
      std::cerr << " its else node index (" << ie;
    std::cerr << ")" << endl;
    return nullptr;
  }
  const long var = id_of_index[static_cast<std::size_t>(index)];
  if (bdd_node* found = nodes_map->find(var, e, then, else_)) return found;
  if (then->manager != this || else_->manager != this) irregular_ = true;
  creating_ = true;
  bdd_node* n = new (arena_->alloc()) bdd_node(this, next_global_id, var, e, then, else_);
  creating_ = false;
  ++next_global_id;
  return n;
}

// Shared recursion of AND (is_or false) and OR. Terminal cases, computed
// table, cofactors (then branch first), redundancy test, node request,
// result check.
bdd_node* bddpp_manager::Bdd_apply(bool is_or, int a, bdd_node* x, int b, bdd_node* y, int& link) {
  const int absorbing = is_or ? 1 : -1;  // link of the constant that absorbs
  if (x == node_one) {
    if (a == absorbing) {
      link = absorbing;
      return node_one;
    }
    link = b;
    return y;
  }
  if (y == node_one) {
    if (b == absorbing) {
      link = absorbing;
      return node_one;
    }
    link = a;
    return x;
  }
  if (x == y) {
    if (a == b) {
      link = a;
      return x;
    }
    link = absorbing;
    return node_one;
  }
  const auto op = is_or ? bdd_computed_table::op_or : bdd_computed_table::op_and;
  // Two variable nodes (the gates of most circuits) give a result in one
  // step: remembering it would cost more than computing it again.
  const bool memo = memoisation && !(is_variable_node(x) && is_variable_node(y));
  if (memo) {
    if (bdd_node* hit = computed_->find(op, a, x, b, y, link)) return hit;
  }
  const long ix = bdd_node_index(x);
  const long iy = bdd_node_index(y);
  long split;
  int tl = 1, el = 1;
  bdd_node* tn;
  bdd_node* en;
  auto recurse = [&](int la, bdd_node* na, int lb, bdd_node* nb, int& l) {
    return is_or ? Bdd_or(la, na, lb, nb, l) : Bdd_and(la, na, lb, nb, l);
  };
  if (ix < iy) {
    split = ix;
    tn = recurse(a, x->then_node, b, y, tl);
    en = recurse(a * x->else_link_type, x->else_node, b, y, el);
  } else if (iy < ix) {
    split = iy;
    tn = recurse(b, y->then_node, a, x, tl);
    en = recurse(b * y->else_link_type, y->else_node, a, x, el);
  } else {
    split = ix;
    tn = recurse(a, x->then_node, b, y->then_node, tl);
    en = recurse(a * x->else_link_type, x->else_node, b * y->else_link_type, y->else_node, el);
  }
  bdd_node* result;
  if (tn == en && tl == el) {
    link = tl;
    result = tn;
  } else {
    link = 1;
    result = (tn != nullptr && en != nullptr)
                 ? Find_or_create_bdd_node(split, tl, el, tn, en, link)
                 : nullptr;
  }
  if (result == nullptr) return nullptr;
  if (result != node_one) {
    const long ir = bdd_node_index(result);
    if (ir < ix && ir < iy) {
      std::cerr << "INTERNAL ERROR in " << (is_or ? "Bdd_or" : "Bdd_and")
                << "(): result has an index (" << ir << ") less than the operands (" << ix
                << ") and (" << iy << ")!" << endl;
      Bdd_global_clear_marks();
      long next = Bdd_incremental_id(x, 0);
      next = Bdd_incremental_id(y, next);
      Bdd_incremental_id(result, next);
      Bdd_clear_marks(x);
      Bdd_clear_marks(y);
      Bdd_clear_marks(result);
      std::cerr << endl << endl;
      std::cerr << "x= ";
      if (a == -1) std::cerr << "NOT";
      std::cerr << endl;
      Print_bdd_structure_loc(std::cerr, 5, x);
      std::cerr << "y=";
      if (b == -1) std::cerr << "NOT";
      std::cerr << endl;
      Print_bdd_structure_loc(std::cerr, 5, y);
      std::cerr << "result=";
      if (link == -1) std::cerr << "NOT";
      std::cerr << endl;
      Print_bdd_structure_loc(std::cerr, 5, result);
      fatal_exit(1);
    }
  }
  if (memo) computed_->insert(op, a, x, b, y, result, link);
  return result;
}

bdd_node* bddpp_manager::Bdd_and(int link_x, bdd_node* x, int link_y, bdd_node* y, int& link) {
  if (x == nullptr || y == nullptr) {
    std::cerr << "ERROR: call bddpp_manager::Bdd_and() with null reference" << endl;
    std::cerr << "Bdd_and(" << addr(x) << "," << addr(y) << ")" << endl;
    fatal_exit(1);
  }
  return Bdd_apply(false, link_x, x, link_y, y, link);
}

bdd_node* bddpp_manager::Bdd_or(int link_x, bdd_node* x, int link_y, bdd_node* y, int& link) {
  if (x == nullptr || y == nullptr) {
    std::cerr << "ERROR: call bddpp_manager::Bdd_or() with null reference" << endl;
    fatal_exit(1);
  }
  return Bdd_apply(true, link_x, x, link_y, y, link);
}

bdd bddpp_manager::Bdd_and(const bdd& f, const bdd& g) {
  int link = 1;
  bdd_node* n = Bdd_and(f.link_type, f.node, g.link_type, g.node, link);
  return bdd(this, link, n);
}

bdd bddpp_manager::Bdd_or(const bdd& f, const bdd& g) {
  int link = 1;
  bdd_node* n = Bdd_or(f.link_type, f.node, g.link_type, g.node, link);
  return bdd(this, link, n);
}

bdd bddpp_manager::Bdd_not(const bdd& f) { return bdd(this, -f.link_type, f.node); }

bdd bddpp_manager::Bdd_xor(const bdd& f, const bdd& g) {
  const bdd left = Bdd_and(f, Bdd_not(g));
  const bdd right = Bdd_and(Bdd_not(f), g);
  return Bdd_or(left, right);
}

bdd bddpp_manager::Bdd_xnor(const bdd& f, const bdd& g) { return Bdd_not(Bdd_xor(f, g)); }

int bddpp_manager::Bdd_equiv(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_xnor(f, g));
}

bdd bddpp_manager::Bdd_then(const bdd& f) {
  if (f.node == nullptr || f.node->then_node == nullptr) return f;
  return bdd(this, f.link_type, f.node->then_node);
}

bdd bddpp_manager::Bdd_else(const bdd& f) {
  if (f.node == nullptr || f.node->else_node == nullptr) return f;
  return bdd(this, f.link_type * f.node->else_link_type, f.node->else_node);
}

long bddpp_manager::Bdd_if_id(const bdd& f) {
  if (f.manager != this || f.node == nullptr) {
    std::cerr << "Error in bddpp_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!"
              << endl;
    return -3;
  }
  return f.node->var_id;
}

long bddpp_manager::Bdd_if_index(const bdd& f) {
  if (f.manager != this || f.node == nullptr) {
    std::cerr << "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!"
              << endl;
    return -3;
  }
  return bdd_node_index(f.node);
}

long bddpp_manager::Index_var_by_bdd(const bdd& f) { return Bdd_if_index(f); }

int bddpp_manager::Bdd_node_depends_on(bdd_node* f, bdd_node* v) {
  if (f == nullptr || v == nullptr || f->manager != this || v->manager != this) {
    std::cerr << "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
                 "initialized!"
              << endl;
    return 0;
  }
  if (v->var_id == f->var_id) return 1;
  if (f == node_one) return 0;
  return f->support.contains(v->var_id) ? 1 : 0;
}

int bddpp_manager::Bdd_depends_on(const bdd& f, const bdd& v) {
  return Bdd_node_depends_on(f.node, v.node);
}

int bddpp_manager::Bdd_is_var(const bdd& f) {
  const bdd_node* n = f.node;
  return n != nullptr && n != node_one && n->then_node == node_one && n->else_node == node_one &&
                 n->else_link_type == -1 && f.link_type == 1
             ? 1
             : 0;
}

int bddpp_manager::Bdd_is_negvar(const bdd& f) {
  const bdd_node* n = f.node;
  return n != nullptr && n != node_one && n->then_node == node_one && n->else_node == node_one &&
                 n->else_link_type == -1 && f.link_type == -1
             ? 1
             : 0;
}

int bddpp_manager::Bdd_is_one_tautologic(const bdd& f) {
  return f.link_type == 1 && f.node == node_one ? 1 : 0;
}

int bddpp_manager::Bdd_is_zero_tautologic(const bdd& f) {
  return f.link_type == -1 && f.node == node_one ? 1 : 0;
}

int bddpp_manager::Bdd_is_tautology(const bdd& f, int value) {
  return value != 0 ? Bdd_is_one_tautologic(f) : Bdd_is_zero_tautologic(f);
}
