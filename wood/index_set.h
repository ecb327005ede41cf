// An ordered set of variable indices in 16 bytes. The wood's sets (each
// equation's dependencies, each variable's users, the indices that have an
// equation) are filled while a circuit is read and then read many times:
// an insertion appends, and the items are put in order (sorted, duplicates
// dropped) the next time the set is read. Reading walks the indices in
// increasing order, as with std::set<long>.
//
// Indices are 32-bit numbers (as variable indexes are). Up to three of them
// are kept inside the object, which is what most gates of a circuit need;
// a larger set moves to one block of the heap.
//
// Iterators stay valid until the set is changed, as with a vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <vector>

class index_set {
 public:
  using value_type = long;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = long;
    using difference_type = std::ptrdiff_t;
    using pointer = const long*;
    using reference = long;
    const_iterator() = default;
    explicit const_iterator(const int32_t* p) : p_(p) {}
    long operator*() const { return *p_; }
    long operator[](difference_type k) const { return p_[k]; }
    const_iterator& operator++() {
      ++p_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(p_++); }
    const_iterator& operator--() {
      --p_;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(p_--); }
    const_iterator& operator+=(difference_type k) {
      p_ += k;
      return *this;
    }
    const_iterator operator+(difference_type k) const { return const_iterator(p_ + k); }
    const_iterator operator-(difference_type k) const { return const_iterator(p_ - k); }
    difference_type operator-(const_iterator o) const { return p_ - o.p_; }
    bool operator==(const const_iterator& o) const { return p_ == o.p_; }
    bool operator!=(const const_iterator& o) const { return p_ != o.p_; }
    bool operator<(const const_iterator& o) const { return p_ < o.p_; }

   private:
    const int32_t* p_ = nullptr;
  };
  using iterator = const_iterator;

  index_set() = default;
  index_set(std::initializer_list<long> items) {
    for (long i : items) append(i);
    if (count_of() > 1) set_unordered();
  }
  // From indices already increasing and distinct.
  static index_set from_ordered(const std::vector<long>& items) {
    index_set s;
    s.reserve(items.size());
    for (long i : items) s.append(i);
    return s;
  }
  index_set(const index_set& o) {
    reserve(o.count_of());
    std::memcpy(data(), o.data(), o.count_of() * sizeof(int32_t));
    set_count(o.count_of());
    if (!o.is_ordered()) set_unordered();
  }
  index_set(index_set&& o) noexcept { steal(o); }
  index_set& operator=(const index_set& o) {
    if (this != &o) {
      index_set copy(o);
      release();
      steal(copy);
    }
    return *this;
  }
  index_set& operator=(index_set&& o) noexcept {
    if (this != &o) {
      release();
      steal(o);
    }
    return *this;
  }
  ~index_set() { release(); }

  void insert(long i) {
    const uint32_t n = count_of();
    if (is_ordered() && n > 0) {
      const int32_t last = data()[n - 1];
      if (i == last) return;
      if (i < last) set_unordered();
    }
    append(i);
  }
  // Removes i; the number of indices removed (0 or 1).
  size_type erase(long i) {
    order();
    int32_t* d = data();
    const uint32_t n = count_of();
    int32_t* at = std::lower_bound(d, d + n, static_cast<int32_t>(i));
    if (at == d + n || *at != i) return 0;
    std::memmove(at, at + 1, static_cast<std::size_t>(d + n - at - 1) * sizeof(int32_t));
    set_count(n - 1);
    return 1;
  }
  void clear() {
    set_count(0);
    head_ &= ~kUnordered;
  }

  bool empty() const { return count_of() == 0; }
  size_type size() const {
    order();
    return count_of();
  }
  size_type count(long i) const {
    order();
    const int32_t* d = data();
    return std::binary_search(d, d + count_of(), static_cast<int32_t>(i)) ? 1 : 0;
  }
  const_iterator begin() const {
    order();
    return const_iterator(data());
  }
  const_iterator end() const {
    order();
    return const_iterator(data() + count_of());
  }

  friend bool operator==(const index_set& a, const index_set& b) {
    a.order();
    b.order();
    return a.count_of() == b.count_of() && std::equal(a.data(), a.data() + a.count_of(), b.data());
  }

 private:
  // head_ holds the count and two flags. Inline, items_ holds the indices;
  // on the heap, items_[0] holds the capacity and items_[1..2] the address
  // of the block (copied in and out as bytes).
  static constexpr uint32_t kUnordered = 1u << 31;
  static constexpr uint32_t kOnHeap = 1u << 30;
  static constexpr uint32_t kCountMask = kOnHeap - 1;
  static constexpr uint32_t kInline = 3;
  mutable uint32_t head_ = 0;
  mutable int32_t items_[kInline] = {0, 0, 0};

  uint32_t count_of() const { return head_ & kCountMask; }
  bool on_heap() const { return (head_ & kOnHeap) != 0; }
  bool is_ordered() const { return (head_ & kUnordered) == 0; }
  void set_unordered() const { head_ |= kUnordered; }
  void set_count(uint32_t n) const { head_ = (head_ & ~kCountMask) | n; }
  int32_t* block() const {
    int32_t* p;
    std::memcpy(&p, &items_[1], sizeof p);
    return p;
  }
  void set_block(int32_t* p) { std::memcpy(&items_[1], &p, sizeof p); }
  int32_t* data() const { return on_heap() ? block() : items_; }
  uint32_t capacity() const { return on_heap() ? static_cast<uint32_t>(items_[0]) : kInline; }

  void reserve(std::size_t want) {
    if (want <= capacity()) return;
    std::size_t cap = std::max<std::size_t>(capacity() * 2, 8);
    while (cap < want) cap *= 2;
    auto* block = static_cast<int32_t*>(std::malloc(cap * sizeof(int32_t)));
    if (block == nullptr) throw std::bad_alloc();
    const uint32_t n = count_of();
    std::memcpy(block, data(), n * sizeof(int32_t));
    if (on_heap()) std::free(this->block());
    head_ |= kOnHeap;
    items_[0] = static_cast<int32_t>(cap);
    set_block(block);
  }
  void append(long i) {
    const uint32_t n = count_of();
    if (n == capacity()) reserve(std::size_t{n} + 1);
    data()[n] = static_cast<int32_t>(i);
    set_count(n + 1);
  }
  void release() {
    if (on_heap()) std::free(block());
    head_ = 0;
  }
  // Takes o's items and leaves o empty; this set holds nothing on entry.
  void steal(index_set& o) {
    head_ = o.head_;
    std::memcpy(items_, o.items_, sizeof items_);
    o.head_ = 0;
  }
  // Sorting is not an observable change: the set's contents stay the same.
  void order() const {
    if (is_ordered()) return;
    int32_t* d = data();
    int32_t* e = d + count_of();
    std::sort(d, e);
    set_count(static_cast<uint32_t>(std::unique(d, e) - d));
    head_ &= ~kUnordered;
  }
};

static_assert(sizeof(index_set) == 16, "an index set takes two words");
