// The wood's index sets against std::set<long>: the same contents, order,
// counts and removals under random insertions (in and out of order, with
// repetitions) and removals, small sets and large ones, copied and moved.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "wood/index_set.h"

namespace {

std::vector<long> contents(const index_set& s) { return std::vector<long>(s.begin(), s.end()); }
std::vector<long> contents(const std::set<long>& s) { return std::vector<long>(s.begin(), s.end()); }

TEST(IndexSet, BehavesAsAnOrderedSet) {
  std::mt19937 random(5);
  for (int round = 0; round < 500; ++round) {
    index_set actual;
    std::set<long> expected;
    const int steps = static_cast<int>(random() % 60);
    const long range = 1 + static_cast<long>(random() % 40);
    for (int k = 0; k < steps; ++k) {
      const long i = static_cast<long>(random() % range);
      switch (random() % 6) {
        case 0:
          ASSERT_EQ(actual.erase(i), expected.erase(i));
          break;
        case 1:
          ASSERT_EQ(actual.count(i), expected.count(i));
          ASSERT_EQ(actual.size(), expected.size());
          break;
        case 2:  // increasing insertions, the common case
          actual.insert(expected.empty() ? i : *expected.rbegin() + i % 3);
          expected.insert(expected.empty() ? i : *expected.rbegin() + i % 3);
          break;
        default:
          actual.insert(i);
          expected.insert(i);
      }
      ASSERT_EQ(actual.empty(), expected.empty());
    }
    ASSERT_EQ(contents(actual), contents(expected));
    // Copies and moves keep the contents, whether held inline or on the heap.
    index_set copy = actual;
    index_set moved = std::move(copy);
    index_set assigned{99};
    assigned = moved;
    ASSERT_EQ(contents(moved), contents(expected));
    ASSERT_EQ(contents(assigned), contents(expected));
    EXPECT_TRUE(assigned == actual);
    actual.clear();
    EXPECT_TRUE(actual.empty());
    EXPECT_EQ(actual.size(), 0U);
  }
}

TEST(IndexSet, ListsAndComparisons) {
  EXPECT_EQ(contents(index_set{5, 1, 3, 1}), (std::vector<long>{1, 3, 5}));
  EXPECT_EQ((index_set{2, 1}), (index_set{1, 2, 2}));
  EXPECT_FALSE((index_set{1}) == (index_set{1, 2}));
  EXPECT_EQ(contents(index_set::from_ordered({0, 4, 9})), (std::vector<long>{0, 4, 9}));
}

}  // namespace
