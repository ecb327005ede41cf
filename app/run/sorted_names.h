// Names in byte order, for completing a prefix over a big circuit: built
// once on first use (a sort of the slots), then every prefix is two binary
// searches. The names themselves stay where they are; the index holds
// views of them, so their owner must outlive it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class sorted_names {
 public:
  // names[slot]; a name given twice appears twice.
  explicit sorted_names(std::vector<std::string_view> names);

  struct range {
    const int* first;
    const int* last;
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
  };
  // The slots whose names start with prefix, in name order.
  range with_prefix(std::string_view prefix) const;
  std::string_view name(int slot) const { return names_[static_cast<std::size_t>(slot)]; }

 private:
  std::vector<std::string_view> names_;
  std::vector<int> sorted_;
};

// The longest common prefix of the names of a range: since the range is
// sorted, the first and last names decide it.
std::string common_prefix(const sorted_names& index, sorted_names::range r);
