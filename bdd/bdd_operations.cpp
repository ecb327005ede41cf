// Boolean operations: the node request, AND/OR by Shannon expansion, the
// derived operations, accessors, dependence and constant tests.
#include <iostream>
#include <utility>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"
#include "util/fatal.h"

using std::endl;

namespace {
// A node printed by its address.
const void* node_address(const void* p) { return p; }
bool is_variable_node(const bdd_node* n) {
  return n->then_node != nullptr && n->then_node == n->else_node && n->then_node->then_node == nullptr;
}
}  // namespace

// Returns the node for (index ? then_link*then : else_link*else) and folds the then edge's
// complement into link, so every stored node keeps a regular then edge and stores only e =
// then_link*else_link. Example: then_link -1, else_link 1 and link 1 give a node whose else link
// is -1 and an outgoing link of -1, since x ? not T : E equals not(x ? T : not E). The caller sets
// link before the call; this only multiplies it.
bdd_node* bddpp_manager::Find_or_create_bdd_node(long index, int then_link, int else_link, bdd_node* then,
                                                 bdd_node* else_, int& link) {
  const int e = then_link * else_link;
  link = link * then_link;
  // Index -1 asks for the constant: node_one comes back with link already multiplied.
  if (index == -1) return node_one;
  // Refused: no such variable, or no child to point at.
  if (index < -1 || index >= variables_number) return nullptr;
  // Both children are the constant: equal edges (e is 1) give the constant itself, and opposite
  // edges give the variable's own node from var_nodes, looked up by id; no node is created.
  if (then == node_one && else_ == node_one) {
    if (e == 1) return node_one;
    return var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])];
  }
  if (then == nullptr || else_ == nullptr) return nullptr;
  // Order check: the new index must be strictly smaller than each child's index. A negative child
  // index passes, so constant children are never refused; a violation is reported and refused with
  // null, not fatal.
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
  // Hash-consing: a node with the same variable id, else link and children comes back as it is.
  // This is what lets the apply walk's x == y test and the address-keyed tables treat one address
  // as one function.
  if (bdd_node* found = nodes_map->find(var, e, then, else_)) return found;
  // A child from another manager marks the manager irregular; Bdd_eval_for_literal then walks both
  // branches instead of settling on an unknown then branch.
  if (then->manager != this || else_->manager != this) irregular_ = true;
  creating_ = true;
  // Placement-new into the next arena slot. Nodes are never freed one at a time, which the arena's
  // trivially-destructible assertion relies on, and each node takes the next global id.
  bdd_node* n = new (arena_->alloc()) bdd_node(this, next_global_id, var, e, then, else_);
  creating_ = false;
  ++next_global_id;
  return n;
}

namespace {

// The fatal errors of AND and OR, with the engine's fixed texts.
[[noreturn]] void null_operand(bool is_or, const bdd_node* x, const bdd_node* y) {
  std::cerr << "ERROR: call bddpp_manager::" << (is_or ? "Bdd_or" : "Bdd_and") << "() with null reference"
            << endl;
  // Only AND prints the two operand addresses; OR reports just the call.
  if (!is_or) std::cerr << "Bdd_and(" << node_address(x) << "," << node_address(y) << ")" << endl;
  fatal_exit(1);
}

// A result whose top variable lies above both operands' (only hand-made
// nodes can cause it): the three diagrams, numbered together, then the exit.
[[noreturn]] void result_above_operands(bddpp_manager& m, bool is_or, int a, bdd_node* x, int b, bdd_node* y,
                                        int link, bdd_node* result) {
  std::cerr << "INTERNAL ERROR in " << (is_or ? "Bdd_or" : "Bdd_and") << "(): result has an index ("
            << bdd_node_index(result) << ") less than the operands (" << bdd_node_index(x) << ") and ("
            << bdd_node_index(y) << ")!" << endl;
  // Numbers the three diagrams in one sequence, so a shared node keeps one number, after a global
  // clear. The marks are then cleared again so the printer can use them to spot nodes it has
  // already shown.
  m.Bdd_global_clear_marks();
  long next = m.Bdd_incremental_id(x, 0);
  next = m.Bdd_incremental_id(y, next);
  m.Bdd_incremental_id(result, next);
  m.Bdd_clear_marks(x);
  m.Bdd_clear_marks(y);
  m.Bdd_clear_marks(result);
  std::cerr << endl << endl;
  const std::pair<const char*, int> heads[] = {{"x= ", a}, {"y=", b}, {"result=", link}};
  bdd_node* const nodes[] = {x, y, result};
  for (int k = 0; k < 3; ++k) {
    // A head followed by NOT means that diagram's outer link is -1.
    std::cerr << heads[k].first << (heads[k].second == -1 ? "NOT" : "") << endl;
    m.Print_bdd_structure_loc(std::cerr, 5, nodes[k]);
  }
  fatal_exit(1);
}

// AND (is_or false) and OR by Shannon expansion, over the computed table
// Cache (the manager's, or bdd_no_computed). The two operations differ only
// in the constant that absorbs: false for AND, true for OR.
template <bool is_or, class Cache>
class apply_walk {
 public:
  apply_walk(bddpp_manager& m, Cache& cache) : m_(m), cache_(cache) {}

  // Returns the node of (a*x op b*y) and sets link to its outer complement, 1 or -1. A null result
  // from a refused node request propagates up unchanged.
  bdd_node* operator()(int a, bdd_node* x, int b, bdd_node* y, int& link) {
    if (x == nullptr || y == nullptr) null_operand(is_or, x, y);
    // Terminal cases.
    constexpr int absorbing = is_or ? 1 : -1;
    bdd_node* const one = m_.node_one;
    // For AND (absorbing -1), a constant x under link -1 is false and gives false, and a true x
    // gives y with its own link. For OR (absorbing 1), true absorbs and false passes y. Example:
    // AND with a = -1 on the constant gives node one, link -1, that is, false.
    if (x == one) {
      link = a == absorbing ? absorbing : b;
      return a == absorbing ? one : y;
    }
    if (y == one) {
      link = b == absorbing ? absorbing : a;
      return b == absorbing ? one : x;
    }
    // Same node: equal links give the operand itself (f op f = f), and opposite links give the
    // absorbing constant (f AND not f is false, f OR not f is true).
    if (x == y) {
      link = a == b ? a : absorbing;
      return a == b ? x : one;
    }
    // Cache look-up (the table orders the operands of its key). Two
    // variable nodes (the gates of most circuits) give a result in one step:
    // remembering it would cost more than computing it again.
    constexpr auto op = is_or ? bdd_computed_table::op_or : bdd_computed_table::op_and;
    const bool cached = !(is_variable_node(x) && is_variable_node(y));
    if (cached) {
      if (bdd_node* hit = cache_.find(op, a, x, b, y, link)) return hit;
    }
    // Operands in a fixed order: f carries the top variable, g does too
    // when both start with it.
    const long ix = bdd_node_index(x);
    const long iy = bdd_node_index(y);
    // The smaller index is nearer the root. f is the operand whose top variable is split on; g is
    // split too only when it tests the same variable, and is otherwise passed whole to both
    // branches.
    const bool y_first = iy < ix;
    const int lf = y_first ? b : a, lg = y_first ? a : b;
    bdd_node* const f = y_first ? y : x;
    bdd_node* const g = y_first ? x : y;
    const long top = y_first ? iy : ix;
    const bool split_g = ix == iy;
    // Cofactors and recursion, then branch first.
    int tl = 1, el = 1;
    // Then edges carry no complement of their own, so the then cofactor keeps the operand's link,
    // while the else cofactor multiplies in the node's else link.
    bdd_node* const tn = (*this)(lf, f->then_node, lg, split_g ? g->then_node : g, tl);
    bdd_node* const en = (*this)(lf * f->else_link_type, f->else_node, split_g ? lg * g->else_link_type : lg,
                                 split_g ? g->else_node : g, el);
    // Node request through the unique table, unless both branches agree.
    bdd_node* result;
    if (tn == en && tl == el) {
      link = tl;
      result = tn;
    } else {
      // link restarts at 1 because Find_or_create_bdd_node multiplies it by the then cofactor's
      // link.
      link = 1;
      result =
          (tn != nullptr && en != nullptr) ? m_.Find_or_create_bdd_node(top, tl, el, tn, en, link) : nullptr;
    }
    if (result == nullptr) return nullptr;
    // A result may not sit above both operands' top variables; if it does, the walk ends with a
    // fatal dump.
    if (result != one) {
      const long ir = bdd_node_index(result);
      if (ir < ix && ir < iy) result_above_operands(m_, is_or, a, x, b, y, link, result);
    }
    // Cache insert.
    if (cached) cache_.insert(op, a, x, b, y, result, link);
    return result;
  }

 private:
  bddpp_manager& m_;
  Cache& cache_;
};

template <bool is_or, class Cache>
bdd_node* apply(bddpp_manager& m, Cache& cache, int a, bdd_node* x, int b, bdd_node* y, int& link) {
  return apply_walk<is_or, Cache>(m, cache)(a, x, b, y, link);
}

}  // namespace

// Chooses the walk by operation and by cache. With memoisation off, a local bdd_no_computed is
// passed as the cache, so the same walk runs without the manager's computed table; otherwise
// computed_ carries results across calls.
bdd_node* bddpp_manager::Bdd_apply(bool is_or, int a, bdd_node* x, int b, bdd_node* y, int& link) {
  if (!memoisation) {
    bdd_no_computed none;
    return is_or ? apply<true>(*this, none, a, x, b, y, link) : apply<false>(*this, none, a, x, b, y, link);
  }
  return is_or ? apply<true>(*this, *computed_, a, x, b, y, link)
               : apply<false>(*this, *computed_, a, x, b, y, link);
}

bdd_node* bddpp_manager::Bdd_and(int link_x, bdd_node* x, int link_y, bdd_node* y, int& link) {
  return Bdd_apply(false, link_x, x, link_y, y, link);
}

bdd_node* bddpp_manager::Bdd_or(int link_x, bdd_node* x, int link_y, bdd_node* y, int& link) {
  return Bdd_apply(true, link_x, x, link_y, y, link);
}

// Wraps the node result and its outer link into a bdd of this manager; link starts at 1 and the
// walk overwrites it.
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

// Complementing costs nothing: it is the same node with the outer link flipped.
bdd bddpp_manager::Bdd_not(const bdd& f) { return bdd(this, -f.link_type, f.node); }

// XOR as (f AND not g) OR (not f AND g): three apply walks, with no operation of its own.
bdd bddpp_manager::Bdd_xor(const bdd& f, const bdd& g) {
  const bdd left = Bdd_and(f, Bdd_not(g));
  const bdd right = Bdd_and(Bdd_not(f), g);
  return Bdd_or(left, right);
}

bdd bddpp_manager::Bdd_xnor(const bdd& f, const bdd& g) { return Bdd_not(Bdd_xor(f, g)); }

// Gives 1 only when the XNOR collapses to the constant one under a regular link.
int bddpp_manager::Bdd_equiv(const bdd& f, const bdd& g) { return Bdd_is_one_tautologic(Bdd_xnor(f, g)); }

// The then edge carries no complement, so the outer link passes unchanged; for the constant or a
// null node, f comes back as it is.
bdd bddpp_manager::Bdd_then(const bdd& f) {
  if (f.node == nullptr || f.node->then_node == nullptr) return f;
  return bdd(this, f.link_type, f.node->then_node);
}

// The else cofactor multiplies the outer link by the node's else link, so a complemented else edge
// under a complemented root becomes regular.
bdd bddpp_manager::Bdd_else(const bdd& f) {
  if (f.node == nullptr || f.node->else_node == nullptr) return f;
  return bdd(this, f.link_type * f.node->else_link_type, f.node->else_node);
}

long bddpp_manager::Bdd_if_id(const bdd& f) {
  if (f.manager != this || f.node == nullptr) {
    std::cerr << "Error in bddpp_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!" << endl;
    // -3 marks a foreign or empty bdd and is kept apart from the -1 index of the constant.
    return -3;
  }
  return f.node->var_id;
}

long bddpp_manager::Bdd_if_index(const bdd& f) {
  if (f.manager != this || f.node == nullptr) {
    std::cerr << "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!" << endl;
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
  // Top variable ids are compared first; after that, f's support set decides whether it holds v's
  // top variable id. Only v's top variable is looked at.
  if (v->var_id == f->var_id) return 1;
  if (f == node_one) return 0;
  return f->support.contains(v->var_id) ? 1 : 0;
}

int bddpp_manager::Bdd_depends_on(const bdd& f, const bdd& v) { return Bdd_node_depends_on(f.node, v.node); }

// A variable is the node (1 : not 1), with else link -1, reached through a regular outer link;
// Bdd_is_negvar is the same node under a complemented link.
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

// The constant node is true under a regular link and false under a complemented one
// (Bdd_is_zero_tautologic).
int bddpp_manager::Bdd_is_one_tautologic(const bdd& f) {
  return f.link_type == 1 && f.node == node_one ? 1 : 0;
}

int bddpp_manager::Bdd_is_zero_tautologic(const bdd& f) {
  return f.link_type == -1 && f.node == node_one ? 1 : 0;
}

int bddpp_manager::Bdd_is_tautology(const bdd& f, int value) {
  return value != 0 ? Bdd_is_one_tautologic(f) : Bdd_is_zero_tautologic(f);
}
