// The waveform writer: exact text of a small dump with its clock and its
// times, identifier codes, and a larger dump read back through a strict
// reader.
#include "app/run/vcd_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/app/run/vcd_reader.h"

namespace {

// The clock takes identifier ! ahead of the named signals, which follow in the order given.
// Reaction N is written at time 10·N in units of 100 ps with the clock rising, and at 10·N + 5
// only the clock falls, so reaction 5 gives #50 and #55. The first step lists its values under
// $dumpvars, and later rises write only what changed, so the repeated s2 leaves #70 with the clock
// alone.
TEST(VcdWriter, WritesHeaderFullFirstStepThenOnlyChangesUnderAClock) {
  std::ostringstream out;
  vcd_writer vcd;
  vcd.begin(out, "counter", "clk", {"a", "y", "r"}, "2026-01-02 03:04:05 UTC", "quillet-run 1.0");
  const int s0[] = {1, 2, 0};
  const int s1[] = {1, 0, 1};
  const int s2[] = {1, 0, 1};
  // a and y go from 1 and 0 to x, and r goes from 1 back to 0, so all three are written at #80,
  // which has no fall after it.
  const int s3[] = {7, -1, 0};  // anything but 0 and 1 is unknown
  // A recording started at reaction 5: the times are those of reactions 5
  // to 7, and of reaction 8 for the state the recording ended in.
  vcd.step(5, s0);
  vcd.step(6, s1);
  vcd.step(7, s2);
  vcd.last(8, s3);
  EXPECT_EQ(
      out.str(),
      "$date\n   2026-01-02 03:04:05 UTC\n$end\n"
      "$version\n   quillet-run 1.0\n$end\n"
      "$comment\n   one reaction per ns: reaction N at N ns, where clk rises, and clk falls at N ns + 500 "
      "ps\n$end\n"
      "$timescale 100ps $end\n"
      "$scope module counter $end\n"
      "$var wire 1 ! clk $end\n"
      "$var wire 1 \" a $end\n"
      "$var wire 1 # y $end\n"
      "$var wire 1 $ r $end\n"
      "$upscope $end\n$enddefinitions $end\n"
      "#50\n$dumpvars\n1!\n1\"\nx#\n0$\n$end\n#55\n0!\n"
      "#60\n1!\n0#\n1$\n#65\n0!\n"
      "#70\n1!\n#75\n0!\n"
      "#80\n1!\nx\"\nx#\n0$\n");
}

TEST(VcdWriter, VectorsFollowTheBitsAndChangeAsAWhole) {
  std::ostringstream out;
  vcd_writer vcd;
  // Each vector is given as name, range and width, and its bits sit in the value array high bit
  // first, after the values before it. It is written as b and its bits: q as 1, 0, 2 gives b10x.
  // When w goes from 1 to 0, b0 $ appears at #10 and the unchanged q is not repeated.
  vcd.begin(out, "m", "clk", {"c"}, "d", "v", {{"q", "[2:0]", 3}, {"w", "[0:0]", 1}});
  // c, then q high bit first, then w.
  const int s0[] = {0, 1, 0, 2, 1};
  const int s1[] = {0, 1, 0, 2, 0};
  const int s2[] = {1, 1, 1, 2, 0};
  vcd.step(0, s0);
  vcd.step(1, s1);
  vcd.step(2, s2);
  const std::string text = out.str();
  EXPECT_NE(text.find("$var wire 1 ! clk $end\n$var wire 1 \" c $end\n$var wire 3 # q [2:0] $end\n"
                      "$var wire 1 $ w [0:0] $end\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#0\n$dumpvars\n1!\n0\"\nb10x #\nb1 $\n$end\n#5\n0!\n#10\n1!\nb0 $\n#15\n0!\n"
                      "#20\n1!\n1\"\nb11x #\n"),
            std::string::npos)
      << text;
}

TEST(VcdWriter, WiresGivenApartInOneScopeAreDeclaredTogether) {
  std::ostringstream out;
  vcd_writer vcd;
  // Value order: a, cpu.x, y, cpu.alu.q[1:0], cpu.z.
  vcd.begin(out, "top", "clk",
            {{{}, "a", "", 1},
             {{"cpu"}, "x", "", 1},
             {{}, "y", "", 1},
             {{"cpu", "alu"}, "q", "[1:0]", 2},
             {{"cpu"}, "z", "", 1}},
            "d", "v");
  const int s0[] = {1, 0, 1, 1, 0, 2};
  vcd.step(0, s0);
  const std::string text = out.str();
  EXPECT_NE(text.find("$scope module top $end\n$var wire 1 ! clk $end\n$var wire 1 \" a $end\n"
                      "$scope module cpu $end\n$var wire 1 # x $end\n"
                      "$scope module alu $end\n$var wire 2 % q [1:0] $end\n$upscope $end\n"
                      "$var wire 1 & z $end\n$upscope $end\n"
                      "$var wire 1 $ y $end\n$upscope $end\n$enddefinitions $end\n"),
            std::string::npos)
      << text;
  std::istringstream in(text);
  const vcd_file f = read_vcd(in);
  ASSERT_EQ(f.error, "");
  // The reader lists paths in declaration order, not in value order.
  EXPECT_EQ(f.paths, (std::vector<std::string>{"top.clk", "top.a", "top.cpu.x", "top.cpu.z", "top.y"}));
  EXPECT_EQ(f.vector_paths, (std::vector<std::string>{"top.cpu.alu.q[1:0]"}));
  EXPECT_EQ(f.at(0, "x"), '0');
  EXPECT_EQ(f.at(0, "z"), 'x');
  EXPECT_EQ(f.vector_at(0, "q[1:0]"), "10");
}

// Codes use the 94 printable characters from ! to ~, so 93 is the last code of one character and
// 94 the first of two.
TEST(VcdWriter, IdentifiersAreDistinctPrintableCodes) {
  EXPECT_EQ(vcd_identifier(0), "!");
  EXPECT_EQ(vcd_identifier(93), "~");
  EXPECT_EQ(vcd_identifier(94), "!\"");
  std::set<std::string> seen;
  for (std::size_t i = 0; i < 20000; ++i) {
    const std::string id = vcd_identifier(i);
    for (char c : id) ASSERT_TRUE(c >= '!' && c <= '~') << i;
    ASSERT_TRUE(seen.insert(id).second) << i;
  }
}

TEST(VcdWriter, ManySignalsReadBackStepByStep) {
  const int wires = 300;
  std::vector<std::string> names;
  // Every seventh name ends in @x, and the reader must hand these names back unchanged.
  for (int w = 0; w < wires; ++w) names.push_back("s_" + std::to_string(w) + (w % 7 == 0 ? "@x" : ""));
  std::ostringstream out;
  vcd_writer vcd;
  vcd.begin(out, "big", "clk", names, "now", "v");
  std::vector<std::vector<int>> steps;
  // A linear congruential sequence from a fixed seed draws the same values on every run, and (seed
  // >> 16) % 3 gives 0, 1 or 2, the last written as x.
  unsigned seed = 5;
  for (int t = 0; t < 40; ++t) {
    std::vector<int> s(wires);
    for (auto& v : s) {
      seed = seed * 1103515245U + 12345U;
      v = static_cast<int>((seed >> 16) % 3);
    }
    steps.push_back(s);
    vcd.step(t, s.data());
  }
  // last repeats the final values at reaction 40 with a rise at 400 and no fall, so the reader
  // holds 2·40 + 1 = 81 times.
  vcd.last(40, steps.back().data());
  std::istringstream in(out.str());
  const vcd_file f = read_vcd(in);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.scope, "big");
  EXPECT_EQ(f.timescale, "100ps");
  std::vector<std::string> wired = {"clk"};
  wired.insert(wired.end(), names.begin(), names.end());
  EXPECT_EQ(f.names, wired);
  // Every reaction a rise with its values and a fall half a reaction later.
  ASSERT_EQ(f.times.size(), 81U);
  for (std::size_t t = 0; t < 40; ++t) {
    const auto start = static_cast<std::int64_t>(10 * t);
    ASSERT_EQ(f.times[2 * t], start);
    ASSERT_EQ(f.times[2 * t + 1], start + 5);
    EXPECT_EQ(f.at(2 * t, "clk"), '1');
    EXPECT_EQ(f.at(2 * t + 1, "clk"), '0');
    for (int w = 0; w < wires; ++w) {
      const int v = steps[t][static_cast<std::size_t>(w)];
      const char want = v == 0 ? '0' : v == 1 ? '1' : 'x';
      // Wire 0 is the clock, so signal w is column w + 1. The fall step holds the same values
      // because only the clock changes there.
      ASSERT_EQ(f.values[2 * t][static_cast<std::size_t>(w) + 1], want) << t << " " << w;
      ASSERT_EQ(f.values[2 * t + 1][static_cast<std::size_t>(w) + 1], want) << t << " " << w;
    }
  }
  EXPECT_EQ(f.times.back(), 400);
  EXPECT_EQ(f.at(80, "clk"), '1');
}

TEST(VcdReader, RefusesBrokenDumps) {
  // In order, these are a $var outside any scope, a change of the undeclared identifier ", a time
  // going back from 2 to 1, and a $date with no $end.
  for (const char* text :
       {"$var wire 1 ! a $end $enddefinitions $end",
        "$scope module m $end $var wire 1 ! a $end $upscope $end $enddefinitions $end #0 1\"",
        "$scope module m $end $upscope $end $enddefinitions $end #2 #1", "$date now"}) {
    std::istringstream in(text);
    EXPECT_NE(read_vcd(in).error, "") << text;
  }
}

}  // namespace
