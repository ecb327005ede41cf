// Placeholder bodies while the engine is being written.
#include "bdd/bddpp.h"

#include <algorithm>

// Each of these five classes is defined with no members, so the types are complete in this file.
class bdd_node_arena {};
class bdd_support_pool {};
class bdd_computed_table {};
class bdd_node_memo {};
class bdd_unique_table {};

namespace {
// A single zero that every default-built bdd_support points at through rep_; nothing here writes
// to it.
const int32_t kEmpty[1] = {0};
}

std::string Bdd_version() { return "4.6"; }
bdd_support::bdd_support() : rep_(kEmpty) {}
// std::binary_search needs the support's range sorted ascending, and the result is only ever 0 or
// 1, so a repeated id still counts once: over {2, 5, 9}, count(5) is 1 and count(4) is 0.
std::size_t bdd_support::count(long id) const { return std::binary_search(begin(), end(), id) ? 1 : 0; }
// A new node starts with signature -1, incremental_id 0 and mark 0; the long global id is narrowed
// to int32_t.
bdd_node::bdd_node(bddpp_manager* m, long gid, long var, int el, bdd_node* t, bdd_node* e)
    : manager(m), signature(-1), var_id(var), support(), incremental_id(0),
      global_id(static_cast<int32_t>(gid)), mark(0), else_link_type(el), then_node(t), else_node(e) {}
// Only the variable goes into the signature, so two nodes on the same variable get the same
// signature whatever their branches and link type.
int64_t bdd_node_signature(long var, int, bdd_node*, bdd_node*) { return var; }
// Equality is identity: the same manager, the same link sign and the same node pointer. Two
// equivalent functions held in different nodes compare unequal.
bool operator==(const bdd& f, const bdd& g) { return f.manager == g.manager && f.link_type == g.link_type && f.node == g.node; }
bool operator!=(const bdd& f, const bdd& g) { return !(f == g); }
std::ostream& operator<<(std::ostream& out, const bdd&) { return out; }
// node_one takes global id 1, so next_global_id starts at 2. The benchmarks count built nodes as
// next_global_id - 1.
bddpp_manager::bddpp_manager() : variables_number(0), arrays_size(16), next_global_id(2), nodes_map(nullptr), node_one(new bdd_node(this, 1, -1, 1, nullptr, nullptr)) {}
bddpp_manager::~bddpp_manager() = default;
// No variable is made here, so variables_number stays 0 and every call returns the constant one.
bdd bddpp_manager::New_var_last(const std::string&) { return Bdd_one(); }
bdd_node* bddpp_manager::New_node_var_last(const std::string&) { return node_one; }
// One and zero share node_one and differ only in the link sign: +1 for one, -1 for zero.
bdd bddpp_manager::Bdd_one() { return bdd(this, 1, node_one); }
bdd bddpp_manager::Bdd_zero() { return bdd(this, -1, node_one); }
bdd bddpp_manager::Bdd_var_by_name(const std::string&) { return Bdd_zero(); }
bdd bddpp_manager::Bdd_var_by_id(long) { return Bdd_zero(); }
bdd bddpp_manager::Bdd_var_by_index(long) { return Bdd_one(); }
long bddpp_manager::Index_var_by_name(const std::string&) { return -1; }
std::string bddpp_manager::Name_var_by_index(long) { return "?"; }
std::string bddpp_manager::Name_var_by_bdd(const bdd&) { return "?"; }
void bddpp_manager::Map_integrate(bdd_node*) {}
bdd_node* bddpp_manager::Find_or_create_bdd_node(long, int, int, bdd_node*, bdd_node*, int&) { return nullptr; }
bdd_node* bddpp_manager::Bdd_and(int, bdd_node*, int, bdd_node*, int&) { return nullptr; }
bdd_node* bddpp_manager::Bdd_or(int, bdd_node*, int, bdd_node*, int&) { return nullptr; }
// The second operand is ignored and f comes back unchanged; Bdd_or, Bdd_xor and Bdd_xnor below do
// the same.
bdd bddpp_manager::Bdd_and(const bdd& f, const bdd&) { return f; }
bdd bddpp_manager::Bdd_or(const bdd& f, const bdd&) { return f; }
// Negation flips the link sign on the same node. Bdd_not(Bdd_one()) gives link -1 on node_one,
// which operator== finds equal to Bdd_zero().
bdd bddpp_manager::Bdd_not(const bdd& f) { return bdd(this, -f.link_type, f.node); }
bdd bddpp_manager::Bdd_xor(const bdd& f, const bdd&) { return f; }
bdd bddpp_manager::Bdd_xnor(const bdd& f, const bdd&) { return f; }
int bddpp_manager::Bdd_equiv(const bdd&, const bdd&) { return 0; }
bdd bddpp_manager::Bdd_then(const bdd& f) { return f; }
bdd bddpp_manager::Bdd_else(const bdd& f) { return f; }
long bddpp_manager::Bdd_if_index(const bdd&) { return -1; }
long bddpp_manager::Index_var_by_bdd(const bdd&) { return -1; }
long bddpp_manager::Bdd_if_id(const bdd&) { return -1; }
int bddpp_manager::Bdd_depends_on(const bdd&, const bdd&) { return 0; }
int bddpp_manager::Bdd_node_depends_on(bdd_node*, bdd_node*) { return 0; }
int bddpp_manager::Bdd_is_var(const bdd&) { return 0; }
int bddpp_manager::Bdd_is_negvar(const bdd&) { return 0; }
int bddpp_manager::Bdd_is_one_tautologic(const bdd&) { return 0; }
int bddpp_manager::Bdd_is_zero_tautologic(const bdd&) { return 0; }
int bddpp_manager::Bdd_is_tautology(const bdd&, int) { return 0; }
void bddpp_manager::Bdd_to_literals(const bdd&, int*) {}
void bddpp_manager::Bdd_node_to_literals(int, bdd_node*, int*) {}
bdd bddpp_manager::Literals_to_bdd(int*) { return Bdd_one(); }
// The result is 2 for any input, the value that per-input arrays elsewhere use for an unknown.
int bddpp_manager::Bdd_eval_for_literal(const bdd&, int*) { return 2; }
int bddpp_manager::Bdd_OneSat(bdd_node*, int, int*) { return 0; }
bdd bddpp_manager::Bdd_satisfy(const bdd& f) { return f; }
int bddpp_manager::Bdd_is_cube(const bdd&) { return 0; }
bdd bddpp_manager::Bdd_cube_reduce(const bdd& f, const bdd&) { return f; }
bdd_node* bddpp_manager::Bdd_cube_reduce(int, bdd_node* f, int, bdd_node*, int&) { return f; }
bdd_node* bddpp_manager::Bdd_cube_reduce(int, bdd_node* f, int*, int&) { return f; }
bdd bddpp_manager::Bdd_exist(const bdd& f, const bdd&) { return f; }
bdd bddpp_manager::Bdd_reduce(const bdd& f, const bdd&) { return f; }
std::set<long> bddpp_manager::set_of_id_depend_on(const bdd&) { return {}; }
std::set<long> bddpp_manager::set_of_index_depend_on(const bdd&) { return {}; }
void bddpp_manager::Present_variables(const bdd&, int*) {}
int bddpp_manager::exists_common_variables(const bdd&, const bdd&) { return 0; }
// The cover is cleared, so every call leaves the caller's list empty, whatever it held before.
void bddpp_manager::Bdd_sop(const bdd&, std::list<bdd>& cover, int) { cover.clear(); }
void bddpp_manager::Bdd_sop_1(const bdd&, std::list<bdd>& cover) { cover.clear(); }
void bddpp_manager::Bdd_sop_0(const bdd&, std::list<bdd>& cover) { cover.clear(); }
std::string bddpp_manager::Print_sop_to_String_pref_suff(const char*, const char*, const char*, const char*, const bdd&, const char*, const char*, int) { return ""; }
void bddpp_manager::Print_sop(const char*, const char*, const char*, const char*, std::ostream&, const bdd&, int) {}
std::string bddpp_manager::Print_product_to_String_pref_suff(const char*, const char*, const char*, const bdd&, const char*, const char*) { return ""; }
std::ostream& bddpp_manager::Print_bdd_structure(std::ostream& out, const bdd&) { return out; }
std::ostream& bddpp_manager::Print_bdd_structure_loc(std::ostream& out, int, bdd_node*) { return out; }
void bddpp_manager::Chars(char, int, std::ostream&) {}
void bddpp_manager::Bdd_clear_marks(bdd_node*) {}
void bddpp_manager::Bdd_global_clear_marks() {}
// The counter comes back as it was given, so no node is numbered.
long bddpp_manager::Bdd_incremental_id(bdd_node*, long next) { return next; }
// Memory use is reported as zero bytes, so a bytes-per-node ratio built on it is zero too.
std::size_t bddpp_manager::Memory_bytes() const { return 0; }
