// Hash index from names to the dense ids 0, 1, 2, ... under which their
// owner keeps them (a vector of names, a table of variables). The index
// stores no string: each slot holds an id and 32 bits of its name's hash,
// and a candidate is compared through the owner's `name_of(id)`. Used where
// hundreds of thousands of signal names are looked up while a file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class name_index {
 public:
  name_index() : slots_(16, 0), mask_(15) {}

  // The id of name, or -1; name_of(id) gives the owner's name of an id.
  template <class NameOf>
  long find(std::string_view name, NameOf&& name_of) const {
    const uint32_t h = hash(name);
    // A name read in a file is often read again a few lines further: the
    // small table of recent entries answers those without a walk through
    // the big one.
    const uint64_t r = recent_[h & (kRecent - 1)];
    if (r != 0 && static_cast<uint32_t>(r >> 32) == h) {
      const long id = static_cast<long>(static_cast<uint32_t>(r)) - 1;
      if (std::string_view(name_of(id)) == name) return id;
    }
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const uint64_t s = slots_[i];
      if (s == 0) return -1;
      if (static_cast<uint32_t>(s >> 32) == h) {
        const long id = static_cast<long>(static_cast<uint32_t>(s)) - 1;
        if (std::string_view(name_of(id)) == name) {
          recent_[h & (kRecent - 1)] = s;
          return id;
        }
      }
    }
  }

  // Enters id under name, which must not be in the index yet.
  void insert(std::string_view name, long id) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const uint64_t entry = (static_cast<uint64_t>(hash(name)) << 32) | static_cast<uint32_t>(id + 1);
    place(entry);
    recent_[static_cast<uint32_t>(entry >> 32) & (kRecent - 1)] = entry;
    ++count_;
  }

  std::size_t size() const { return count_; }
  std::size_t bytes() const { return (slots_.size() + recent_.size()) * sizeof(uint64_t); }

 private:
  static uint32_t hash(std::string_view name) {
    const uint64_t h = std::hash<std::string_view>{}(name);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  void place(uint64_t entry) {
    std::size_t i = static_cast<uint32_t>(entry >> 32) & mask_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = entry;
  }
  void grow() {
    std::vector<uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (uint64_t s : old)
      if (s != 0) place(s);
  }

  static constexpr std::size_t kRecent = 4096;
  std::vector<uint64_t> slots_;  // (hash << 32) | (id + 1); 0 is empty
  mutable std::vector<uint64_t> recent_ = std::vector<uint64_t>(kRecent, 0);  // same entries
  std::size_t mask_;
  std::size_t count_ = 0;
};
