// Sum-of-products covers and the text renderings.
#include <gtest/gtest.h>

#include <sstream>

#include "bdd/bddpp.h"

namespace {

// Member initializers run in declaration order, so m exists before a..d are created, and a, b, c,
// d get indices 0..3.
struct BddSop : testing::Test {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
  bdd d = m.New_var_last("d");
  bdd AND(bdd f, bdd g) { return m.Bdd_and(f, g); }
  bdd OR(bdd f, bdd g) { return m.Bdd_or(f, g); }
  bdd NOT(bdd f) { return m.Bdd_not(f); }
  std::vector<bdd> sop(const bdd& f, int mode) {
    // The prefilled entries would show up in the result if Bdd_sop appended instead of replacing.
    std::list<bdd> cover{m.Bdd_one(), m.Bdd_one()};  // emptied first
    m.Bdd_sop(f, cover, mode);
    return {cover.begin(), cover.end()};
  }
  std::vector<bdd> sop0(const bdd& f) {
    std::list<bdd> cover{m.Bdd_one()};
    m.Bdd_sop_0(f, cover);
    return {cover.begin(), cover.end()};
  }
};

// Expected covers are compared as vectors, so the order of the cubes is checked as well as their
// set.
TEST_F(BddSop, Covers) {
  struct Case {
    const char* what;
    bdd f;
    std::vector<bdd> disjoint, prime;
  };
  // a.b + !a.c + b.c, where b.c is the consensus of the other two and is covered by them, so
  // neither cover keeps it.
  const bdd consensus = OR(OR(AND(a, b), AND(NOT(a), c)), AND(b, c));
  for (const Case& k : std::vector<Case>{
           {"true", m.Bdd_one(), {m.Bdd_one()}, {m.Bdd_one()}},
           {"false", m.Bdd_zero(), {}, {m.Bdd_zero()}},
           {"a", a, {a}, {a}},
           {"not a", NOT(a), {NOT(a)}, {NOT(a)}},
           {"a or b", OR(a, b), {a, AND(NOT(a), b)}, {a, b}},
           {"consensus", consensus, {AND(a, b), AND(NOT(a), c)}, {AND(a, b), AND(NOT(a), c)}},
           {"a or not b and c", OR(a, AND(NOT(b), c)), {a, AND(NOT(a), AND(NOT(b), c))}, {a, AND(NOT(b), c)}},
           // Disjoint cubes a.b, a.!b.c.. expand to primes; a.c is dropped
           // as redundant once b.c and a.!b.. are known.
           {"three of four",
            OR(OR(AND(a, b), AND(b, c)), AND(a, c)),
            {AND(a, b), AND(a, AND(NOT(b), c)), AND(NOT(a), AND(b, c))},
            {AND(a, b), AND(a, c), AND(b, c)}},
       }) {
    SCOPED_TRACE(k.what);
    // For "false" the disjoint cover is empty while the prime cover holds the zero function
    // itself.
    EXPECT_EQ(sop0(k.f), k.disjoint);
    EXPECT_EQ(sop(k.f, 0), k.disjoint);
    EXPECT_EQ(sop(k.f, 1), k.prime);
    // Mode 5 is expected to give the same covers as mode 1 in every case here.
    EXPECT_EQ(sop(k.f, 5), k.prime);
  }
}

TEST_F(BddSop, CyclicCoverKeepsEveryNonRedundantPrime) {
  // a.!b + !a.c + b.!c: the disjoint cubes a.b.!c, a.!b, !a.b, !a.!b.c
  // expand to b.!c, a.!b, !a.b, !b.c, and none of the four is covered by
  // the other three (irredundant, though not minimum).
  const bdd f = OR(OR(AND(a, NOT(b)), AND(NOT(a), c)), AND(b, NOT(c)));
  // With a last argument of 0 the printed cubes are the disjoint cover named in the comment above.
  EXPECT_EQ(m.Print_sop_to_String_pref_suff(" + ", ".", "!", "", f, "", "", 0),
            "a.b.!c + a.!b + !a.b + !a.!b.c");
  std::vector<bdd> primes = sop(f, 1);
  EXPECT_EQ(primes, (std::vector<bdd>{AND(b, NOT(c)), AND(a, NOT(b)), AND(NOT(a), b), AND(NOT(b), c)}));
  // Comparing handles tests function equality because equal functions are expected to share one
  // handle.
  for (std::size_t k = 0; k < primes.size(); ++k) {
    bdd others = m.Bdd_zero();
    for (std::size_t j = 0; j < primes.size(); ++j)
      if (j != k) others = OR(others, primes[j]);
    EXPECT_NE(others, f);
  }
}

TEST_F(BddSop, EqualPrimesAreKeptOnce) {
  // Disjoint cubes a.b, a.!b.c, !a.c; the last two both expand to c, and
  // only one copy survives the redundancy removal.
  const bdd f = OR(AND(a, b), c);
  EXPECT_EQ(m.Print_sop_to_String_pref_suff(" + ", ".", "!", "", f, "", "", 0), "a.b + a.!b.c + !a.c");
  EXPECT_EQ(sop(f, 1), (std::vector<bdd>{AND(a, b), c}));
}

using BddSopDeathTest = BddSop;

// Bdd_sop on a handle from another manager must exit with code 1 and a message showing the
// handle's manager, link type, node and signature. A default bdd, with link 0 and a null node,
// prints an empty signature.
TEST_F(BddSopDeathTest, CoverOfAnotherManager) {
  bddpp_manager other;
  bdd x = other.New_var_last("x");
  std::list<bdd> cover;
  EXPECT_EXIT(m.Bdd_sop(x, cover, 1), testing::ExitedWithCode(1),
              "^ERROR in bddpp_manager::Bdd_sop\\(\\):\n   bdd : adr manager= .*, link type =1, "
              "adr node= .*, node signature: [0-9]+, is not allocated or associated with a bad "
              "BDD manager...\n$");
  EXPECT_EXIT(m.Bdd_sop(bdd(), cover, 1), testing::ExitedWithCode(1),
              "link type =0, adr node= 0, , is not allocated");
}

using BddPrint = BddSop;

// The arguments are the or, and, not and not-closing strings, the function, then the prefix and
// suffix wrapped around each variable name, and the mode. Example: prefix "s.", not "~(" and
// closing ")" give "~(s.a)". Constants print as "1" or "0" whatever the operators, and an empty
// and-string runs names together as "ab".
TEST_F(BddPrint, SumsAndProducts) {
  struct Case {
    bdd f;
    const char *or_op, *and_op, *not_op, *not_end, *prefix, *suffix;
    std::string expected;
  };
  const bdd f = OR(a, AND(NOT(b), c));
  for (const Case& k : std::vector<Case>{
           {f, " + ", " * ", "!", "", "", "", "a + !b * c"},
           {f, "+", ".", "!", "", "", "", "a+!b.c"},
           {m.Bdd_one(), " + ", " * ", "!", "", "", "", "1"},
           {m.Bdd_zero(), "+", ".", "~", "", "<", ">", "0"},
           {AND(a, NOT(b)), "", "", "", "", "", "", "ab"},
           {NOT(a), "+", ".", "not(", ")", "[", "]", "not([a])"},
           {OR(AND(a, b), AND(NOT(a), NOT(d))), " | ", "&", "~(", ")", "s.", "", "s.a&s.b | ~(s.a)&~(s.d)"},
       }) {
    EXPECT_EQ(
        m.Print_sop_to_String_pref_suff(k.or_op, k.and_op, k.not_op, k.not_end, k.f, k.prefix, k.suffix, 1),
        k.expected);
  }
  EXPECT_EQ(m.Print_sop_to_String_pref_suff("+", ".", "!", "", m.Bdd_zero(), "", "", 0), "0");
  // A single product prints with its literals in variable order; the zero function prints as "0".
  EXPECT_EQ(m.Print_product_to_String_pref_suff(".", "!", "", AND(AND(a, NOT(b)), d), "", ""), "a.!b.d");
  EXPECT_EQ(m.Print_product_to_String_pref_suff(".", "!", "", m.Bdd_zero(), "", ""), "0");
  std::ostringstream out;
  m.Print_sop(" + ", " * ", "!", "", out, OR(AND(a, b), NOT(c)), 1);
  EXPECT_EQ(out.str(), "a * b + !c");
}

TEST_F(BddPrint, TreeOfAAndB) {
  std::ostringstream out;
  // The node and index numbers are written by the walk: the terminal prints index -1, and a
  // complemented else edge is shown wrapped in not(.
  m.Print_bdd_structure(out, AND(a, b));
  EXPECT_EQ(out.str(),
            "if a (node: 0,index: 0)\n"
            "  b (node: 1,index: 1)\n"
            "else (not a)\n"
            "  not(\n"
            "      1 (node: 2,index: -1)\n"
            "     )\n");
  std::ostringstream neg;
  m.Print_bdd_structure(neg, NOT(a));
  EXPECT_EQ(neg.str(), "not(\n     a (node: 0,index: 0)\n   )\n");
}

TEST_F(BddPrint, SharedNodeIsWrittenOnce) {
  // a XOR (b AND c): both branches of the root lead to the node of b AND c.
  bdd f = m.Bdd_xor(a, AND(b, c));
  // Normalizing to a plain root makes then_node and else_node refer to the stored node's own
  // children.
  if (f.link_type == -1) f = NOT(f);
  ASSERT_EQ(f.node->then_node, f.node->else_node);
  std::ostringstream out;
  m.Print_bdd_structure(out, f);
  EXPECT_EQ(out.str(),
            "if a (node: 0,index: 0)\n"
            "  if b (node: 1,index: 1)\n"
            "    c (node: 2,index: 2)\n"
            "  else (not b)\n"
            "    not(\n"
            "        1 (node: 3,index: -1)\n"
            "       )\n"
            "else (not a)\n"
            "  not(\n"
            "      already found node: 1\n"
            "     )\n");
  // The printing walk leaves the inner nodes marked; the clearing walks undo it.
  EXPECT_EQ(f.node->mark, 1);
  m.Bdd_clear_marks(f.node);
  EXPECT_EQ(f.node->mark, 0);
  EXPECT_EQ(f.node->then_node->mark, 0);
  f.node->then_node->mark = 1;
  m.node_one->mark = 1;
  m.Bdd_global_clear_marks();
  EXPECT_EQ(f.node->then_node->mark, 0);
  EXPECT_EQ(m.node_one->mark, 0);
}

TEST_F(BddPrint, Numbering) {
  bdd f = OR(AND(a, b), c);
  m.Bdd_global_clear_marks();
  // Numbering starts at the start value, gives each unmarked node the next number, and returns the
  // next free value. Marks are cleared first because a marked node is skipped, as the second call
  // shows by returning 20 unchanged.
  EXPECT_EQ(m.Bdd_incremental_id(f.node, 10), 14);  // f, b, 1, c
  EXPECT_EQ(f.node->incremental_id, 10);
  EXPECT_EQ(m.Bdd_incremental_id(f.node, 20), 20);  // already marked
  testing::internal::CaptureStderr();
  // A null root prints a warning on stderr and returns the start value.
  EXPECT_EQ(m.Bdd_incremental_id(nullptr, 3), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!\n");
  std::ostringstream out;
  // Chars writes the character count times, and a count of 0 writes nothing.
  m.Chars('-', 3, out);
  m.Chars('x', 0, out);
  EXPECT_EQ(out.str(), "---");
}

}  // namespace
