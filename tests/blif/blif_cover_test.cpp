// Cover conversion: the function each .names block defines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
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
    EXPECT_EQ(truth_table(r.declarations, "y", c.inputs), c.table);
  }
}

TEST(BlifCover, LeftMemberIsThePlainVariable) {
  blif_read r = read_blif_text(".model m\n.inputs a\n.outputs y\n.names a y\n1 0\n.end\n", 0);
  ASSERT_EQ(r.status, 0);
  b_autom_dec* d = r.declarations;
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

// The conversion as the cover's definition states it: each row's literals
// ANDed in column order, the products ORed in row order, the whole negated
// for OFF rows.
bdd plain_conversion(bddpp_manager& m, const std::vector<std::string>& names,
                     const std::list<std::list<int>>& rows) {
  const std::size_t n = names.size();
  bdd f = m.Bdd_zero();
  bool off = false;
  for (const std::list<int>& row : rows) {
    bdd p = m.Bdd_one();
    std::size_t i = 0;
    for (int value : row) {
      if (i + 1 < n && value == 0) p = m.Bdd_and(p, m.Bdd_not(m.Bdd_var_by_name(names[i])));
      if (i + 1 < n && value == 1) p = m.Bdd_and(p, m.Bdd_var_by_name(names[i]));
      ++i;
    }
    off = row.size() == n && row.back() == 0;
    f = m.Bdd_or(f, p);
  }
  return off ? m.Bdd_not(f) : f;
}

// The diagram under f, node for node: variable, complement of the else
// edge, children by their number in a then-first walk.
std::string structure(const bdd& f) {
  std::map<const bdd_node*, int> number;
  std::vector<const bdd_node*> walk;
  std::vector<const bdd_node*> stack{f.node};
  while (!stack.empty()) {
    const bdd_node* n = stack.back();
    stack.pop_back();
    if (!number.emplace(n, static_cast<int>(walk.size())).second) continue;
    walk.push_back(n);
    if (n->then_node == nullptr) continue;
    stack.push_back(n->else_node);
    stack.push_back(n->then_node);
  }
  std::ostringstream out;
  out << f.link_type << ':';
  for (const bdd_node* n : walk) {
    if (n->then_node == nullptr) continue;
    out << ' ' << n->var_id << '?' << number[n->then_node] << ':' << n->else_link_type * number[n->else_node];
  }
  return out.str();
}

// Random blocks over variables declared in a random order, columns in any
// order and repeated, short rows, don't cares: every equation the
// conversion makes is the node the plain conversion makes, with the same
// left member, on managers that have seen the same blocks before.
TEST(BlifCover, SameFunctionsAsThePlainConversion) {
  std::mt19937 random(13);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int k = 1 + static_cast<int>(random() % 7);
    std::vector<std::string> order;
    for (int i = 0; i < k; ++i) order.push_back("v" + std::to_string(i));
    std::shuffle(order.begin(), order.end(), random);
    bddpp_manager plain;
    bddpp_manager fast;
    Bddexpressionwood wood(&fast);
    for (const std::string& name : order) {
      plain.New_var_last(name);
      wood.New_var_last(name);
    }
    for (int block = 0; block < 3; ++block) {
      std::vector<std::string> names;
      const int width = 1 + static_cast<int>(random() % 9);
      for (int i = 0; i < width; ++i) names.push_back(order[random() % order.size()]);
      const bool off = random() % 3 == 0;
      std::list<std::list<int>> rows;
      const int count = static_cast<int>(random() % 5);
      for (int r = 0; r < count; ++r) {
        std::list<int> row;
        const std::size_t length = random() % 4 != 0 ? names.size() : 1 + random() % names.size();
        const bool full = length == names.size();
        for (std::size_t i = 0; i + 1 < length; ++i) row.push_back(static_cast<int>(random() % 3));
        row.push_back(full ? (off ? 0 : 1 + static_cast<int>(random() % 2)) : static_cast<int>(random() % 3));
        if (off && !full) continue;  // a short row is an ON row
        rows.push_back(row);
      }
      const bdd expected = plain_conversion(plain, names, rows);
      class_equation_blif e;
      e.vars.assign(names.begin(), names.end());
      e.pla = rows;
      Bddexpression* got = e.bddexpression_convert(&wood);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(structure(got->definition), structure(expected));
      EXPECT_EQ(got->name, names.back());
      EXPECT_TRUE(got->left_member == fast.Bdd_var_by_name(names.back()));
    }
  }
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
