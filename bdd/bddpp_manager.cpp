// The manager: variables, the constant node, node construction and the
// lookups between names, ids, indexes and handles; the handle itself.
#include <algorithm>
#include <iostream>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"
#include "util/fatal.h"

using std::endl;

// Creates and looks up the manager's variables and builds its nodes, and defines handle equality
// and printing. The constructor puts the constant node, global id 1 and var_id -1, in the arena.
// new_var returns the existing node for a known name; otherwise it builds a node whose then edge
// is the constant and whose else edge is its complement, and appends to the four per-variable
// arrays. The bdd_node constructor joins the children's supports, packs the signature and enters
// the unique table through Map_integrate. Map_integrate sets irregular_ unless new_var has raised
// creating_ around that construction.
std::string Bdd_version() { return "4.6"; }

// ---- support sets ----

std::size_t bdd_support::count(long id) const {
  const bdd_support_cell* c = head_;
  while (c != nullptr && c->id < id) c = c->next;
  return c != nullptr && c->id == id ? 1 : 0;
}

namespace {
// Sets of nodes built without a manager; kept for the life of the process.
bdd_support_pool& orphan_pool() {
  // Allocated on first use and never deleted, so its cells stay valid for as long as the process
  // runs.
  static bdd_support_pool* pool = new bdd_support_pool();
  return *pool;
}
}  // namespace

// ---- nodes ----

int64_t bdd_node_signature(long var, int else_link, bdd_node* then, bdd_node* else_) {
  // The constant (-1) and -3 are returned as they are, without packing any fields.
  if (var == -1 || var == -3) return static_cast<int64_t>(var);
  const int64_t tg = then != nullptr ? static_cast<int64_t>(then->global_id) : 0;
  const int64_t eg = else_ != nullptr ? static_cast<int64_t>(else_->global_id) : 0;
  // Maps link 1 to bit 1 and link -1 to bit 0. For example, var 2 over then gid 1 and else gid 1
  // with link -1 gives (2<<41)|(1<<21)|(1<<1)|0.
  const uint64_t b = static_cast<uint64_t>(((else_link + 1) >> 1) & 1);
  const uint64_t key = (static_cast<uint64_t>(var) << 41) | (static_cast<uint64_t>(tg) << 21) |
                       (static_cast<uint64_t>(eg) << 1) | b;
  return static_cast<int64_t>(key);
}

bdd_node::bdd_node(bddpp_manager* m, long gid, long var, int else_link, bdd_node* then, bdd_node* else_)
    : manager(m),
      signature(-1),
      var_id(var),
      support(),
      incremental_id(0),
      global_id(static_cast<int32_t>(gid)),
      mark(0),
      else_link_type(else_link),
      then_node(then),
      else_node(else_) {
  // Negative var_ids, the constant among them, keep an empty support and signature -1 and never
  // enter the unique table.
  if (var < 0) return;
  bdd_support_pool& pool = m != nullptr ? *m->supports_ : orphan_pool();
  support = bdd_support(pool.join(var, then != nullptr ? then->support.head() : nullptr,
                                  else_ != nullptr ? else_->support.head() : nullptr));
  signature = bdd_node_signature(var, else_link, then, else_);
  // A node built without a manager gets its support from the orphan pool and stays out of every
  // table.
  if (m != nullptr) m->Map_integrate(this);
}

// ---- handles ----

bool operator==(const bdd& f, const bdd& g) {
  // The three fields are compared as they are; no function is evaluated.
  return f.manager == g.manager && f.link_type == g.link_type && f.node == g.node;
}

bool operator!=(const bdd& f, const bdd& g) { return !(f == g); }

std::ostream& operator<<(std::ostream& out, const bdd& f) {
  out << "adr manager= " << static_cast<const void*>(f.manager) << ", link type =" << f.link_type
      << ", adr node= " << static_cast<const void*>(f.node) << ", ";
  if (f.node != nullptr) out << "node signature: " << f.node->signature;
  return out;
}

// ---- manager ----

bddpp_manager::bddpp_manager()
    : variables_number(0),
      arrays_size(16),
      next_global_id(2),
      var_names(),
      var_nodes(),
      index_of_id(),
      id_of_index(),
      nodes_map(new bdd_unique_table()),
      node_one(nullptr),
      arena_(std::make_unique<bdd_node_arena>()),
      supports_(std::make_unique<bdd_support_pool>()),
      computed_(std::make_unique<bdd_computed_table>()),
      memo_(std::make_unique<bdd_node_memo>()) {
  // The constant takes global id 1, so next_global_id starts at 2.
  node_one = new (arena_->alloc()) bdd_node(this, 1, -1, 1, nullptr, nullptr);
}

// The node memory is freed by the arena's destructor; nodes_map is the only table held by a raw
// pointer.
bddpp_manager::~bddpp_manager() { delete nodes_map; }

// The four per-variable arrays hold exactly the variables made so far
// (entries beyond hold nothing, so none are kept): arrays_size, the capacity
// the node model counts with, doubles as it always did, while the vectors
// grow by themselves or to the capacity reserve_variables gave them.
bdd_node* bddpp_manager::New_node_var_last(const std::string& name) { return new_var(name, false); }

bdd bddpp_manager::New_var_last_borrowed(std::string_view name) { return bdd(this, 1, new_var(name, true)); }

bdd_node* bddpp_manager::new_var(std::string_view name, bool borrowed) {
  // arrays_size doubles whenever the count has reached it, before the name is looked up.
  if (variables_number >= arrays_size) arrays_size *= 2;
  const long found = Id_by_name(name);
  // A known name returns its node, and the borrowed flag has no effect then.
  if (found >= 0) return var_nodes[static_cast<std::size_t>(found)];
  const long n = variables_number;
  // A borrowed name keeps the caller's view; any other name is copied into names_ first.
  var_names.push_back(borrowed ? name : names_.keep(name));
  names_map.insert(name, n);
  // While creating_ is set, Map_integrate leaves irregular_ unchanged for this node.
  creating_ = true;
  // Then edge normal to the constant, else edge complemented (-1): the node is true exactly when
  // the variable is.
  bdd_node* node = new (arena_->alloc()) bdd_node(this, next_global_id, n, -1, node_one, node_one);
  creating_ = false;
  next_global_id += 1;
  var_nodes.push_back(node);
  // A new variable goes last in the order, so its index equals its id.
  index_of_id.push_back(n);
  id_of_index.push_back(n);
  variables_number = n + 1;
  return node;
}

void bddpp_manager::reserve_variables(long count) {
  // Reserving never shrinks anything, and a count at or below the current number does nothing.
  if (count <= variables_number) return;
  const auto capacity = static_cast<std::size_t>(count);
  var_names.reserve(capacity);
  var_nodes.reserve(capacity);
  index_of_id.reserve(capacity);
  id_of_index.reserve(capacity);
  nodes_map->reserve(static_cast<std::size_t>(count) + 1);
}

bdd bddpp_manager::New_var_last(const std::string& name) { return bdd(this, 1, New_node_var_last(name)); }

bdd bddpp_manager::Bdd_one() { return bdd(this, 1, node_one); }

bdd bddpp_manager::Bdd_zero() { return bdd(this, -1, node_one); }

long bddpp_manager::Id_by_name(std::string_view name) const {
  return names_map.find(name, [this](long id) { return var_names[static_cast<std::size_t>(id)]; });
}

bdd bddpp_manager::Bdd_var_by_name(const std::string& name) {
  const long found = Id_by_name(name);
  // An unknown name gives false without any message.
  if (found < 0) return Bdd_zero();
  return Bdd_var_by_id(found);
}

bdd bddpp_manager::Bdd_var_by_id(long id) {
  if (id >= 0 && id < variables_number) return bdd(this, 1, var_nodes[static_cast<std::size_t>(id)]);
  std::cerr << "calling bddpp_manager::Bdd_var_by_id() with id= " << id << " :out of range!" << endl;
  return Bdd_zero();
}

bdd bddpp_manager::Bdd_var_by_index(long index) {
  if (index >= 0 && index < variables_number) {
    // An index is turned into an id through id_of_index before var_nodes is read.
    const long id = id_of_index[static_cast<std::size_t>(index)];
    return bdd(this, 1, var_nodes[static_cast<std::size_t>(id)]);
  }
  if (index == -1) return Bdd_one();
  std::cerr << "calling bddpp_manager::Bdd_var_by_index() with index= " << index << " :out of range!" << endl;
  // Indexes below -1 or past the last variable give the empty handle, not false.
  return bdd();
}

long bddpp_manager::Index_var_by_name(const std::string& name) {
  const long id = Id_by_name(name);
  if (id < 0) return -1;
  return index_of_id[static_cast<std::size_t>(id)];
}

std::string bddpp_manager::Name_var_by_index(long index) {
  if (index < 0 || index >= variables_number) return "?";
  return std::string(var_names[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])]);
}

std::string bddpp_manager::Name_var_by_bdd(const bdd& f) {
  const long id = Bdd_if_id(f);
  if (id >= 0 && id < variables_number) return std::string(var_names[static_cast<std::size_t>(id)]);
  // Only the constant node reaches this test; its link chooses "1" or "0".
  if (f.node == node_one) return f.link_type == 1 ? "1" : "0";
  std::cerr << "error in bddpp_manager::Name_var_by_bdd()" << endl;
  std::cerr << "bdd defined by: " << f << ", is not correct ..." << endl;
  std::cerr << "(typebdd = " << (f.node != nullptr ? f.node->var_id : -3L) << ")" << endl;
  // fatal_exit ends the process here, so the function returns nothing on this path.
  fatal_exit(1);
}

void bddpp_manager::Map_integrate(bdd_node* n) {
  // A node entered by any path other than new_var marks the manager as irregular from then on.
  if (!creating_) irregular_ = true;
  nodes_map->integrate(n);
}

std::size_t bddpp_manager::memory_bytes() const {
  const std::size_t names = names_map.bytes() + names_.bytes();
  // Vector capacities, not sizes, are counted, so space reserved by reserve_variables is included.
  return arena_->bytes() + nodes_map->bytes() + supports_->bytes() + computed_->bytes() + memo_->bytes() +
         names + var_names.capacity() * sizeof(std::string_view) +
         var_nodes.capacity() * sizeof(bdd_node*) +  // NOLINT(bugprone-sizeof-expression): pointers
         (index_of_id.capacity() + id_of_index.capacity()) * sizeof(long);
}
