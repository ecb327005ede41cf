// The names of a circuit's signals by slot, searched by shell pattern
// (fnmatch) and by prefix for completion over a million names. Two things
// keep a search well under a pass of fnmatch over every name: a literal
// piece of the pattern that a match must contain is looked for first, and,
// once the names have been put in byte order (on the first prefix look-up,
// or when asked), a literal prefix narrows the search to its range. The
// index holds views of the names; their owner must outlive it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// What every match of a pattern contains: the literal text before its
// first special character, and its longest literal run (both stop at the
// first '[' or '\\', whose meaning is left to fnmatch).
struct pattern_literals {
  std::string prefix;
  std::string piece;
};
pattern_literals literals_of(const std::string& pattern);

class sorted_names {
 public:
  // names[slot]; a name given twice appears twice.
  explicit sorted_names(std::vector<std::string_view> names);

  // Puts the names in byte order now rather than on the first prefix
  // look-up (it takes a sort of every name).
  void sort() const;

  struct range {
    const int* first;
    const int* last;
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
  };
  // The slots whose names start with prefix, in name order.
  range with_prefix(std::string_view prefix) const;
  std::string_view name(int slot) const { return names_[static_cast<std::size_t>(slot)]; }

  // The slots whose names fnmatch the pattern (no flags), in slot order.
  std::vector<int> match(const std::string& pattern) const;

 private:
  std::vector<std::string_view> names_;
  mutable std::vector<int> sorted_;  // empty until sort()
};

// The longest common prefix of the names of a range: since the range is
// sorted, the first and last names decide it.
std::string common_prefix(const sorted_names& index, sorted_names::range r);
