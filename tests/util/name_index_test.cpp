// The hash index of names: every name entered is found under its id through
// the growths of the table, names never entered are not, whatever their
// hash, and the empty name is a name like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/name_index.h"

TEST(NameIndex, FindsWhatWasEnteredAndNothingElse) {
  std::vector<std::string> names;
  name_index index;
  auto name_of = [&names](long id) -> const std::string& { return names[static_cast<std::size_t>(id)]; };
  for (int i = 0; i < 100000; ++i) {
    std::string name = (i % 3 == 0 ? "n" : "new_n") + std::to_string(i) + (i % 2 ? "_" : "");
    if (i == 7) name.clear();
    ASSERT_EQ(index.find(name, name_of), -1) << name;
    names.push_back(name);
    index.insert(name, i);
  }
  EXPECT_EQ(index.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(index.find(names[i], name_of), static_cast<long>(i));
  for (const char* absent : {"x", "n", "new_n", "n1_", "new_n100000", "N3"})
    EXPECT_EQ(index.find(absent, name_of), -1) << absent;
}
