// Literal arrays, evaluation, satisfying cubes, restriction, quantification,
// reduction and support queries.
#include <gtest/gtest.h>

#include "bdd/bddpp.h"

namespace {

struct BddEval : testing::Test {
  bddpp_manager m;
  // a, b and c are created in that order and take indices 0, 1 and 2, which are the positions in
  // every literal or value array below.
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
  bdd AND(bdd f, bdd g) { return m.Bdd_and(f, g); }
  bdd OR(bdd f, bdd g) { return m.Bdd_or(f, g); }
  bdd NOT(bdd f) { return m.Bdd_not(f); }
  std::vector<int> literals(const bdd& f) {
    // Filled with -7 so that any slot Bdd_to_literals does not write shows up in the comparison.
    std::vector<int> v(3, -7);
    m.Bdd_to_literals(f, v.data());
    return v;
  }
};

TEST_F(BddEval, LiteralsAndCubes) {
  // In a literal array, 2 leaves the variable free, 1 asks for it true and 0 asks for it false.
  std::vector<int> all_free{2, 2, 2}, only_b{2, 1, 2}, not_a{0, 2, 2};
  EXPECT_EQ(m.Literals_to_bdd(all_free.data()), m.Bdd_one());
  EXPECT_EQ(m.Literals_to_bdd(only_b.data()), b);
  EXPECT_EQ(m.Literals_to_bdd(not_a.data()), NOT(a));
  bdd cube = AND(a, NOT(c));
  std::vector<int> lits = literals(cube);
  EXPECT_EQ(lits, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(m.Literals_to_bdd(lits.data()), cube);
  EXPECT_EQ(literals(AND(NOT(a), AND(b, NOT(c)))), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(literals(NOT(b)), (std::vector<int>{2, 0, 2}));
  testing::internal::CaptureStderr();
  // Constant 0 gives every literal free and prints no warning, while the null node below gives the
  // same array but warns.
  EXPECT_EQ(literals(m.Bdd_zero()), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  std::vector<int> v(3, 0);
  m.Bdd_node_to_literals(1, nullptr, v.data());
  EXPECT_EQ(v, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !\n");
}

TEST_F(BddEval, ThreeValuedEvaluation) {
  struct Case {
    bdd f;
    std::vector<int> values;
    int expected;
  };
  const bdd ab = AND(a, b), a_or_b = OR(a, b);
  // Values are 0, 1 or 2 (unknown), and a function gives 2 when its known variables still allow
  // both results. The XNOR with c = 0 stays 2 because c is not among its variables. OR(AND(a,b),
  // AND(NOT a, b)) is b, so b = 1 decides it even with a unknown.
  for (const Case& k : std::vector<Case>{{ab, {1, 1, 2}, 1},
                                         {ab, {0, 2, 2}, 0},
                                         {ab, {1, 2, 2}, 2},
                                         {a_or_b, {2, 1, 2}, 1},
                                         {a_or_b, {2, 0, 2}, 2},
                                         {NOT(a_or_b), {2, 0, 0}, 2},
                                         {NOT(a_or_b), {2, 1, 0}, 0},
                                         {OR(AND(a, b), AND(NOT(a), b)), {2, 1, 2}, 1},
                                         {m.Bdd_xor(a, c), {2, 2, 2}, 2},
                                         {m.Bdd_one(), {2, 2, 2}, 1},
                                         {m.Bdd_zero(), {2, 2, 2}, 0},
                                         {m.Bdd_or(a, NOT(a)), {2, 2, 2}, 1},
                                         {OR(AND(a, b), AND(NOT(a), NOT(b))), {2, 2, 2}, 2},
                                         {OR(AND(a, b), AND(NOT(a), NOT(b))), {2, 2, 0}, 2},
                                         {OR(AND(a, c), AND(NOT(a), c)), {2, 2, 1}, 1}}) {
    std::vector<int> values = k.values;
    EXPECT_EQ(m.Bdd_eval_for_literal(k.f, values.data()), k.expected);
  }
}

TEST_F(BddEval, SatisfyAndCubeTest) {
  // The satisfying cube takes the then branch first: OR(a, b) yields a alone.
  EXPECT_EQ(m.Bdd_satisfy(OR(a, b)), a);
  EXPECT_EQ(m.Bdd_satisfy(AND(NOT(a), c)), AND(NOT(a), c));
  EXPECT_EQ(m.Bdd_satisfy(OR(AND(NOT(a), b), AND(a, NOT(c)))), AND(a, NOT(c)));
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_one()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_zero()), m.Bdd_zero());
  std::vector<int> v{2, 2, 2};
  // With link type -1 on the one node it returns 0 and leaves v untouched. On f below it sets a
  // and b to 1 and leaves c free.
  EXPECT_EQ(m.Bdd_OneSat(m.node_one, -1, v.data()), 0);
  EXPECT_EQ(v, (std::vector<int>{2, 2, 2}));
  bdd f = OR(AND(a, b), c);
  EXPECT_EQ(m.Bdd_OneSat(f.node, f.link_type, v.data()), 1);
  EXPECT_EQ(v, (std::vector<int>{1, 1, 2}));

  struct Case {
    bdd f;
    int cube;
  };
  // Both constants count as cubes; a negated conjunction and a disjunction do not.
  for (const Case& k : std::vector<Case>{{m.Bdd_one(), 1},
                                         {m.Bdd_zero(), 1},
                                         {a, 1},
                                         {NOT(a), 1},
                                         {AND(NOT(a), b), 1},
                                         {NOT(AND(NOT(a), b)), 0},
                                         {OR(a, b), 0}}) {
    EXPECT_EQ(m.Bdd_is_cube(k.f), k.cube);
  }
}

TEST_F(BddEval, Restriction) {
  bdd f = OR(AND(a, b), c);
  // A constant used as the cube leaves f unchanged.
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_one()), f);
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_zero()), f);
  EXPECT_EQ(m.Bdd_cube_reduce(AND(a, b), a), b);
  EXPECT_EQ(m.Bdd_cube_reduce(AND(a, b), NOT(a)), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_cube_reduce(NOT(f), AND(NOT(a), NOT(c))), m.Bdd_one());
  // Setting b = 1 in a.b + c leaves a + c.
  EXPECT_EQ(m.Bdd_cube_reduce(f, b), OR(a, c));
  // x before y before z: no x node with two equal branches is made.
  bddpp_manager n;
  bdd x = n.New_var_last("x"), y = n.New_var_last("y"), z = n.New_var_last("z");
  bdd g = n.Bdd_or(n.Bdd_and(x, y), n.Bdd_and(n.Bdd_not(x), n.Bdd_and(y, z)));
  // next_global_id is unchanged after the restriction, so restricting g by z = 1 to y makes no new
  // node.
  const long before = n.next_global_id;
  EXPECT_EQ(n.Bdd_cube_reduce(g, z), y);
  EXPECT_EQ(n.next_global_id, before);
}

TEST_F(BddEval, QuantificationAndReduction) {
  // The polarity of the cube's literal is ignored here: quantifying over a or over NOT a gives the
  // same b.
  EXPECT_EQ(m.Bdd_exist(AND(a, b), a), b);
  EXPECT_EQ(m.Bdd_exist(AND(a, b), NOT(a)), b);
  EXPECT_EQ(m.Bdd_exist(AND(NOT(a), b), a), b);
  EXPECT_EQ(m.Bdd_exist(m.Bdd_xor(a, b), b), m.Bdd_one());
  bdd f = OR(a, c);
  EXPECT_EQ(m.Bdd_exist(f, AND(a, b)), f);
  EXPECT_EQ(m.Bdd_exist(b, a), b);
  EXPECT_EQ(m.Bdd_reduce(AND(a, b), c), AND(a, b));
  // Restricting by a and NOT c turns a.b into b; the condition c, which a.b does not read, leaves
  // it unchanged.
  EXPECT_EQ(m.Bdd_reduce(AND(a, b), AND(a, NOT(c))), b);
  // A condition that is not a cube: the conjunction of f restricted by each
  // then-first cube of it (a, then NOT a AND c; b AND c, then NOT b AND NOT c).
  bdd g = OR(AND(a, b), AND(NOT(a), c));
  EXPECT_EQ(m.Bdd_reduce(g, OR(a, c)), b);
  EXPECT_EQ(m.Bdd_reduce(g, m.Bdd_xnor(b, c)), m.Bdd_zero());
}

TEST_F(BddEval, SupportQueries) {
  EXPECT_TRUE(m.set_of_index_depend_on(m.Bdd_one()).empty());
  EXPECT_EQ(m.set_of_index_depend_on(OR(AND(a, b), c)), (std::set<long>{0, 1, 2}));
  // In this manager ids coincide with indices, so the support of NOT(a.c) is {0, 2}.
  EXPECT_EQ(m.set_of_id_depend_on(NOT(AND(a, c))), (std::set<long>{0, 2}));
  std::vector<int> present(3, 7);
  // Every entry is overwritten with 0 or 1, replacing the 7 it was filled with.
  m.Present_variables(OR(b, c), present.data());
  EXPECT_EQ(present, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(m.exists_common_variables(AND(a, b), OR(b, c)), 1);
  EXPECT_EQ(m.exists_common_variables(a, OR(b, c)), 0);
  EXPECT_EQ(m.exists_common_variables(m.Bdd_one(), a), 0);
  bddpp_manager other;
  bdd x = other.New_var_last("x");
  // A BDD from another manager gives an empty support and a warning. The second warning comes from
  // exists_common_variables on the next line, which reports with the same message.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(m.set_of_index_depend_on(x).empty());
  EXPECT_EQ(m.exists_common_variables(a, x), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager\n"
            "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager\n");
}

using BddEvalDeathTest = BddEval;

TEST_F(BddEvalDeathTest, FatalErrors) {
  std::vector<int> v(3, 2);
  // Asking for the literals of constant 1 exits with code 1 rather than returning free literals as
  // constant 0 does.
  EXPECT_EXIT(m.Bdd_to_literals(m.Bdd_one(), v.data()), testing::ExitedWithCode(1),
              "^ERROR in  bddpp_manager::Bdd_node_to_literals\\(\\) :\nconstant 1 is not a literal "
              "...\n$");
  bddpp_manager other;
  bdd x = other.New_var_last("x");
  other.New_var_last("y");
  other.New_var_last("z");
  other.New_var_last("t");
  // t has index 3, which m, holding only 3 variables, does not know, so evaluating it in m exits.
  bdd t = other.Bdd_var_by_name("t");
  EXPECT_EXIT(m.Bdd_eval_for_literal(t, v.data()), testing::ExitedWithCode(1),
              "^error in bddpp_manager::Bdd_eval\\(\\): unknown bdd type ...\n$");
  EXPECT_EXIT(m.Bdd_eval_for_literal(bdd(), v.data()), testing::ExitedWithCode(1), "unknown bdd type");
  EXPECT_EXIT(m.Bdd_OneSat(nullptr, 1, v.data()), testing::ExitedWithCode(1),
              "^ERROR: call bddpp_manager::Bdd_OneSat\\(\\) with null reference\n$");
  EXPECT_EXIT(m.Bdd_cube_reduce(bdd(), a), testing::ExitedWithCode(1),
              "^Error in Bdd_cube_reduce\\(\\): bdd has a Null pointer!\n$");
  EXPECT_EXIT(m.Bdd_cube_reduce(a, bdd()), testing::ExitedWithCode(1),
              "^Error in Bdd_cube_reduce\\(\\): assertion has a Null pointer!\n$");
  int link = 1;
  EXPECT_EXIT(m.Bdd_cube_reduce(1, nullptr, v.data(), link), testing::ExitedWithCode(1),
              "bdd has a Null pointer!");
  // A node without manager linked under the else branch of a request: the
  // evaluation reaches it even though the then branch is already unknown.
  bdd_node orphan(nullptr, 77, 2, -1, m.node_one, m.node_one);
  int l = 1;
  bdd f(&m, 1, m.Find_or_create_bdd_node(0, 1, 1, b.node, &orphan, l));
  // With memoisation on and with it off, evaluation reaches the orphan and exits.
  for (bool memo : {true, false}) {
    m.set_memoisation(memo);
    EXPECT_EXIT(m.Bdd_eval_for_literal(f, v.data()), testing::ExitedWithCode(1),
                "^error in bddpp_manager::Bdd_eval\\(\\): unknown bdd type ...\n$");
  }
  (void)x;
}

}  // namespace
