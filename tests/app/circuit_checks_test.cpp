// The checks the driver runs on a freshly read circuit.
#include "app/circuit_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/read_blif.h"
#include "wood/Bddexpression.h"

namespace {

// Indices 1 to 4 stand for the equations of w, x, y and z, created after a. Their early dates 3,
// 1, 2 and 1 put the minimum 1 at indices 2 and 4.
TEST(MinEarly, KeepsTheEarliestInGivenOrder) {
  bddpp_manager manager;
  Bddexpressionwood wood(&manager);
  const bdd a = wood.New_var_last("a");
  std::vector<Bddexpression*> eqs;
  for (const char* name : {"w", "x", "y", "z"}) {
    const bdd v = wood.New_var_last(name);
    eqs.push_back(new Bddexpression(name, &wood, v, a, 0, 0));
  }
  const long dates[] = {3, 1, 2, 1};
  for (int i = 0; i < 4; ++i) eqs[static_cast<std::size_t>(i)]->early_date = dates[i];

  EXPECT_EQ(min_early(&wood, {1, 2, 3, 4}), (std::list<long>{2, 4}));
  // The result keeps the order of the given list, not the order of the indices, so 4 comes before
  // 2.
  EXPECT_EQ(min_early(&wood, {4, 1, 2}), (std::list<long>{4, 2}));
  // The first index has no equation: the minimum starts at 0.
  EXPECT_EQ(min_early(&wood, {0, 2, 4}), (std::list<long>{}));
  // With x's date at 0, index 2 ties the starting minimum 0, so only index 2 is listed. Index 0
  // itself never is.
  eqs[1]->early_date = 0;
  EXPECT_EQ(min_early(&wood, {0, 2, 4}), (std::list<long>{2}));
}

// Reads an inline circuit through the same path as the program. Like the
// program, it keeps the circuit until the process ends.
b_automaton* read_inline(const std::string& text) {
  // The file name carries the test's name, so each test reads and logs into files of its own.
  const std::string name = ::testing::TempDir() + "checks_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".blif";
  std::ofstream(name) << text;
  std::ifstream in(name);
  std::ofstream trace(name + ".log");
  const blif_read_result read = read_blif(name, in, trace);
  // This vector is never freed, so every circuit read stays alive for the automata that the tests
  // go on using.
  static auto* keep = new std::vector<blif_circuit>();
  keep->push_back(read.circuit);
  // A nonzero status gives nullptr, which the callers' ASSERT_NE turns into a failure.
  return read.status == 0 ? read.circuit.automaton : nullptr;
}

TEST(PrintConstantOutputs, WarnsOncePerConstantOrMissingOutput) {
  // k0 has an empty cover, k1 has a one-line cover with no inputs, none has no .names at all, and
  // y follows a. Only y stays silent, and the warnings come in the order of .outputs.
  b_automaton* automaton = read_inline(
      ".model m\n.inputs a\n.outputs k0 k1 none y\n.names k0\n.names k1\n1\n.names a y\n1 1\n.end\n");
  ASSERT_NE(automaton, nullptr);
  ::testing::internal::CaptureStderr();
  print_constant_outputs(automaton);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "WARNING: Output k0 is always false ...\n"
            "WARNING: Output k1 is always true ...\n"
            "WARNING: Output none hasn't equation ...\n");
}

TEST(PrintConstantOutputs, SilentWhenEveryOutputDependsOnSomething) {
  b_automaton* automaton = read_inline(".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n");
  ASSERT_NE(automaton, nullptr);
  ::testing::internal::CaptureStderr();
  print_constant_outputs(automaton);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(UndefinedSignalsText, ListsEveryName) {
  // Each name goes on its own line after the fixed heading, in the order given.
  EXPECT_EQ(undefined_signals_text({"t", "u"}),
            "   WARNING: \n\n The following list of variables\n are not fixed with a boolean value:\n\n"
            "   - t\n   - u\n");
}

}  // namespace
