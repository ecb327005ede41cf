// Arena, support pool, unique table, computed table and node memo.
#include "bdd/bdd_tables.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

// The arena frees whole blocks with std::free, so no node destructor ever runs.
static_assert(std::is_trivially_destructible_v<bdd_node>,
              "the arena releases nodes without running destructors");
// Each node starts 64 bytes after the previous one in its block. The computed table packs a link
// bit and the operation code into the low bits of node addresses.
static_assert(sizeof(bdd_node) == 64, "a node fills one cache line");

namespace {

// Xor-shift and multiply rounds spread every input bit into the low bits, which the power-of-two
// tables use as slot indexes.
inline uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

inline uint64_t ptr_bits(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// ---- arena ----

bdd_node_arena::~bdd_node_arena() {
  for (unsigned char* b : blocks_) std::free(b);
}

// Hands out the next node-sized slot of the current block. When the block is full, a new one
// aligned on its own size is taken, with a huge-page hint where the platform has one; slots are
// never returned one at a time.
void* bdd_node_arena::alloc() {
  if (used_ == kBlock) {
    void* block = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(block, kBlockBytes, MADV_HUGEPAGE);
#endif
    blocks_.push_back(static_cast<unsigned char*>(block));
    used_ = 0;
  }
  return blocks_.back() + sizeof(bdd_node) * used_++;
}

// ---- support pool ----

namespace {
// Lists are interned, so the tail pointer stands for the whole tail and the pair (id, rest)
// identifies the list.
inline std::size_t cell_hash(int32_t id, const bdd_support_cell* rest) {
  return mix(ptr_bits(rest) * 0x9e3779b97f4a7c15ULL ^ static_cast<uint32_t>(id));
}
}  // namespace

// Both sizes are powers of two, as the masks need. Join entries start with var -1 and null lists.
bdd_support_pool::bdd_support_pool() : set_(1024, nullptr), join_cache_(4096) {
  for (auto& e : join_cache_) e = {-1, nullptr, nullptr, nullptr};
}

// Doubles the table and re-probes each cell; the cells are distinct, so no equality test is
// needed.
void bdd_support_pool::grow_set() {
  std::vector<const bdd_support_cell*> old(set_.size() * 2, nullptr);
  old.swap(set_);
  const std::size_t mask = set_.size() - 1;
  for (const bdd_support_cell* c : old) {
    if (c == nullptr) continue;
    std::size_t i = cell_hash(c->id, c->next) & mask;
    while (set_[i] != nullptr) i = (i + 1) & mask;
    set_[i] = c;
  }
}

// Cells live in fixed chunks that never move, so list pointers stay valid for the pool's life.
// size is the length of the list.
bdd_support_cell* bdd_support_pool::new_cell(int32_t id, const bdd_support_cell* rest) {
  if (chunk_used_ == kChunk) {
    chunks_.push_back(std::unique_ptr<bdd_support_cell[]>(new bdd_support_cell[kChunk]));
    chunk_used_ = 0;
  }
  bdd_support_cell* c = &chunks_.back()[chunk_used_++];
  c->id = id;
  c->size = 1 + (rest != nullptr ? rest->size : 0);
  c->next = rest;
  return c;
}

// Hash-consing: the same (id, rest) always yields the same cell, so two sets are equal exactly
// when their pointers are. Single-id lists are found in singles_ by id, and singles_ grows to at
// least double its size.
const bdd_support_cell* bdd_support_pool::cons(int32_t id, const bdd_support_cell* rest) {
  // The one-variable sets (one per variable node) are found by id.
  if (rest == nullptr && id >= 0) {
    const auto k = static_cast<std::size_t>(id);
    if (k >= singles_.size()) singles_.resize(std::max(k + 1, 2 * singles_.size()), nullptr);
    if (singles_[k] == nullptr) singles_[k] = new_cell(id, nullptr);
    return singles_[k];
  }
  // Load is kept at half or below, so probing always reaches an empty slot.
  if ((set_count_ + 1) * 2 > set_.size()) grow_set();
  const std::size_t mask = set_.size() - 1;
  std::size_t i = cell_hash(id, rest) & mask;
  while (const bdd_support_cell* c = set_[i]) {
    if (c->id == id && c->next == rest) return c;
    i = (i + 1) & mask;
  }
  bdd_support_cell* c = new_cell(id, rest);
  set_[i] = c;
  ++set_count_;
  return c;
}

// Union of two interned lists. When one contains the other it is the
// result as it is; otherwise new cells are made only for the ids before
// the first tail the two lists share.
const bdd_support_cell* bdd_support_pool::unite(const bdd_support_cell* a, const bdd_support_cell* b) {
  // Equal pointers mean equal sets, so nothing is built.
  if (a == b || b == nullptr) return a;
  if (a == nullptr) return b;
  // Both lists are in increasing id order. They are walked in step until they meet on a shared
  // tail or one ends, and the merged ids before that point are recorded. Example: a = 1,3,7 and b
  // = 2,7 sharing the single cell 7 give scratch 1,2,3 with both flags set, and cells 3, 2, 1 are
  // consed onto 7.
  scratch_.clear();
  bool from_a = false, from_b = false;
  const bdd_support_cell* p = a;
  const bdd_support_cell* q = b;
  while (p != nullptr && q != nullptr && p != q) {
    if (p->id < q->id) {
      scratch_.push_back(p->id);
      from_a = true;
      p = p->next;
    } else if (q->id < p->id) {
      scratch_.push_back(q->id);
      from_b = true;
      q = q->next;
    } else {
      scratch_.push_back(p->id);
      p = p->next;
      q = q->next;
    }
  }
  // Leftover ids belong only to the list that did not run out.
  if (p != q) {
    if (q == nullptr) from_a = true;
    if (p == nullptr) from_b = true;
  }
  // If one list added nothing, the other already is the union, and no cell is made.
  if (!from_b) return a;
  if (!from_a) return b;
  const bdd_support_cell* tail = p != nullptr ? p : q;
  // The list is rebuilt from the back, so each cons keeps increasing order on top of the shared
  // tail.
  for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) tail = cons(*it, tail);
  return tail;
}

// The support of a node is its variable plus the union of its children's supports. It is found
// through a direct-mapped cache keyed on (var, a, b); a colliding call overwrites the entry.
const bdd_support_cell* bdd_support_pool::join(long var, const bdd_support_cell* a,
                                               const bdd_support_cell* b) {
  const std::size_t slot =
      mix(static_cast<uint64_t>(var) ^ (ptr_bits(a) * 31) ^ (ptr_bits(b) * 0x9e3779b97f4a7c15ULL)) &
      (join_cache_.size() - 1);
  join_entry& e = join_cache_[slot];
  if (e.var == var && e.a == a && e.b == b) return e.r;
  const bdd_support_cell* u = unite(a, b);
  const auto id = static_cast<int32_t>(var);
  const bdd_support_cell* r;
  // In the usual case the node's id is below every id in the children's union, so consing it on
  // keeps the order.
  if (u == nullptr || id < u->id) {
    r = cons(id, u);
  } else {
    // Only hand-made nodes put a variable below one of its children's.
    const bdd_support_cell* single = cons(id, nullptr);
    r = unite(single, u);
  }
  e = {var, a, b, r};
  return r;
}

std::size_t bdd_support_pool::bytes() const {
  // Counts whole chunks, used or not, plus the table and cache arrays.
  return chunks_.size() * kChunk * sizeof(bdd_support_cell) +
         (set_.size() + singles_.size()) *
             sizeof(const bdd_support_cell*) +  // NOLINT(bugprone-sizeof-expression): pointers
         join_cache_.size() * sizeof(join_entry);
}

// ---- unique table ----

bdd_unique_table::bdd_unique_table() : slots_(1 << 12, 0), mask_((1 << 12) - 1) {}

uint64_t bdd_unique_table::hash(long var, int else_link, const bdd_node* then, const bdd_node* else_) {
  uint64_t h = ptr_bits(then) * 0x9e3779b97f4a7c15ULL;
  h ^= ptr_bits(else_) * 0xc2b2ae3d27d4eb4fULL;
  // The sign of the else link takes the lowest bit, next to the shifted variable.
  h ^= (static_cast<uint64_t>(var) << 1) | (else_link < 0 ? 1u : 0u);
  return mix(h);
}

bdd_node* bdd_unique_table::find(long var, int else_link, const bdd_node* then, const bdd_node* else_) const {
  const uint64_t h = hash(var, else_link, then, else_);
  const uintptr_t tag = tag_of(h);
  std::size_t i = h & mask_;
  // A zero slot is empty. Bits 48 and up of a slot hold a hash tag and the bits below hold the
  // node address, so a tag mismatch skips a node without reading it; a matching tag is still
  // checked field by field.
  while (uintptr_t s = slots_[i]) {
    if ((s & ~((uintptr_t{1} << 48) - 1)) == tag) {
      bdd_node* n = node_of(s);
      if (n->then_node == then && n->else_node == else_ && n->var_id == var && n->else_link_type == else_link)
        return n;
    }
    i = (i + 1) & mask_;
  }
  return nullptr;
}

void bdd_unique_table::integrate(bdd_node* n) {
  // Grows before the load would pass three quarters. An entry with an equal key is overwritten in
  // place and the count stays the same.
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  const uint64_t h = hash(n->var_id, n->else_link_type, n->then_node, n->else_node);
  const uintptr_t entry = tag_of(h) | reinterpret_cast<uintptr_t>(n);
  std::size_t i = h & mask_;
  while (uintptr_t s = slots_[i]) {
    bdd_node* m = node_of(s);
    if ((s & ~((uintptr_t{1} << 48) - 1)) == tag_of(h) && m->then_node == n->then_node &&
        m->else_node == n->else_node && m->var_id == n->var_id && m->else_link_type == n->else_link_type) {
      slots_[i] = entry;
      return;
    }
    i = (i + 1) & mask_;
  }
  slots_[i] = entry;
  ++count_;
}

// Grows ahead of time so that count nodes fit under the three-quarter load.
void bdd_unique_table::reserve(std::size_t count) {
  while (count * 4 > slots_.size() * 3) grow();
}

void bdd_unique_table::grow() {
  std::vector<uintptr_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < old.size(); ++k) {
    // Prefetches the node eight slots ahead, because rehashing reads each node's fields. Each old
    // entry, tag included, is copied as it is, since its hash does not change.
    if (k + kAhead < old.size() && old[k + kAhead] != 0) __builtin_prefetch(node_of(old[k + kAhead]));
    const uintptr_t s = old[k];
    if (s == 0) continue;
    bdd_node* n = node_of(s);
    std::size_t i = hash(n->var_id, n->else_link_type, n->then_node, n->else_node) & mask_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

// ---- computed table ----

bdd_computed_table::bdd_computed_table() : entries_(1 << 12, entry{0, 0, 0}), mask_((1 << 12) - 1) {}

void bdd_computed_table::key(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y, uintptr_t& a,
                             uintptr_t& b) {
  // Each operand address gets bit 0 set for a complemented link, and the two are swapped into
  // order so either argument order hits the same entry. The operation code goes into a from bit 1
  // up.
  uintptr_t ka = reinterpret_cast<uintptr_t>(x) | (lx < 0 ? 1u : 0u);
  uintptr_t kb = reinterpret_cast<uintptr_t>(y) | (ly < 0 ? 1u : 0u);
  if (kb < ka) std::swap(ka, kb);
  a = ka | (static_cast<uintptr_t>(op) << 1);
  b = kb;
}

std::size_t bdd_computed_table::slot(uintptr_t a, uintptr_t b) const {
  return mix(a * 0x9e3779b97f4a7c15ULL ^ (b + 0x632be59bd9b4e019ULL)) & mask_;
}

bdd_node* bdd_computed_table::find(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y,
                                   int& link) const {
  uintptr_t a, b;
  key(op, lx, x, ly, y, a, b);
  const entry& e = entries_[slot(a, b)];
  // Direct-mapped: an entry counts only when both key words match, and bit 0 of the result word
  // gives its link.
  if (e.a != a || e.b != b) return nullptr;
  link = (e.r & 1u) ? -1 : 1;
  return reinterpret_cast<bdd_node*>(e.r & ~static_cast<uintptr_t>(1));
}

void bdd_computed_table::insert(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y, bdd_node* r,
                                int link) {
  uintptr_t a, b;
  key(op, lx, x, ly, y, a, b);
  // Overwrites whatever the slot held.
  entries_[slot(a, b)] = {a, b, reinterpret_cast<uintptr_t>(r) | (link < 0 ? 1u : 0u)};
  // Once the table has been written over four times, it doubles (up to
  // 2^20 entries).
  constexpr std::size_t kMax = std::size_t{1} << 20;
  if (++inserts_ >= 4 * entries_.size() && entries_.size() < kMax) grow();
}

// Re-places the non-empty entries; a is never 0 for a real key. When two entries land in the same
// new slot, the later one stays.
void bdd_computed_table::grow() {
  inserts_ = 0;
  std::vector<entry> old(entries_.size() * 2, entry{0, 0, 0});
  old.swap(entries_);
  mask_ = entries_.size() - 1;
  for (const entry& e : old)
    if (e.a != 0) entries_[slot(e.a, e.b)] = e;
}

// ---- node memo ----

bdd_node_memo::bdd_node_memo() : slots_(1 << 10, slot{nullptr, 0, {nullptr, 0}}), mask_((1 << 10) - 1) {}

// Starts a new memo session: bumping the epoch makes every slot read as empty without touching it.
// When the epoch wraps to 0, all slots are reset so that no stale slot can carry the new epoch.
void bdd_node_memo::begin() {
  used_ = 0;
  if (++epoch_ == 0) {
    for (slot& s : slots_) s.epoch = 0;
    epoch_ = 1;
  }
}

bool bdd_node_memo::find(const bdd_node* n, value& v) const {
  std::size_t i = mix(ptr_bits(n)) & mask_;
  // Probes only while slots belong to the current epoch; a slot from an older epoch ends the
  // chain.
  while (slots_[i].epoch == epoch_) {
    if (slots_[i].key == n) {
      v = slots_[i].v;
      return true;
    }
    i = (i + 1) & mask_;
  }
  return false;
}

void bdd_node_memo::put(const bdd_node* n, value v) {
  // Load is kept at half or below. A key that is already present has its value replaced.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  std::size_t i = mix(ptr_bits(n)) & mask_;
  while (slots_[i].epoch == epoch_) {
    if (slots_[i].key == n) {
      slots_[i].v = v;
      return;
    }
    i = (i + 1) & mask_;
  }
  slots_[i] = {n, epoch_, v};
  ++used_;
}

void bdd_node_memo::grow() {
  std::vector<slot> old(slots_.size() * 2, slot{nullptr, 0, {nullptr, 0}});
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  // Only current-epoch slots move. The fresh vector has epoch 0 everywhere, so the epoch restarts
  // at 1.
  const uint32_t live = epoch_;
  epoch_ = 1;
  for (const slot& s : old) {
    if (s.epoch != live) continue;
    std::size_t i = mix(ptr_bits(s.key)) & mask_;
    while (slots_[i].epoch == epoch_) i = (i + 1) & mask_;
    slots_[i] = {s.key, epoch_, s.v};
  }
}
