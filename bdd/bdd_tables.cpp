// Arena, support pool, unique table, computed table and node memo.
#include "bdd/bdd_tables.h"

#include <algorithm>
#include <type_traits>

static_assert(std::is_trivially_destructible_v<bdd_node>,
              "the arena releases nodes without running destructors");

namespace {

inline uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

inline uint64_t ptr_bits(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

const int32_t kEmptySet[1] = {0};

uint64_t hash_ids(const int32_t* ids, std::size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
  for (std::size_t i = 0; i < n; ++i) h = mix(h ^ static_cast<uint32_t>(ids[i])) + i;
  return h;
}

}  // namespace

// ---- arena ----

void* bdd_node_arena::alloc() {
  if (used_ == kBlock) {
    blocks_.push_back(std::make_unique<raw_node[]>(kBlock));
    used_ = 0;
  }
  return blocks_.back()[used_++].bytes;
}

// ---- support pool ----

bdd_support_pool::bdd_support_pool() : set_(1024, nullptr), join_cache_(4096) {
  for (auto& e : join_cache_) e = {-1, nullptr, nullptr, nullptr};
}

const int32_t* bdd_support_pool::empty_set() { return kEmptySet; }

int32_t* bdd_support_pool::store(std::size_t n) {
  if (chunk_used_ + n > chunk_size_) {
    chunk_size_ = std::max<std::size_t>(n, 1 << 16);
    chunks_.push_back(std::make_unique<int32_t[]>(chunk_size_));
    chunk_used_ = 0;
    capacity_ints_ += chunk_size_;
  }
  int32_t* p = chunks_.back().get() + chunk_used_;
  chunk_used_ += n;
  return p;
}

void bdd_support_pool::grow_set() {
  std::vector<const int32_t*> old(set_.size() * 2, nullptr);
  old.swap(set_);
  const std::size_t mask = set_.size() - 1;
  for (const int32_t* s : old) {
    if (s == nullptr) continue;
    std::size_t i = hash_ids(s + 1, static_cast<std::size_t>(s[0])) & mask;
    while (set_[i] != nullptr) i = (i + 1) & mask;
    set_[i] = s;
  }
}

const int32_t* bdd_support_pool::intern(const std::vector<int32_t>& ids) {
  if (ids.empty()) return kEmptySet;
  if ((set_count_ + 1) * 2 > set_.size()) grow_set();
  const std::size_t mask = set_.size() - 1;
  std::size_t i = hash_ids(ids.data(), ids.size()) & mask;
  while (set_[i] != nullptr) {
    const int32_t* s = set_[i];
    if (static_cast<std::size_t>(s[0]) == ids.size() && std::equal(ids.begin(), ids.end(), s + 1))
      return s;
    i = (i + 1) & mask;
  }
  int32_t* s = store(ids.size() + 1);
  s[0] = static_cast<int32_t>(ids.size());
  std::copy(ids.begin(), ids.end(), s + 1);
  set_[i] = s;
  ++set_count_;
  return s;
}

const int32_t* bdd_support_pool::join(long var, const int32_t* a, const int32_t* b) {
  if (a == nullptr) a = kEmptySet;
  if (b == nullptr) b = kEmptySet;
  const std::size_t slot =
      mix(static_cast<uint64_t>(var) ^ (ptr_bits(a) * 31) ^ (ptr_bits(b) * 0x9e3779b97f4a7c15ULL)) &
      (join_cache_.size() - 1);
  join_entry& e = join_cache_[slot];
  if (e.var == var && e.a == a && e.b == b) return e.r;
  scratch_.clear();
  scratch_.push_back(static_cast<int32_t>(var));
  const int32_t* pa = a + 1;
  const int32_t* ea = pa + a[0];
  const int32_t* pb = b + 1;
  const int32_t* eb = pb + b[0];
  // Ids are kept in increasing order; a var not below its children's ids
  // (only in hand-made nodes) still gives a sorted set.
  std::set_union(pa, ea, pb, eb, std::back_inserter(scratch_));
  if (scratch_.size() > 1 && scratch_[1] <= scratch_[0]) {
    std::sort(scratch_.begin(), scratch_.end());
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
  }
  const int32_t* r = intern(scratch_);
  e = {var, a, b, r};
  return r;
}

std::size_t bdd_support_pool::bytes() const {
  return capacity_ints_ * sizeof(int32_t) + set_.size() * sizeof(const int32_t*) +
         join_cache_.size() * sizeof(join_entry);
}

// ---- unique table ----

bdd_unique_table::bdd_unique_table() : slots_(1 << 12, nullptr), mask_((1 << 12) - 1) {}

std::size_t bdd_unique_table::slot_of(long var, int else_link, const bdd_node* then,
                                      const bdd_node* else_) const {
  uint64_t h = ptr_bits(then) * 0x9e3779b97f4a7c15ULL;
  h ^= ptr_bits(else_) * 0xc2b2ae3d27d4eb4fULL;
  h ^= (static_cast<uint64_t>(var) << 1) | (else_link < 0 ? 1u : 0u);
  return mix(h) & mask_;
}

bdd_node* bdd_unique_table::find(long var, int else_link, const bdd_node* then,
                                 const bdd_node* else_) const {
  std::size_t i = slot_of(var, else_link, then, else_);
  while (bdd_node* n = slots_[i]) {
    if (n->then_node == then && n->else_node == else_ && n->var_id == var &&
        n->else_link_type == else_link)
      return n;
    i = (i + 1) & mask_;
  }
  return nullptr;
}

void bdd_unique_table::integrate(bdd_node* n) {
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  std::size_t i = slot_of(n->var_id, n->else_link_type, n->then_node, n->else_node);
  while (bdd_node* m = slots_[i]) {
    if (m->then_node == n->then_node && m->else_node == n->else_node && m->var_id == n->var_id &&
        m->else_link_type == n->else_link_type) {
      slots_[i] = n;
      return;
    }
    i = (i + 1) & mask_;
  }
  slots_[i] = n;
  ++count_;
}

void bdd_unique_table::grow() {
  std::vector<bdd_node*> old(slots_.size() * 2, nullptr);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (bdd_node* n : old) {
    if (n == nullptr) continue;
    std::size_t i = slot_of(n->var_id, n->else_link_type, n->then_node, n->else_node);
    while (slots_[i] != nullptr) i = (i + 1) & mask_;
    slots_[i] = n;
  }
}

// ---- computed table ----

bdd_computed_table::bdd_computed_table() : entries_(1 << 12, entry{0, 0, 0}), mask_((1 << 12) - 1) {}

void bdd_computed_table::key(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y,
                             uintptr_t& a, uintptr_t& b) {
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
  if (e.a != a || e.b != b) return nullptr;
  link = (e.r & 1u) ? -1 : 1;
  return reinterpret_cast<bdd_node*>(e.r & ~static_cast<uintptr_t>(1));
}

void bdd_computed_table::insert(op_code op, int lx, const bdd_node* x, int ly, const bdd_node* y,
                                bdd_node* r, int link) {
  uintptr_t a, b;
  key(op, lx, x, ly, y, a, b);
  entries_[slot(a, b)] = {a, b, reinterpret_cast<uintptr_t>(r) | (link < 0 ? 1u : 0u)};
}

void bdd_computed_table::fit(long nodes) {
  constexpr std::size_t kMax = std::size_t{1} << 21;
  std::size_t want = entries_.size();
  while (want < kMax && static_cast<long>(want) < nodes / 2) want *= 2;
  if (want == entries_.size()) return;
  std::vector<entry> old(want, entry{0, 0, 0});
  old.swap(entries_);
  mask_ = entries_.size() - 1;
  for (const entry& e : old)
    if (e.a != 0) entries_[slot(e.a, e.b)] = e;
}

// ---- node memo ----

bdd_node_memo::bdd_node_memo() : slots_(1 << 10, slot{nullptr, 0, {nullptr, 0}}), mask_((1 << 10) - 1) {}

void bdd_node_memo::begin() {
  used_ = 0;
  if (++epoch_ == 0) {
    for (slot& s : slots_) s.epoch = 0;
    epoch_ = 1;
  }
}

bool bdd_node_memo::find(const bdd_node* n, value& v) const {
  std::size_t i = mix(ptr_bits(n)) & mask_;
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
  const uint32_t live = epoch_;
  epoch_ = 1;
  for (const slot& s : old) {
    if (s.epoch != live) continue;
    std::size_t i = mix(ptr_bits(s.key)) & mask_;
    while (slots_[i].epoch == epoch_) i = (i + 1) & mask_;
    slots_[i] = {s.key, epoch_, s.v};
  }
}
