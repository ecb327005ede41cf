// Cover conversion: the function each .names block defines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "bdd/bddpp.h"
#include "blif/class_equation_blif.h"
#include "tests/blif/blif_reader_fixture.h"
#include "wood/Bddexpression.h"

namespace {

struct cover_case {
  const char* block;  // the .names block, rows included
  std::vector<std::string> inputs;
  const char* table;  // the defined signal over the inputs, first input most significant
};

TEST(BlifCover, FunctionsOfCovers) {
  const cover_case cases[] = {
      {".names a b y\n11 1\n0- 1\n", {"a", "b"}, "1101"},  // a.b + !a
      {".names a b y\n11 0\n", {"a", "b"}, "1110"},        // !(a.b)
      {".names a b y\n00 0\n11 0\n", {"a", "b"}, "0110"},  // exclusive or
      {".names a b y\n1- 0\n", {"a", "b"}, "1100"},
      {".names a b y\n1 1\n", {"a", "b"}, "0001"},  // no output value: an ON row over a, b
      {".names a b y\n1\n", {"a", "b"}, "0011"},
      {".names a b c y\n1-1 1\n", {"a", "b", "c"}, "00000101"},
      {".names a b y\n-- 1\n", {"a", "b"}, "1111"},
      {".names a b y\n1- -\n", {"a", "b"}, "0011"},  // "-" as output value is ON
      {".names y\n1\n", {}, "1"},
      {".names y\n0\n", {}, "0"},
      {".names y\n-\n", {}, "1"},
      {".names y\n", {}, "0"},
      {".names a b y\n", {"a", "b"}, "0000"},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.block);
    std::string text = ".model m\n.inputs a b c\n.outputs y\n" + std::string(c.block) + ".end\n";
    blif_read r = read_blif_text(text, 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(truth_table(r.reader, "y", c.inputs), c.table);
  }
}

TEST(BlifCover, LeftMemberIsThePlainVariable) {
  blif_read r = read_blif_text(".model m\n.inputs a\n.outputs y\n.names a y\n1 0\n.end\n", 0);
  ASSERT_EQ(r.status, 0);
  b_autom_dec* d = r.reader->declarations;
  Bddexpression* e = d->wood_associee()->exp_by_index(d->ident_associe("y"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "y");
  EXPECT_TRUE(e->left_member == d->manager_associe()->Bdd_var_by_name("y"));
}

TEST(BlifCover, ListsAreCopiedUnlessOwn) {
  class_equation_blif e;
  std::list<std::string> names{"a", "y"};
  std::list<std::list<int>> rows{{1, 1}};
  e.add_vars(names);
  e.add_pla(rows);
  names.clear();
  rows.clear();
  e.add_vars(e.vars);
  e.add_pla(e.pla);
  EXPECT_EQ(e.vars, (std::list<std::string>{"a", "y"}));
  EXPECT_EQ(e.pla, (std::list<std::list<int>>{{1, 1}}));
}

struct refused_case {
  const char* block;
  const char* message;
};

TEST(BlifCoverDeathTest, RefusedCovers) {
  const refused_case cases[] = {
      {".names a y\n111\n", "error in blif definition about y variable\n"},
      {".names y\n11\n", "error in blif definition about y variable\n"},
      // A row too long is found before the mixing.
      {".names a y\n1 1\n0 0 0\n", "error in blif definition about y variable\n"},
      {".names a y\n1 1\n0 0\n",
       "error in blif definition about y variable: its cover mixes rows ending in 1 \\(or "
       "\"-\"\\) with rows ending in 0\n"},
      {".names a b y\n1\n00 0\n", "about y variable: its cover mixes"},
      {".names a y\n0 0\n1 -\n", "about y variable: its cover mixes"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.block);
    std::string text = ".model m\n.inputs a b\n.outputs y\n" + std::string(c.block) + ".end\n";
    EXPECT_EXIT(read_blif_text(text, 0, false), ::testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
