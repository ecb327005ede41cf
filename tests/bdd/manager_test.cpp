// Manager, variables, nodes, signatures and the handle description.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bdd/bddpp.h"

namespace {

// A fresh manager holds one node, the constant with global id 1, so the next id handed out is 2.
// One and zero share that node and differ only in the handle's link, 1 for one and -1 for zero,
// which is why the two handles compare unequal although their nodes are equal.
TEST(BddManager, FreshManagerHasOnlyTheConstant) {
  bddpp_manager m;
  EXPECT_EQ(m.variables_number, 0);
  EXPECT_EQ(m.arrays_size, 16);
  EXPECT_EQ(m.next_global_id, 2);
  ASSERT_NE(m.node_one, nullptr);
  EXPECT_EQ(m.node_one->global_id, 1);
  EXPECT_EQ(m.node_one->var_id, -1);
  EXPECT_EQ(m.node_one->signature, -1);
  EXPECT_TRUE(m.node_one->support.empty());
  EXPECT_EQ(m.Bdd_one().node, m.Bdd_zero().node);
  EXPECT_NE(m.Bdd_one(), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_one(), bdd(&m, 1, m.node_one));
  EXPECT_EQ(m.Bdd_zero(), bdd(&m, -1, m.node_one));
  EXPECT_EQ(Bdd_version(), "4.6");
}

// Asking again for the name "a" returns the existing variable without using a global id, so after
// two distinct names the next id is 4. A variable's node has the constant on both branches with
// else link -1, so it reads as "then one, else zero".
TEST(BddManager, VariablesGetIdsIndexesAndGlobalIdsInOrder) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  EXPECT_EQ(m.New_var_last("a"), a);
  EXPECT_EQ(m.variables_number, 2);
  EXPECT_EQ(a.node->global_id, 2);
  EXPECT_EQ(b.node->global_id, 3);
  EXPECT_EQ(m.next_global_id, 4);
  EXPECT_EQ(a.node->var_id, 0);
  EXPECT_EQ(a.node->then_node, m.node_one);
  EXPECT_EQ(a.node->else_node, m.node_one);
  EXPECT_EQ(a.node->else_link_type, -1);
  EXPECT_EQ(std::vector<long>(a.node->support.begin(), a.node->support.end()), std::vector<long>{0});
  EXPECT_EQ(m.Bdd_var_by_name("b"), b);
  EXPECT_EQ(m.Bdd_var_by_id(1), b);
  EXPECT_EQ(m.Bdd_var_by_index(0), a);
  EXPECT_EQ(m.Index_var_by_name("b"), 1);
  EXPECT_EQ(m.Name_var_by_index(1), "b");
  EXPECT_EQ(m.New_node_var_last("b"), b.node);
}

// A borrowed name makes the same variable as a copied one; only where its
// bytes live differs. A name met again gives the existing variable.
TEST(BddManager, BorrowedNamesMakeTheSameVariablesAsCopies) {
  // The last entry repeats the first, so both managers must hand back the existing variable there.
  // Entry 1 is the long name that the pointer checks below rely on.
  const std::vector<std::string> names = {"a", "a_signal_name_longer_than_sso", "", "b", "a"};
  bddpp_manager copied, borrowing;
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    const bdd c = copied.New_var_last(n);
    const bdd b = borrowing.New_var_last_borrowed(n);
    EXPECT_EQ(b.node->global_id, c.node->global_id);
    EXPECT_EQ(b.node->var_id, c.node->var_id);
    EXPECT_EQ(borrowing.Index_var_by_name(n), copied.Index_var_by_name(n));
  }
  EXPECT_EQ(borrowing.var_names, copied.var_names);
  // The borrowing manager keeps a pointer into the caller's string, so that string must stay alive
  // and unchanged while the manager uses the name. The copying manager keeps its own bytes.
  EXPECT_EQ(borrowing.var_names[1].data(), names[1].data());
  EXPECT_NE(copied.var_names[1].data(), names[1].data());
}

// Sixteen variables fill the initial arrays, and the seventeenth doubles them to 32. Lookups by
// name and by index still work after the growth, and global ids keep counting from 2.
TEST(BddManager, SeventeenthVariableDoublesTheArrays) {
  bddpp_manager m;
  std::vector<bdd> vars;
  for (int i = 0; i < 16; ++i) vars.push_back(m.New_var_last("v" + std::to_string(i)));
  EXPECT_EQ(m.arrays_size, 16);
  vars.push_back(m.New_var_last("v16"));
  EXPECT_EQ(m.arrays_size, 32);
  EXPECT_EQ(m.variables_number, 17);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(m.Bdd_var_by_name("v" + std::to_string(i)), vars[i]);
    EXPECT_EQ(m.Name_var_by_index(i), "v" + std::to_string(i));
    EXPECT_EQ(vars[i].node->global_id, i + 2);
  }
}

// The out-of-range cases answer differently. Index -1 gives one silently, while index 1 gives an
// empty handle and prints a message. Id -1 gives zero and prints a message. An unknown name or
// index silently gives zero, -1 or "?".
TEST(BddManager, LookupsOutOfRange) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_var_by_index(-1), m.Bdd_one());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_var_by_index(1), bdd());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "calling bddpp_manager::Bdd_var_by_index() with index= 1 :out of range!\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_var_by_id(-1), m.Bdd_zero());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "calling bddpp_manager::Bdd_var_by_id() with id= -1 :out of range!\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(m.Bdd_var_by_name("zz"), m.Bdd_zero());
  EXPECT_EQ(m.Index_var_by_name("zz"), -1);
  EXPECT_EQ(m.Name_var_by_index(1), "?");
  EXPECT_EQ(m.Name_var_by_index(-1), "?");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(m.Name_var_by_bdd(a), "a");
}

// Constants are named "1" and "0". Any other function is named after its top variable, ignoring
// negation, so a OR b, whose top is a at index 0, gives "a".
TEST(BddManager, NameVarByBdd) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_one()), "1");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_zero()), "0");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_not(b)), "b");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_or(a, b)), "a");
}

// A handle from another manager ends the process with code 1. The output first gives Bdd_if_id's
// message, then Name_var_by_bdd's, then the handle in the same form the stream operator writes.
TEST(BddManagerDeathTest, NameVarByBddOfAnotherManager) {
  bddpp_manager m, other;
  other.New_var_last("x");
  bdd x = other.Bdd_var_by_name("x");
  EXPECT_EXIT(m.Name_var_by_bdd(x), testing::ExitedWithCode(1),
              "Error in bddpp_manager::Bdd_if_id\\(\\): bad Bdd manager or bdd not initialized!\n"
              "error in bddpp_manager::Name_var_by_bdd\\(\\)\n"
              "bdd defined by: adr manager= .*, link type =1, adr node= .*, node signature: .*, "
              "is not correct ...\n"
              "\\(typebdd = 0\\)\n");
}

TEST(BddManager, Signature) {
  bddpp_manager m;
  // Only the link changes between the first two expectations, and the signatures differ by exactly
  // one. A negative first argument comes back unchanged as the signature.
  bdd_node t(nullptr, 5, -1, 1, nullptr, nullptr);
  bdd_node e(nullptr, 7, -1, 1, nullptr, nullptr);
  EXPECT_EQ(bdd_node_signature(2, 1, &t, &e), 4398056996879LL);
  EXPECT_EQ(bdd_node_signature(2, -1, &t, &e), 4398056996878LL);
  EXPECT_EQ(bdd_node_signature(-1, 1, &t, &e), -1);
  EXPECT_EQ(bdd_node_signature(-3, 1, &t, &e), -3);
  bdd a = m.New_var_last("a");
  // Variable node 0: then and else are the constant (global id 1), link -1.
  EXPECT_EQ(a.node->signature, (1LL << 21) | (1LL << 1));
}

// The handle prints the manager and node addresses, the link and the node signature. An empty
// handle prints link 0, leaves out the signature and ends with a space.
TEST(BddManager, HandleDescription) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  std::ostringstream with_node, empty;
  with_node << m.Bdd_not(a);
  std::ostringstream expected;
  expected << "adr manager= " << static_cast<const void*>(&m)
           << ", link type =-1, adr node= " << static_cast<const void*>(a.node)
           << ", node signature: " << a.node->signature;
  EXPECT_EQ(with_node.str(), expected.str());
  empty << bdd();
  EXPECT_EQ(empty.str().rfind("adr manager= ", 0), 0u);
  EXPECT_NE(empty.str().find(", link type =0, adr node= "), std::string::npos);
  EXPECT_EQ(empty.str().find("signature"), std::string::npos);
  EXPECT_EQ(empty.str().back(), ' ');
}

TEST(BddManager, MapIntegrateReplacesTheNodeUnderTheSameKey) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd ab = m.Bdd_and(a, b);
  // A hand-made twin of the AND node takes its place in the unique table.
  bdd_node twin(&m, 99, 0, -1, b.node, m.node_one);
  int link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, -1, b.node, m.node_one, link), &twin);
  EXPECT_NE(ab.node, &twin);
  // Map_integrate stores the node under its key again, replacing the twin, so the same request
  // then returns the node built by Bdd_and.
  m.Map_integrate(ab.node);
  EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, -1, b.node, m.node_one, link), ab.node);
}

}  // namespace
