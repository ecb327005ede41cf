#include "app/run/sorted_names.h"

#include <algorithm>
#include <numeric>

sorted_names::sorted_names(std::vector<std::string_view> names) : names_(std::move(names)), sorted_(names_.size()) {
  std::iota(sorted_.begin(), sorted_.end(), 0);
  std::sort(sorted_.begin(), sorted_.end(), [this](int a, int b) {
    return names_[static_cast<std::size_t>(a)] < names_[static_cast<std::size_t>(b)];
  });
}

sorted_names::range sorted_names::with_prefix(std::string_view prefix) const {
  const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), prefix,
                                      [this](int slot, std::string_view p) { return name(slot) < p; });
  // Past the last name that starts with prefix: the first one that neither
  // starts with it nor sorts before it.
  const auto last = std::partition_point(first, sorted_.end(), [this, prefix](int slot) {
    return name(slot).substr(0, prefix.size()) == prefix;
  });
  return {sorted_.data() + (first - sorted_.begin()), sorted_.data() + (last - sorted_.begin())};
}

std::string common_prefix(const sorted_names& index, sorted_names::range r) {
  if (r.size() == 0) return "";
  const std::string_view a = index.name(*r.first);
  const std::string_view b = index.name(*(r.last - 1));
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return std::string(a.substr(0, n));
}
