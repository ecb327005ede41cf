// An ordered set of variable indices kept in one vector. The wood's sets
// (each equation's dependencies, each variable's users, the indices that
// have an equation) are filled while a circuit is read and then read many
// times: an insertion appends, and the vector is put in order (sorted,
// duplicates dropped) the next time the set is read. Reading walks the
// indices in increasing order, as with std::set<long>.
//
// Iterators stay valid until the set is changed, as with a vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

class index_set {
 public:
  using value_type = long;
  using size_type = std::size_t;
  using const_iterator = std::vector<long>::const_iterator;
  using iterator = const_iterator;

  index_set() = default;
  index_set(std::initializer_list<long> items) : items_(items), ordered_(false) {}
  // From indices already increasing and distinct.
  static index_set from_ordered(std::vector<long> items) {
    index_set s;
    s.items_ = std::move(items);
    return s;
  }

  void insert(long i) {
    if (ordered_ && !items_.empty() && i <= items_.back()) {
      if (i == items_.back()) return;
      ordered_ = false;
    }
    items_.push_back(i);
  }
  // Removes i; the number of indices removed (0 or 1).
  size_type erase(long i) {
    order();
    auto at = std::lower_bound(items_.begin(), items_.end(), i);
    if (at == items_.end() || *at != i) return 0;
    items_.erase(at);
    return 1;
  }
  void clear() {
    items_.clear();
    ordered_ = true;
  }

  bool empty() const { return items_.empty(); }
  size_type size() const {
    order();
    return items_.size();
  }
  size_type count(long i) const {
    order();
    return std::binary_search(items_.begin(), items_.end(), i) ? 1 : 0;
  }
  const_iterator begin() const {
    order();
    return items_.cbegin();
  }
  const_iterator end() const {
    order();
    return items_.cend();
  }

  friend bool operator==(const index_set& a, const index_set& b) {
    a.order();
    b.order();
    return a.items_ == b.items_;
  }

 private:
  void order() const {
    if (ordered_) return;
    std::sort(items_.begin(), items_.end());
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
    ordered_ = true;
  }

  mutable std::vector<long> items_;
  mutable bool ordered_ = true;
};
