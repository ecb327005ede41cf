// Internal tables of a bddpp_manager: the node arena, the interned support
// sets, the unique table keyed by a node's fields, the computed table of
// AND/OR, the per-call node memo of the walks, and the stand-ins of the two
// memos when memoisation is off. Only the engine's own sources include this
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bdd/bddpp.h"

// Owns the storage of the manager's nodes, in blocks; nodes live until the
// manager dies (bdd_node is trivially destructible).
class bdd_node_arena {
 public:
  bdd_node_arena() = default;
  ~bdd_node_arena();
  bdd_node_arena(const bdd_node_arena&) = delete;
  bdd_node_arena& operator=(const bdd_node_arena&) = delete;
  void* alloc();
  std::size_t bytes() const { return blocks_.size() * kBlockBytes; }

 private:
  // 2 MiB blocks, aligned so that the system may back them with huge pages.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 21;
  static constexpr std::size_t kBlock = kBlockBytes / sizeof(bdd_node);
  std::vector<unsigned char*> blocks_;
  std::size_t used_ = kBlock;
};

// Interned support sets: hash-consed cells (id, rest), so equal sets are
// one list and a set that only adds its variable in front of another costs
// one cell.
class bdd_support_pool {
 public:
  bdd_support_pool();
  // {var} united with the sets a and b.
  const bdd_support_cell* join(long var, const bdd_support_cell* a, const bdd_support_cell* b);
  std::size_t bytes() const;

 private:
  const bdd_support_cell* cons(int32_t id, const bdd_support_cell* rest);
  const bdd_support_cell* unite(const bdd_support_cell* a, const bdd_support_cell* b);
  void grow_set();

  std::vector<std::unique_ptr<bdd_support_cell[]>> chunks_;
  std::size_t chunk_used_ = kChunk;
  static constexpr std::size_t kChunk = 1 << 14;
  bdd_support_cell* new_cell(int32_t id, const bdd_support_cell* rest);
  std::vector<const bdd_support_cell*> set_;      // open addressing, nullptr is empty
  std::vector<const bdd_support_cell*> singles_;  // by id: the set {id}, kept apart
  std::size_t set_count_ = 0;
  struct join_entry {
    long var;
    const bdd_support_cell* a;
    const bdd_support_cell* b;
    const bdd_support_cell* r;
  };
  std::vector<join_entry> join_cache_;
  std::vector<int32_t> scratch_;
};

// The unique table: one entry per (variable id, then node, else node, else
// link type), compared field by field, so it stays exact at any size.
class bdd_unique_table {
 public:
  bdd_unique_table();
  bdd_node* find(long var, int else_link, const bdd_node* then, const bdd_node* else_) const;
  // Enters n, replacing a node with the same fields.
  void integrate(bdd_node* n);
  // Grows the table at once to hold `count` nodes without growing again.
  void reserve(std::size_t count);
  std::size_t size() const { return count_; }
  std::size_t bytes() const { return slots_.size() * sizeof(uintptr_t); }
  template <typename F>
  void for_each(F f) const {
    for (uintptr_t s : slots_)
      if (s != 0) f(node_of(s));
  }

 private:
  // A slot holds the node's address with 16 bits of its hash in the top
  // bits (unused by user-space addresses), so most probes that do not match
  // are rejected without reading the node.
  static bdd_node* node_of(uintptr_t s) {
    return reinterpret_cast<bdd_node*>(s & ((uintptr_t{1} << 48) - 1));
  }
  static uint64_t hash(long var, int else_link, const bdd_node* then, const bdd_node* else_);
  static uintptr_t tag_of(uint64_t h) { return static_cast<uintptr_t>(h >> 48) << 48; }
  void grow();
  std::vector<uintptr_t> slots_;
  std::size_t count_ = 0;
  std::size_t mask_ = 0;
};

// Lossy direct-mapped cache of AND/OR results. Nodes are never released, so
// an entry never goes stale; a lost entry only costs a recomputation.
class bdd_computed_table {
 public:
  enum op_code { op_and = 0, op_or = 1 };
  bdd_computed_table();
  bdd_node* find(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y, int& link) const;
  // Stores a result; the table grows with the number of results stored.
  void insert(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y, bdd_node* r, int link);
  std::size_t bytes() const { return entries_.size() * sizeof(entry); }

 private:
  struct entry {
    uintptr_t a, b, r;
  };
  void grow();
  std::size_t inserts_ = 0;  // since the last growth
  std::size_t slot(uintptr_t a, uintptr_t b) const;
  static void key(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y, uintptr_t& a,
                  uintptr_t& b);
  std::vector<entry> entries_;
  std::size_t mask_ = 0;
};

// Per-call memo of node results, cleared in constant time by an epoch.
class bdd_node_memo {
 public:
  struct value {
    bdd_node* node;
    int num;
  };
  bdd_node_memo();
  void begin();
  bool find(const bdd_node* n, value& v) const;
  void put(const bdd_node* n, value v);
  std::size_t bytes() const { return slots_.size() * sizeof(slot); }

 private:
  struct slot {
    const bdd_node* key;
    uint32_t epoch;
    value v;
  };
  void grow();
  std::vector<slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
  uint32_t epoch_ = 1;
};

// The memos as the engine's recursions take them: each recursion is written
// once, over a memo type, and runs with the manager's tables or, when
// memoisation is off, with these stand-ins that remember nothing (the same
// recursion then follows every path and recomputes every shared result).
struct bdd_no_computed {
  static bdd_node* find(bdd_computed_table::op_code, int, const bdd_node*, int, const bdd_node*, int&) {
    return nullptr;
  }
  static void insert(bdd_computed_table::op_code, int, const bdd_node*, int, const bdd_node*, bdd_node*,
                     int) {}
};
struct bdd_no_memo {
  static bool find(const bdd_node*, bdd_node_memo::value&) { return false; }
  static void put(const bdd_node*, bdd_node_memo::value) {}
};

// Runs walk(memo) with the manager's node memo, begun afresh, or with
// bdd_no_memo when memoisation is off.
template <class Walk>
auto bddpp_manager::with_memo(Walk walk) {
  if (!memoisation) {
    bdd_no_memo none;
    return walk(none);
  }
  memo_->begin();
  return walk(*memo_);
}

// The variable index of n as m's evaluation reads it, or -1 where that
// evaluation would not read one: no node, a node of another manager, a
// variable out of m's range. For code that walks m's nodes on its own.
inline long bdd_checked_index(const bddpp_manager* m, const bdd_node* n) {
  if (n == nullptr || n->manager != m) return -1;
  if (n->var_id < 0 || n->var_id >= m->variables_number) return -1;
  const auto id = static_cast<std::size_t>(n->var_id);
  if (id >= m->index_of_id.size()) return -1;
  const long i = m->index_of_id[id];
  return (i >= 0 && i < m->variables_number) ? i : -1;
}

// Index of a node: -3 without a node or a manager, the var_id when it is
// negative (-1 for the constant), else index_of_id of the var_id.
inline long bdd_node_index(const bdd_node* n) {
  if (n == nullptr || n->manager == nullptr) return -3;
  if (n->var_id < 0) return n->var_id;
  if (n->var_id >= n->manager->variables_number) return n->var_id;
  return n->manager->index_of_id[static_cast<std::size_t>(n->var_id)];
}
