// Text renderings: products and sums of products with caller-chosen
// operators, the indented if/else tree, and the marking and numbering walks.
#include <iostream>
#include <vector>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"

using std::endl;

namespace {
// Names are indexed by id; an id outside 0..variables_number-1 prints as ?.
std::string name_of_id(const bddpp_manager* m, long id) {
  if (id < 0 || id >= m->variables_number) return "?";
  return std::string(m->var_names[static_cast<std::size_t>(id)]);
}
}  // namespace

// Renders a cube as its literals in index order, and a negated literal as not_op prefix name
// suffix not_end. Example: literals {1,0,2} with and_op "&", not_op "!" and empty not_end give
// a&!b for variables named a and b. The constants print as 0 and 1 before any literal walk.
std::string bddpp_manager::Print_product_to_String_pref_suff(const char* and_op, const char* not_op,
                                                             const char* not_end, const bdd& c,
                                                             const char* prefix, const char* suffix) {
  if (Bdd_is_zero_tautologic(c)) return "0";
  if (Bdd_is_one_tautologic(c)) return "1";
  std::vector<int> values(static_cast<std::size_t>(variables_number), 2);
  Bdd_to_literals(c, values.data());
  std::string text;
  bool first = true;
  for (long i = 0; i < variables_number; ++i) {
    const int v = values[static_cast<std::size_t>(i)];
    if (v == 2) continue;
    if (!first) text += and_op;
    first = false;
    if (v == 0) text += not_op;
    text += prefix;
    // The literal array is by index and the names are by id, so the index goes through
    // id_of_index.
    text += var_names[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(i)])];
    text += suffix;
    if (v == 0) text += not_end;
  }
  return text;
}

// mode 0 asks Bdd_sop for the disjoint cover of satisfying cubes, and any other mode for the prime
// irredundant one. An empty cover, meaning false, prints as 0.
std::string bddpp_manager::Print_sop_to_String_pref_suff(const char* or_op, const char* and_op,
                                                         const char* not_op, const char* not_end,
                                                         const bdd& f, const char* prefix, const char* suffix,
                                                         int mode) {
  std::list<bdd> cover;
  Bdd_sop(f, cover, mode);
  if (cover.empty()) return "0";
  std::string text;
  bool first = true;
  for (const bdd& c : cover) {
    if (!first) text += or_op;
    first = false;
    text += Print_product_to_String_pref_suff(and_op, not_op, not_end, c, prefix, suffix);
  }
  return text;
}

void bddpp_manager::Print_sop(const char* or_op, const char* and_op, const char* not_op, const char* not_end,
                              std::ostream& out, const bdd& f, int mode) {
  out << Print_sop_to_String_pref_suff(or_op, and_op, not_op, not_end, f, "", "", mode);
}

void bddpp_manager::Chars(char ch, int count, std::ostream& out) {
  for (int i = 0; i < count; ++i) out << ch;
}

namespace {

// Clears the marks of n and of the nodes below it, over the memo Memo (with
// the manager's, each node is walked once per call). The walk stops at the
// constant, at nodes without manager and at variables out of range.
template <class Memo>
class clear_marks_walk {
 public:
  clear_marks_walk(const bddpp_manager& m, Memo& memo) : m_(m), memo_(memo) {}

  // The mark is reset before the visited test, so a node reached along a second path is still
  // cleared. Constants (negative id) and nodes without a manager are cleared but not descended.
  void operator()(bdd_node* n) {
    if (n == nullptr) return;
    n->mark = 0;
    if (n->var_id < 0 || n->manager == nullptr) return;
    bdd_node_memo::value seen;
    if (memo_.find(n, seen)) return;
    // Recorded before recursing, so a shared subgraph is walked once per call.
    memo_.put(n, {nullptr, 1});
    const long i = bdd_node_index(n);
    if (i >= 0 && i < m_.variables_number) {
      (*this)(n->then_node);
      (*this)(n->else_node);
    }
  }

 private:
  const bddpp_manager& m_;
  Memo& memo_;
};

}  // namespace

void bddpp_manager::Bdd_clear_marks(bdd_node* n) {
  with_memo([&](auto& memo) { clear_marks_walk(*this, memo)(n); });
}

// Clears every node the unique table holds, plus node_one, without following any edge; it does
// nothing before the table exists.
void bddpp_manager::Bdd_global_clear_marks() {
  if (nodes_map == nullptr) return;
  node_one->mark = 0;
  nodes_map->for_each([](bdd_node* n) { n->mark = 0; });
}

// Numbers nodes in preorder, then branch before else, and returns the next free number. Marks must
// be clear beforehand, and a marked node keeps its number. Example: on a variable node, that node
// gets 0 and the constant gets 1; the else visit finds the constant marked, and 2 is returned.
long bddpp_manager::Bdd_incremental_id(bdd_node* n, long next) {
  if (n == nullptr) {
    std::cerr << "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!" << endl;
    return next;
  }
  if (n->mark != 0) return next;
  n->mark = 1;
  n->incremental_id = static_cast<int32_t>(next);
  if (n == node_one) return next + 1;
  return Bdd_incremental_id(n->else_node, Bdd_incremental_id(n->then_node, next + 1));
}

std::ostream& bddpp_manager::Print_bdd_structure(std::ostream& out, const bdd& f) {
  bdd_node* n = f.node;
  // Clear, number, clear again: the printer reuses the marks to spot nodes it has already shown.
  Bdd_clear_marks(n);
  Bdd_incremental_id(n, 0);
  Bdd_clear_marks(n);
  if (f.link_type == 1) {
    Print_bdd_structure_loc(out, 0, n);
  } else {
    out << "not(" << endl;
    Print_bdd_structure_loc(out, 5, n);
    out << "   )" << endl;
  }
  return out;
}

std::ostream& bddpp_manager::Print_bdd_structure_loc(std::ostream& out, int indent, bdd_node* n) {
  if (n == nullptr) return out;
  auto tag = [&]() { out << " (node: " << n->incremental_id << ",index: " << bdd_node_index(n) << ")"; };
  // Only if/else nodes get marked, so a shared inner node prints once and afterwards as a back
  // reference. The constant and variable leaves print in full every time.
  if (n->mark != 0) {
    Chars(' ', indent, out);
    out << "already found node: " << n->incremental_id << endl;
  } else if (n == node_one) {
    Chars(' ', indent, out);
    out << "1";
    tag();
    out << endl;
  } else if (n->then_node == node_one && n->else_node == node_one && n->else_link_type == -1) {
    Chars(' ', indent, out);
    out << name_of_id(this, n->var_id);
    tag();
    out << endl;
  } else {
    n->mark = 1;
    const std::string name = name_of_id(this, n->var_id);
    Chars(' ', indent, out);
    out << "if " << name;
    tag();
    out << endl;
    Print_bdd_structure_loc(out, indent + 2, n->then_node);
    Chars(' ', indent, out);
    out << "else (not " << name << ")" << endl;
    // A complemented else edge is shown by wrapping its subtree in not( ), six columns deeper.
    if (n->else_link_type == 1) {
      Print_bdd_structure_loc(out, indent + 2, n->else_node);
    } else {
      Chars(' ', indent + 2, out);
      out << "not(" << endl;
      Print_bdd_structure_loc(out, indent + 6, n->else_node);
      Chars(' ', indent + 2, out);
      out << "   )" << endl;
    }
  }
  return out;
}
