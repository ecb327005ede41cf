// Node requests, AND/OR, derived operations, accessors and their errors.
#include <gtest/gtest.h>

#include "bdd/bddpp.h"

namespace {

// The three variables get indexes 0, 1 and 2 and global ids 2, 3 and 4, so the first node an
// operation creates gets id 5.
struct BddOps : testing::Test {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
};

// a AND b needs exactly one node: on a, then b, else the constant with link -1, which is zero.
// Repeating the AND, or swapping its operands, finds that node again, so the next id stays 6.
TEST_F(BddOps, AndOfTwoVariablesCreatesExactlyOneNode) {
  bdd ab = m.Bdd_and(a, b);
  EXPECT_EQ(m.next_global_id, 6);
  EXPECT_EQ(ab.link_type, 1);
  EXPECT_EQ(ab.node->global_id, 5);
  EXPECT_EQ(ab.node->var_id, 0);
  EXPECT_EQ(ab.node->then_node, b.node);
  EXPECT_EQ(ab.node->else_node, m.node_one);
  EXPECT_EQ(ab.node->else_link_type, -1);
  EXPECT_EQ(std::vector<long>(ab.node->support.begin(), ab.node->support.end()), (std::vector<long>{0, 1}));
  EXPECT_EQ(m.Bdd_and(a, b), ab);
  EXPECT_EQ(m.Bdd_and(b, a), ab);
  EXPECT_EQ(m.next_global_id, 6);
}

// f is built before the counter is read. Every case after that must be settled by a terminal rule
// or by an existing node, and no new global id may be used.
TEST_F(BddOps, TerminalCases) {
  bdd f = m.Bdd_or(m.Bdd_and(a, b), c);
  const long before = m.next_global_id;
  EXPECT_EQ(m.Bdd_and(a, m.Bdd_not(a)), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_or(a, m.Bdd_not(a)), m.Bdd_one());
  EXPECT_EQ(m.Bdd_and(f, m.Bdd_one()), f);
  EXPECT_EQ(m.Bdd_and(m.Bdd_one(), f), f);
  EXPECT_EQ(m.Bdd_or(f, m.Bdd_zero()), f);
  EXPECT_EQ(m.Bdd_and(f, m.Bdd_zero()), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_or(f, m.Bdd_one()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_and(f, f), f);
  EXPECT_EQ(m.Bdd_or(m.Bdd_not(f), m.Bdd_not(f)), m.Bdd_not(f));
  EXPECT_EQ(m.next_global_id, before);
}

// Equal functions get equal handles, so comparing handles compares functions. De Morgan, the
// commuted XOR and XNOR as XOR with a negated operand all land on the same node and link.
TEST_F(BddOps, DerivedOperationsAndCanonicity) {
  EXPECT_EQ(m.Bdd_or(a, b), m.Bdd_not(m.Bdd_and(m.Bdd_not(a), m.Bdd_not(b))));
  EXPECT_EQ(m.Bdd_xor(a, a), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_xnor(a, a), m.Bdd_one());
  bdd f = m.Bdd_xor(a, m.Bdd_or(b, c));
  EXPECT_EQ(m.Bdd_equiv(f, f), 1);
  EXPECT_EQ(m.Bdd_equiv(a, m.Bdd_not(a)), 0);
  EXPECT_EQ(m.Bdd_xor(m.Bdd_or(b, c), a), f);
  EXPECT_EQ(m.Bdd_xnor(a, b), m.Bdd_xor(a, m.Bdd_not(b)));
}

TEST_F(BddOps, AccessorsAndVariableTests) {
  bdd f = m.Bdd_or(m.Bdd_and(a, b), m.Bdd_and(m.Bdd_not(a), c));
  // f is "if a then b else c". Its branches are b and c, and the branches of NOT f carry the
  // negation down to NOT b and NOT c.
  EXPECT_EQ(m.Bdd_then(f), b);
  EXPECT_EQ(m.Bdd_else(f), c);
  EXPECT_EQ(m.Bdd_then(m.Bdd_not(f)), m.Bdd_not(b));
  EXPECT_EQ(m.Bdd_else(m.Bdd_not(f)), m.Bdd_not(c));
  // A constant is its own branch.
  EXPECT_EQ(m.Bdd_then(m.Bdd_zero()), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_else(m.Bdd_one()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_if_index(f), 0);
  EXPECT_EQ(m.Bdd_if_id(m.Bdd_or(b, c)), 1);
  EXPECT_EQ(m.Index_var_by_bdd(c), 2);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_one()), -1);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_zero()), -1);

  struct Case {
    bdd f;
    int is_var, is_negvar;
  };
  for (const Case& k : std::vector<Case>{{a, 1, 0},
                                         {m.Bdd_not(a), 0, 1},
                                         {m.Bdd_one(), 0, 0},
                                         {m.Bdd_zero(), 0, 0},
                                         {f, 0, 0},
                                         {m.Bdd_not(m.Bdd_and(a, b)), 0, 0}}) {
    EXPECT_EQ(m.Bdd_is_var(k.f), k.is_var);
    EXPECT_EQ(m.Bdd_is_negvar(k.f), k.is_negvar);
  }
  // The second argument selects the constant to test for: 1 asks for one and 0 asks for zero. A
  // variable is neither, whether the second argument is 0 or 7.
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_one(), 1), 1);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero(), 1), 0);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero(), 0), 1);
  EXPECT_EQ(m.Bdd_is_tautology(a, 0), 0);
  EXPECT_EQ(m.Bdd_is_tautology(a, 7), 0);
}

TEST_F(BddOps, Dependence) {
  bdd f = m.Bdd_and(a, m.Bdd_not(c));
  EXPECT_EQ(m.Bdd_depends_on(f, a), 1);
  EXPECT_EQ(m.Bdd_depends_on(f, m.Bdd_not(c)), 1);
  EXPECT_EQ(m.Bdd_depends_on(m.Bdd_not(f), c), 1);
  EXPECT_EQ(m.Bdd_depends_on(f, b), 0);
  EXPECT_EQ(m.Bdd_depends_on(m.Bdd_one(), a), 0);
  // Negation of the tested literal is ignored, so NOT c tests c.
  EXPECT_EQ(m.Bdd_depends_on(m.Bdd_zero(), m.Bdd_one()), 1);  // both test "no variable"
}

// A handle of another manager, or an empty handle, makes the index and id queries return -3, and
// Bdd_depends_on returns 0. Each prints its own message, and the expected text must match it
// exactly, including the double space in the last one.
TEST_F(BddOps, ErrorsOnHandlesOfAnotherManager) {
  bddpp_manager other;
  bdd x = other.New_var_last("x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_if_index(x), -3);
  EXPECT_EQ(m.Bdd_if_index(bdd()), -3);
  EXPECT_EQ(m.Bdd_if_id(x), -3);
  EXPECT_EQ(m.Bdd_depends_on(x, x), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!\n"
            "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!\n"
            "Error in bddpp_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!\n"
            "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
            "initialized!\n");
}

TEST_F(BddOps, NodeRequests) {
  int link = -1;
  // Constant and variable shortcuts; the then link goes into link.
  EXPECT_EQ(m.Find_or_create_bdd_node(-1, 1, 1, b.node, c.node, link), m.node_one);
  EXPECT_EQ(link, -1);
  link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(1, -1, -1, m.node_one, m.node_one, link), m.node_one);
  EXPECT_EQ(link, -1);
  link = 1;
  // Index 1 with then link -1 and else link 1 over the constant is "if b then zero else one". That
  // is NOT b, so b's own node comes back with link -1.
  EXPECT_EQ(m.Find_or_create_bdd_node(1, -1, 1, m.node_one, m.node_one, link), b.node);
  EXPECT_EQ(link, -1);  // NOT b
  link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(-2, 1, 1, b.node, c.node, link), nullptr);
  // Then link -1 is moved onto the result: if a then NOT b else c.
  link = 1;
  // The stored node keeps its then edge positive. The then link -1 is moved onto the returned link
  // and the else link is flipped to -1, so the node reads "if a then b else NOT c" and the handle
  // negates it.
  bdd_node* n = m.Find_or_create_bdd_node(0, -1, 1, b.node, c.node, link);
  EXPECT_EQ(link, -1);
  EXPECT_EQ(n->else_link_type, -1);
  EXPECT_EQ(bdd(&m, link, n), m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), m.Bdd_and(m.Bdd_not(a), c)));
}

// A node's index must be less than its children's indexes. Here index 1 over a (index 0) and index
// 2 over b (index 1) are refused with a message, nothing is created, and the next id is unchanged.
TEST_F(BddOps, RefusedRequestsAreReportedAndYieldNoNode) {
  const long before = m.next_global_id;
  int link = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Find_or_create_bdd_node(1, 1, 1, a.node, c.node, link), nullptr);
  EXPECT_EQ(m.Find_or_create_bdd_node(2, 1, 1, m.node_one, b.node, link), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
            "  index 1 is not less than  its then node index (0)\n"
            "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
            "  index 2 is not less than  its else node index (1)\n");
  EXPECT_EQ(m.next_global_id, before);

  // A hand-made node out of order makes AND's own request refused: the
  // result has no node, and nothing dereferences it.
  bdd_node bad(&m, 50, 1, 1, a.node, m.node_one);  // b on top of a
  testing::internal::CaptureStderr();
  bdd r = m.Bdd_and(bdd(&m, 1, &bad), c);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.node, nullptr);
  EXPECT_NE(err.find("Bad call of bddpp_manager::Find_or_create_bdd_node()"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_if_index(r), -3);
  EXPECT_EQ(m.Bdd_is_cube(r), 0);
  testing::internal::GetCapturedStderr();
}

using BddOpsDeathTest = BddOps;

TEST_F(BddOpsDeathTest, NullOperands) {
  int link = 1;
  // The node-level form prints both operand addresses, here a pointer and 0, before exiting with
  // code 1. The handle form prints only the first line.
  EXPECT_EXIT(m.Bdd_and(1, a.node, 1, nullptr, link), testing::ExitedWithCode(1),
              "^ERROR: call bddpp_manager::Bdd_and\\(\\) with null reference\nBdd_and\\(0x[0-9a-f]+,0\\)\n$");
  EXPECT_EXIT(m.Bdd_or(bdd(), a), testing::ExitedWithCode(1),
              "^ERROR: call bddpp_manager::Bdd_or\\(\\) with null reference\n$");
}

// The AND of this node with c reduces to a node on a, whose index 0 is below both operand indexes.
// The result check prints x, y and the result, then exits with code 1. A negated operand is
// printed with NOT after "x=".
TEST_F(BddOpsDeathTest, ResultCheckDumpsTheThreeDiagrams) {
  // A hand-made redundant node on b whose branches are both a: its AND with
  // c collapses to a node on a, above both operands.
  bdd_node redundant(&m, 60, 1, 1, a.node, a.node);
  EXPECT_EXIT(m.Bdd_and(bdd(&m, 1, &redundant), c), testing::ExitedWithCode(1),
              "^INTERNAL ERROR in Bdd_and\\(\\): result has an index \\(0\\) less than the operands "
              "\\(1\\) and \\(2\\)!\n\n\nx= \n     if b \\(node: 0,index: 1\\)\n.*"
              "y=\n     c \\(node: 3,index: 2\\)\nresult=\n     if a \\(node: 4,index: 0\\)\n");
  EXPECT_EXIT(m.Bdd_or(bdd(&m, -1, &redundant), c), testing::ExitedWithCode(1),
              "^INTERNAL ERROR in Bdd_or\\(\\): result has an index \\(0\\) less than the operands "
              "\\(1\\) and \\(2\\)!\n\n\nx= NOT\n");
}

}  // namespace
