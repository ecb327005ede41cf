// Shared benchmark circuits read by the BLIF reader, run on both reaction
// paths with random inputs (unknown ones among them) and compared reaction
// by reaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "automaton/b_automaton.h"
#include "automaton/b_reaction_program.h"
#include "blif/read_blif.h"

namespace {

// The circuit's automaton, sorted. Each circuit named here is one the reader
// must take whole: a missing file, a refused one or a loop fails the test
// (with the reason), so that a reader regression never passes as a skip.
b_automaton* read_bench(const std::string& name) {
  const std::string path = std::string(QUILLET_TEST_BLIF_DIR) + "/" + name + ".blif";
  if (!std::filesystem::is_regular_file(path)) {
    ADD_FAILURE() << path << " is missing from the benchmark folder";
    return nullptr;
  }
  // The circuit lives as long as the program, as in the simulator.
  std::ifstream in(path);
  std::ofstream trace(::testing::TempDir() + "program_" + name + ".log");
  ::testing::internal::CaptureStderr();
  const blif_read_result read = read_blif(path, in, trace);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  static auto* keep = new std::vector<blif_circuit>();
  keep->push_back(read.circuit);
  if (read.status != 0) {
    ADD_FAILURE() << path << " was refused by the reader (status " << read.status << "): " << messages;
    return nullptr;
  }
  b_automaton* a = read.circuit.automaton;
  if (!a->sort().empty()) {
    ADD_FAILURE() << path << " has a combinational loop";
    return nullptr;
  }
  return a;
}

}  // namespace

TEST(ReactionProgramCircuits, BenchmarkCircuitsAgreeWithThePlainEvaluation) {
  // A build configured without the benchmark circuits points at a folder that
  // does not exist (QUILLET_WITHOUT_BENCH_CIRCUITS, announced when CMake
  // configures): only then is there nothing to compare.
  if (!std::filesystem::is_directory(QUILLET_TEST_BLIF_DIR))
    GTEST_SKIP() << "no benchmark circuit folder " << QUILLET_TEST_BLIF_DIR
                 << " (configured with QUILLET_WITHOUT_BENCH_CIRCUITS)";
  // Sequential circuits, gates of five inputs, PLAs with wide covers.
  const char* names[] = {"s1196", "b01", "s5378", "c432", "c499", "apex4", "misex3c"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    b_automaton* a = read_bench(name);
    if (a == nullptr) continue;
    const long v = a->wood_associee()->manager->variables_number;
    std::vector<int> cur(static_cast<std::size_t>(v)), fast(cur.size()), plain(cur.size());
    a->etat_init(cur.data());
    const long first_input = a->layout().inputs().first;
    std::mt19937 rng(23);
    int successes = 0;
    for (int cycle = 0; cycle < 60; ++cycle) {
      if (cycle == 30) a->etat_init(cur.data());
      for (long i = 0; i < a->nb_inputs(); ++i)
        cur[static_cast<std::size_t>(first_input + i)] = rng() % 25 == 0 ? 2 : static_cast<int>(rng() % 2);
      a->use_reaction_program(false);
      const int r_plain = a->evaluation_etat_suivant(cur.data(), 0, plain.data());
      a->use_reaction_program(true);
      const int r_fast = a->evaluation_etat_suivant(cur.data(), 0, fast.data());
      ASSERT_EQ(r_fast, r_plain) << "cycle " << cycle;
      ASSERT_EQ(fast, plain) << "cycle " << cycle;
      if (r_fast == 1) {
        cur = fast;
        ++successes;
      }
    }
    EXPECT_GT(successes, 0);
    EXPECT_EQ(a->reaction_program()->size(), a->wood_associee()->earliest_order().size());
  }
}
