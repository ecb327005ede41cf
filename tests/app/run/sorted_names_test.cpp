// The searches of sorted_names give exactly what fnmatch over every name
// gives, sorted or not; prefix ranges and their shared prefix; the literal
// parts taken from patterns.
#include "app/run/sorted_names.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The prefix is the literal text before the first wildcard, bracket or backslash. The piece is the
// longest literal run before the first bracket or backslash: "a*bcd?e" has runs a, bcd and e,
// giving bcd, but "ab[cd]efgh" gives ab because nothing after "[" counts.
TEST(PatternLiterals, PrefixAndLongestRunStopAtBracketsAndEscapes) {
  struct literal_case {
    std::string pattern, prefix, piece;
  };
  const std::vector<literal_case> cases = {
      {"abc", "abc", "abc"},   {"g12?", "g12", "g12"},     {"*777*", "", "777"},
      {"a*bcd?e", "a", "bcd"}, {"ab[cd]efgh", "ab", "ab"}, {"x\\*yyyy", "x", "x"},
      {"*", "", ""},           {"?a?bb", "", "bb"},        {"[ab]cdef", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const pattern_literals l = literals_of(c.pattern);
    EXPECT_EQ(l.prefix, c.prefix);
    EXPECT_EQ(l.piece, c.piece);
  }
}

// Random names and patterns over a small alphabet with the special
// characters, so that matches, brackets and escapes are frequent.
TEST(SortedNames, MatchEqualsFnmatchOverEveryName) {
  // A fixed seed, so a failing pattern shows up again on every run.
  std::mt19937 rng(7);
  const std::string name_chars = "ab01_[]*?\\";
  // The extra "*", "?" and "!" make wildcards and negated brackets such as "[!a]" more frequent
  // than in names.
  const std::string pattern_chars = "ab01_[]*?\\!*?*";
  auto word = [&](const std::string& alphabet, int max_length) {
    std::string w;
    const int length = static_cast<int>(rng() % static_cast<unsigned>(max_length)) + 1;
    for (int i = 0; i < length; ++i) w += alphabet[rng() % alphabet.size()];
    return w;
  };
  std::vector<std::string> owned;
  for (int i = 0; i < 600; ++i) owned.push_back(word(name_chars, 6));
  // A duplicate name must be reported at both of its slots.
  owned.push_back(owned[5]);  // a name given twice
  const std::vector<std::string_view> views(owned.begin(), owned.end());
  // Both searches must return the original slot numbers in ascending order, so sorting changes
  // only how the search is done, not what it returns.
  const sorted_names unsorted(views);
  const sorted_names sorted(views);
  sorted.sort();
  for (int p = 0; p < 3000; ++p) {
    const std::string pattern = word(pattern_chars, 5);
    std::vector<int> plain;
    // Flags 0: "/" and a leading "." are ordinary characters, and a backslash escapes.
    for (int slot = 0; slot < static_cast<int>(owned.size()); ++slot)
      if (fnmatch(pattern.c_str(), owned[static_cast<std::size_t>(slot)].c_str(), 0) == 0)
        plain.push_back(slot);
    SCOPED_TRACE(pattern);
    EXPECT_EQ(unsorted.match(pattern), plain);
    EXPECT_EQ(sorted.match(pattern), plain);
  }
}

// Slots come back in byte order of their names, so "a10" sorts before "a2", and the shared prefix
// of an empty range is "".
TEST(SortedNames, PrefixRangesAndTheirSharedPrefix) {
  const std::vector<std::string> owned = {"b2", "a10", "a1", "b", "a2", "c"};
  const sorted_names names(std::vector<std::string_view>(owned.begin(), owned.end()));
  struct prefix_case {
    std::string prefix;
    std::vector<std::string> found;
    std::string shared;
  };
  const std::vector<prefix_case> cases = {
      {"a", {"a1", "a10", "a2"}, "a"},
      {"a1", {"a1", "a10"}, "a1"},
      {"b", {"b", "b2"}, "b"},
      {"", {"a1", "a10", "a2", "b", "b2", "c"}, ""},
      {"d", {}, ""},
      {"a10x", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    const sorted_names::range r = names.with_prefix(c.prefix);
    std::vector<std::string> found;
    for (const int* slot = r.first; slot != r.last; ++slot) found.emplace_back(names.name(*slot));
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(common_prefix(names, r), c.shared);
  }
}

}  // namespace
