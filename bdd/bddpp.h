// The BDD engine: reduced ordered binary decision diagrams with complement
// edges over named variables. A bddpp_manager owns its variables and every
// node ever built (nodes are never released before the manager dies); a bdd
// is a plain value handle (manager, link type, node) that owns nothing.
// Two handles of one manager denote the same function exactly when they are
// equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/name_index.h"
#include "util/text_arena.h"

class bddpp_manager;
class bdd_node;

// Version text of the engine: "4.6".
std::string Bdd_version();

// One cell of an interned support list: an id and the rest of the set,
// every id of which is larger. Cells are shared between sets.
struct bdd_support_cell {
  int32_t id;
  int32_t size;  // number of ids from this cell on
  const bdd_support_cell* next;
};

// Ordered, immutable set of variable ids, walked in increasing order. The
// manager interns the sets as lists sharing their tails: a node's set is its
// variable in front of its children's union, so most nodes add one cell or
// none.
class bdd_support {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = long;
    using difference_type = std::ptrdiff_t;
    using pointer = const long*;
    using reference = long;
    const_iterator() = default;
    explicit const_iterator(const bdd_support_cell* c) : cell_(c) {}
    long operator*() const { return cell_->id; }
    const_iterator& operator++() {
      cell_ = cell_->next;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      cell_ = cell_->next;
      return old;
    }
    bool operator==(const const_iterator& o) const { return cell_ == o.cell_; }
    bool operator!=(const const_iterator& o) const { return cell_ != o.cell_; }

   private:
    const bdd_support_cell* cell_ = nullptr;
  };

  bdd_support() = default;
  explicit bdd_support(const bdd_support_cell* head) : head_(head) {}
  const_iterator begin() const { return const_iterator(head_); }
  const_iterator end() const { return const_iterator(); }
  std::size_t size() const { return head_ == nullptr ? 0 : static_cast<std::size_t>(head_->size); }
  bool empty() const { return head_ == nullptr; }
  // 1 when id is in the set, else 0.
  std::size_t count(long id) const;
  bool contains(long id) const { return count(id) != 0; }
  const bdd_support_cell* head() const { return head_; }
  std::set<long> to_set() const { return std::set<long>(begin(), end()); }

 private:
  const bdd_support_cell* head_ = nullptr;
};

// A node of the diagram. Link types: 1 normal, -1 complemented; the then
// edge is always normal.
class bdd_node {
 public:
  bddpp_manager* manager;
  int64_t signature;       // unique-table key in the packed form; -1 for the constant
  long var_id;             // -1 for the constant node
  bdd_support support;     // ids of every variable under this node, its own included
  int32_t incremental_id;  // set by the printer's numbering walk
  int32_t global_id;       // creation serial number: 1 for the constant, then 2, 3, ...
  int mark;                // visited flag of the marking walks
  int else_link_type;
  bdd_node* then_node;
  bdd_node* else_node;

  // Stores the fields; a node with a variable gets its support and signature
  // and, when m is given, enters m's unique table.
  bdd_node(bddpp_manager* m, long global_id, long var_id, int else_link_type, bdd_node* then,
           bdd_node* else_);
};

// The packed 64-bit key: var << 41 | then gid << 21 | else gid << 1 | (else
// link normal). Kept for the handle description; past 2^20 nodes two nodes
// can share it, so the unique table itself compares the node's fields.
int64_t bdd_node_signature(long var, int else_link, bdd_node* then, bdd_node* else_);

// Value handle on a function of one manager; default-constructed it is empty.
class bdd {
 public:
  bddpp_manager* manager;
  int link_type;
  bdd_node* node;

  bdd() : manager(nullptr), link_type(0), node(nullptr) {}
  bdd(bddpp_manager* m, int link, bdd_node* n) : manager(m), link_type(link), node(n) {}
};

bool operator==(const bdd& f, const bdd& g);
bool operator!=(const bdd& f, const bdd& g);
// "adr manager= <p>, link type =<l>, adr node= <p>, node signature: <s>"
// (the signature part only for a non-null node); no line end.
std::ostream& operator<<(std::ostream& out, const bdd& f);

// Internal tables of the manager, defined in the engine's sources.
class bdd_unique_table;
class bdd_support_pool;
class bdd_computed_table;
class bdd_node_memo;
class bdd_node_arena;

class bddpp_manager {
 public:
  long variables_number;
  long arrays_size;  // the node model's capacity: 16, doubled as variables come
  long next_global_id;
  // The per-variable arrays, one entry per variable made (by id, or by
  // index for id_of_index); arrays_size does not size them. The names'
  // bytes are kept once, packed, by the manager (names_).
  std::vector<std::string_view> var_names;
  std::vector<bdd_node*> var_nodes;
  std::vector<long> index_of_id;
  std::vector<long> id_of_index;
  bdd_unique_table* nodes_map;  // unique table keyed by the node's fields
  name_index names_map;         // variable name to id (names kept in var_names)
  bdd_node* node_one;

  bddpp_manager();
  ~bddpp_manager();
  bddpp_manager(const bddpp_manager&) = delete;
  bddpp_manager& operator=(const bddpp_manager&) = delete;

  // ---- Variables, constants and lookups ----
  // The variable of that name, created at the end of the order if new.
  bdd New_var_last(const std::string& name);
  bdd_node* New_node_var_last(const std::string& name);
  // The same, but a new variable's name is a view of the caller's bytes
  // instead of a copy: they must stay in place, unchanged, as long as the
  // manager lives (the declarations, which own the manager, name the
  // circuit's signals this way).
  bdd New_var_last_borrowed(std::string_view name);
  bdd Bdd_one();
  bdd Bdd_zero();
  // The variable, or false (silently) when no variable has that name.
  bdd Bdd_var_by_name(const std::string& name);
  // The variable with that id; message and false when out of range.
  bdd Bdd_var_by_id(long id);
  // The variable at that index; true for -1; message and an empty handle
  // for any other index out of range.
  bdd Bdd_var_by_index(long index);
  // The index of the named variable, or -1.
  long Index_var_by_name(const std::string& name);
  // The name of the variable at that index; "?" outside 0 .. variables_number-1.
  std::string Name_var_by_index(long index);
  // Name of the top variable of f, "1" / "0" for the constants; fatal otherwise.
  std::string Name_var_by_bdd(const bdd& f);
  // Enters n in the unique table, replacing a node with the same key.
  void Map_integrate(bdd_node* n);

  // ---- Boolean operations ----
  // Node for "if var(index) then then^then_link else else^else_link";
  // multiplies link by then_link. Null when refused (bad order, index < -1).
  bdd_node* Find_or_create_bdd_node(long index, int then_link, int else_link, bdd_node* then, bdd_node* else_,
                                    int& link);
  bdd_node* Bdd_and(int link_x, bdd_node* x, int link_y, bdd_node* y, int& link);
  bdd_node* Bdd_or(int link_x, bdd_node* x, int link_y, bdd_node* y, int& link);
  bdd Bdd_and(const bdd& f, const bdd& g);
  bdd Bdd_or(const bdd& f, const bdd& g);
  bdd Bdd_not(const bdd& f);
  bdd Bdd_xor(const bdd& f, const bdd& g);
  bdd Bdd_xnor(const bdd& f, const bdd& g);
  int Bdd_equiv(const bdd& f, const bdd& g);
  // Branches of f's root; a constant is its own then and else branch.
  bdd Bdd_then(const bdd& f);
  bdd Bdd_else(const bdd& f);
  long Bdd_if_index(const bdd& f);
  long Index_var_by_bdd(const bdd& f);
  long Bdd_if_id(const bdd& f);
  int Bdd_depends_on(const bdd& f, const bdd& v);
  int Bdd_node_depends_on(bdd_node* f, bdd_node* v);
  int Bdd_is_var(const bdd& f);
  int Bdd_is_negvar(const bdd& f);
  int Bdd_is_one_tautologic(const bdd& f);
  int Bdd_is_zero_tautologic(const bdd& f);
  int Bdd_is_tautology(const bdd& f, int value);

  // ---- Quantification, reduction and evaluation ----
  // Literal arrays have variables_number entries: 0, 1, or 2 for free.
  void Bdd_to_literals(const bdd& c, int* values);
  void Bdd_node_to_literals(int link, bdd_node* n, int* values);
  bdd Literals_to_bdd(int* values);
  // 0 or 1 when f takes that value for every completion of the free
  // entries, 2 otherwise.
  int Bdd_eval_for_literal(const bdd& f, int* values);
  // Then-first search for a path to true; 1 when found. On false it returns
  // 0 and writes nothing.
  int Bdd_OneSat(bdd_node* n, int link, int* values);
  // A cube that implies f (the first path to true); false for false.
  bdd Bdd_satisfy(const bdd& f);
  int Bdd_is_cube(const bdd& f);
  bdd Bdd_cube_reduce(const bdd& f, const bdd& c);
  bdd_node* Bdd_cube_reduce(int link_f, bdd_node* f, int link_c, bdd_node* c, int& link);
  bdd_node* Bdd_cube_reduce(int link_f, bdd_node* f, int* values, int& link);
  bdd Bdd_exist(const bdd& f, const bdd& v);
  bdd Bdd_reduce(const bdd& f, const bdd& c);
  std::set<long> set_of_id_depend_on(const bdd& f);
  std::set<long> set_of_index_depend_on(const bdd& f);
  // The same indexes, increasing, in a vector.
  std::vector<long> Indexes_depend_on(const bdd& f);
  void Present_variables(const bdd& f, int* values);
  int exists_common_variables(const bdd& f, const bdd& g);

  // ---- Sum-of-products covers ----
  // Mode 1: Bdd_sop_1; mode 0: Bdd_sop_0; any other mode as 1.
  void Bdd_sop(const bdd& f, std::list<bdd>& cover, int mode);
  // Irredundant cover of prime implicants ([f] for a constant).
  void Bdd_sop_1(const bdd& f, std::list<bdd>& cover);
  // Pairwise disjoint cubes ([true] for true, [] for false).
  void Bdd_sop_0(const bdd& f, std::list<bdd>& cover);

  // ---- Textual rendering ----
  std::string Print_sop_to_String_pref_suff(const char* or_op, const char* and_op, const char* not_op,
                                            const char* not_end, const bdd& f, const char* prefix,
                                            const char* suffix, int mode);
  void Print_sop(const char* or_op, const char* and_op, const char* not_op, const char* not_end,
                 std::ostream& out, const bdd& f, int mode);
  std::string Print_product_to_String_pref_suff(const char* and_op, const char* not_op, const char* not_end,
                                                const bdd& c, const char* prefix, const char* suffix);
  std::ostream& Print_bdd_structure(std::ostream& out, const bdd& f);
  std::ostream& Print_bdd_structure_loc(std::ostream& out, int indent, bdd_node* n);
  void Chars(char ch, int count, std::ostream& out);
  void Bdd_clear_marks(bdd_node* n);
  void Bdd_global_clear_marks();
  long Bdd_incremental_id(bdd_node* n, long next);

  // ---- Engine internals (not part of the node model) ----
  // Memoisation of AND/OR, evaluation, restriction and the marking walk.
  // It changes no result, message or node creation order; switched off, the
  // same recursions run with memos that remember nothing.
  void set_memoisation(bool on) { memoisation = on; }
  // Makes room for exactly `count` variables in the per-variable arrays and
  // the unique table at once, so that creating them moves nothing;
  // arrays_size still doubles as before.
  void reserve_variables(long count);
  // Bytes held by the manager's nodes and tables.
  std::size_t memory_bytes() const;

 private:
  friend class bdd_node;
  bdd_node* Bdd_apply(bool is_or, int a, bdd_node* x, int b, bdd_node* y, int& link);
  // Runs walk(memo) with the node memo of the walks (bdd_tables.h).
  template <class Walk>
  auto with_memo(Walk walk);
  long Id_by_name(std::string_view name) const;
  bdd_node* new_var(std::string_view name, bool borrowed);
  bool memoisation = true;
  // Set once a node not made by this manager's own requests enters its
  // table, or a request links a node of another (or no) manager: from then
  // on evaluation may meet nodes it must reject, and walks every branch.
  bool irregular_ = false;
  bool creating_ = false;
  std::unique_ptr<bdd_node_arena> arena_;
  std::unique_ptr<bdd_support_pool> supports_;
  std::unique_ptr<bdd_computed_table> computed_;
  std::unique_ptr<bdd_node_memo> memo_;
  text_arena names_;  // the bytes of var_names
};
