/*
 * Searches names by fnmatch pattern and by prefix. Before calling fnmatch, each match first checks
 * the literal prefix and the longest literal run that literals_of extracts. The sorted_
 * permutation of slots is built lazily by sort(). match uses that permutation only if it already
 * exists, and then puts its results back in slot order.
 */
#include "app/run/sorted_names.h"

#include <fnmatch.h>

#include <algorithm>
#include <numeric>

pattern_literals literals_of(const std::string& pattern) {
  pattern_literals l;
  const std::size_t special = pattern.find_first_of("*?[\\");
  l.prefix = pattern.substr(0, special);
  // The runs between '*' and '?', up to the first '[' or '\'.
  const std::string plain = pattern.substr(0, pattern.find_first_of("[\\"));
  std::size_t start = 0;
  // The condition is <= so the run after the last '*' or '?' counts too: "ab*cde?f" gives runs
  // "ab", "cde" and "f", so piece is "cde" and prefix is "ab".
  while (start <= plain.size()) {
    const std::size_t end = std::min(plain.find_first_of("*?", start), plain.size());
    if (end - start > l.piece.size()) l.piece = plain.substr(start, end - start);
    start = end + 1;
  }
  return l;
}

sorted_names::sorted_names(std::vector<std::string_view> names) : names_(std::move(names)) {}

void sorted_names::sort() const {
  // The permutation is rebuilt unless it already covers every name; with no names it is rebuilt,
  // at no cost.
  if (sorted_.size() == names_.size() && !names_.empty()) return;
  sorted_.resize(names_.size());
  std::iota(sorted_.begin(), sorted_.end(), 0);
  std::sort(sorted_.begin(), sorted_.end(), [this](int a, int b) { return name(a) < name(b); });
}

sorted_names::range sorted_names::with_prefix(std::string_view prefix) const {
  sort();
  const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), prefix,
                                      [this](int slot, std::string_view p) { return name(slot) < p; });
  // Past the last name that starts with prefix: in byte order they follow
  // one another.
  const auto last = std::partition_point(first, sorted_.end(), [this, prefix](int slot) {
    // Names with the prefix are contiguous in byte order, so the predicate is true and then false,
    // as partition_point requires.
    return name(slot).substr(0, prefix.size()) == prefix;
  });
  return {sorted_.data() + (first - sorted_.begin()), sorted_.data() + (last - sorted_.begin())};
}

std::vector<int> sorted_names::match(const std::string& pattern) const {
  const pattern_literals l = literals_of(pattern);
  std::string text;
  auto matches = [&](int slot) {
    const std::string_view n = name(slot);
    // These cheap checks on views reject most names before fnmatch.
    if (n.compare(0, l.prefix.size(), l.prefix) != 0 || n.find(l.piece) == std::string_view::npos)
      return false;
    // fnmatch needs a nul-terminated string, which a view does not give.
    text.assign(n);
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
  };
  std::vector<int> slots;
  // match never sorts by itself; without a sorted index, or with no prefix, every slot is tried.
  if (!l.prefix.empty() && !sorted_.empty()) {
    const range r = with_prefix(l.prefix);
    for (const int* slot = r.first; slot != r.last; ++slot)
      if (matches(*slot)) slots.push_back(*slot);
    std::sort(slots.begin(), slots.end());
    return slots;
  }
  for (int slot = 0; slot < static_cast<int>(names_.size()); ++slot)
    if (matches(slot)) slots.push_back(slot);
  return slots;
}

std::string common_prefix(const sorted_names& index, sorted_names::range r) {
  // An empty range gives "".
  if (r.size() == 0) return "";
  const std::string_view a = index.name(*r.first);
  const std::string_view b = index.name(*(r.last - 1));
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return std::string(a.substr(0, n));
}
