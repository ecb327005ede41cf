// quillet-run choosing what it prints and checking what it printed: --show
// and --header over every class of signal, a filtered --list-signals,
// --quiet, and vector lines carrying the values they expect (agreeing,
// differing, don't-care and unknown, refused, stopping at the first
// mismatch).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/program_run.h"

namespace {

// The counter (registers r0 r1, next-state names n0 n1, input en, outputs
// carry q0 q1) with a local t that q1 reads and nothing defines.
std::string counter_with_local() {
  std::string text = counter_blif;
  const std::string q1 = ".names r1 q1\n1 1\n";
  return text.replace(text.find(q1), q1.size(), ".names r1 t q1\n1- 1\n-1 1\n");
}
class QuilletRunColumns : public QuilletRun {
 protected:
  void SetUp() override {
    QuilletRun::SetUp();
    write("c.blif", counter_blif);
  }
};

TEST_F(QuilletRunColumns, ShowAndHeaderPrintTheChosenSignalsInIndexOrder) {
  struct show_case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<show_case> cases = {
      // The default, with its header.
      {{"--header"}, "# carry q0 q1\n0 0 0\n0 1 0\n0 0 1\n"},
      // Every class, in slot order whatever the order of the patterns;
      // registers as the next reaction finds them.
      {{"--show", "q?,*", "--header"}, "# r0 r1 n0 n1 en carry q0 q1\n1 0 1 0 1 0 0 0\n0 1 0 1 1 0 1 0\n"
                                       "0 1 0 1 0 0 0 1\n"},
      {{"--show", "r[01],en"}, "1 0 1\n0 1 1\n0 1 0\n"},
      {{"--show", "q1,q1,q?"}, "0 0\n1 0\n0 1\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"c.blif", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const result r = run(args, "1\n1\n0\n");
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "") << testing::PrintToString(c.args);
  }
  const result none = run({"c.blif", "--quiet", "--show", "q*,zz*"}, "1\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "quillet-run: --show: no signal matches zz*\n");
}

TEST_F(QuilletRunColumns, ListingFilteredAndQuietReading) {
  EXPECT_EQ(run({"c.blif", "--list-signals", "[re]*"}).out, "input en\nregister r0\nregister r1\n");
  EXPECT_EQ(run({"--list-signals=q*", "c.blif"}).out, "output q0\noutput q1\n");
  EXPECT_EQ(run({"c.blif", "--list-signals", "nothing"}).out, "");

  // Without --quiet the reader's progress lines come first; --quiet leaves
  // them out and nothing else: the undefined signal is still reported.
  write("l.blif", counter_with_local());
  const result loud = run({"l.blif", "--random", "1"});
  const result quiet = run({"l.blif", "--random", "1", "--quiet"});
  EXPECT_EQ(loud.err.rfind("preparsing file ...\nparsing terminated ...\n", 0), 0U) << loud.err;
  EXPECT_EQ(quiet.err, loud.err.substr(std::string("preparsing file ...\nparsing terminated ...\n").size()));
  EXPECT_NE(quiet.err.find("t"), std::string::npos);
  EXPECT_EQ(quiet.out, loud.out);
}

TEST_F(QuilletRunColumns, ExpectedValuesAreCheckedAndEveryDifferenceReported) {
  struct check_case {
    std::vector<std::string> args;
    std::string vectors;
    int status;
    std::string err;
  };
  const std::vector<check_case> cases = {
      // All agree: '-' accepts anything, x is unknown, lines without '|'
      // are run and not counted.
      {{}, "1 | 000\n1 | -10\n0 | 001 # comment | 111\n0\n", 0,
       "quillet-run: 3 reactions checked, 0 differed\n"},
      // Two reactions differ, one in two signals; the run goes on.
      {{}, "1 | 000\n1 | 1-1\n0 | 0x1\n1 | 001\n", 3,
       "v.txt:2: reaction 2: carry is 0, expected 1; q1 is 0, expected 1\n"
       "v.txt:3: reaction 3: q0 is 0, expected x\n"
       "quillet-run: 4 reactions checked, 2 differed\n"},
      {{"--stop-at-first-mismatch"}, "1 | 000\n1 | 1-1\n0 | 0x1\n", 3,
       "v.txt:2: reaction 2: carry is 0, expected 1; q1 is 0, expected 1\n"
       "quillet-run: 2 reactions checked, 1 differed\n"},
      // With --show the expected values follow the shown columns.
      {{"--show", "r*"}, "1 | 10\n1 | 11\n", 3,
       "v.txt:2: reaction 2: r0 is 0, expected 1\nquillet-run: 2 reactions checked, 1 differed\n"},
      // Refused before the first reaction, with the line.
      {{}, "1 | 00\n", 1, "quillet-run: v.txt:1: 2 expected values where 3 values are printed\n"},
      {{}, "1\n1 | 0a0\n", 1, "quillet-run: v.txt:2: 'a' after '|' is not an expected value 0, 1, x or -\n"},
      {{}, "| 000\n", 1, "quillet-run: v.txt:1: expected values after '|' without a vector\n"},
  };
  for (const auto& c : cases) {
    write("v.txt", c.vectors);
    std::vector<std::string> args = {"c.blif", "--quiet", "--vectors", "v.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const result r = run(args);
    EXPECT_EQ(r.status, c.status) << c.vectors;
    EXPECT_EQ(r.err, c.err) << c.vectors;
  }
  // The output lines are those of a run without expectations.
  write("v.txt", "1 | 111\n1 | 111\n");
  EXPECT_EQ(run({"c.blif", "--quiet", "--vectors", "v.txt"}).out, "0 0 0\n0 1 0\n");
  // From standard input the messages name it.
  const result piped = run({"c.blif", "--quiet"}, "1 | 001\n");
  EXPECT_EQ(piped.err, "standard input:1: reaction 1: q1 is 0, expected 1\n"
                       "quillet-run: 1 reaction checked, 1 differed\n");
}

}  // namespace
