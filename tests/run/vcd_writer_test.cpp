// The waveform writer: exact text of a small dump, identifier codes, and
// a larger dump read back through a strict reader.
#include "app/run/vcd_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/run/vcd_reader.h"

namespace {

// The first step writes every wire inside $dumpvars; later steps write only wires whose value
// changed, and a step without changes still writes its time mark.
TEST(VcdWriter, WritesHeaderFullFirstStepThenOnlyChanges) {
  std::ostringstream out;
  vcd_writer vcd;
  vcd.begin(out, "counter", {"a", "y", "r"}, "2026-01-02 03:04:05 UTC", "quillet-run 1.0");
  const int s0[] = {1, 2, 0};
  const int s1[] = {1, 0, 1};
  const int s2[] = {1, 0, 1};
  // Step 3 changes all three wires: a goes from 1 to x, y from 0 to x, r from 1 to 0.
  const int s3[] = {7, -1, 0};  // anything but 0 and 1 is unknown
  vcd.step(0, s0);
  vcd.step(1, s1);
  vcd.step(2, s2);
  vcd.step(3, s3);
  EXPECT_EQ(out.str(),
            "$date\n   2026-01-02 03:04:05 UTC\n$end\n"
            "$version\n   quillet-run 1.0\n$end\n"
            "$timescale 1ns $end\n"
            "$scope module counter $end\n"
            "$var wire 1 ! a $end\n"
            "$var wire 1 \" y $end\n"
            "$var wire 1 # r $end\n"
            "$upscope $end\n$enddefinitions $end\n"
            "#0\n$dumpvars\n1!\nx\"\n0#\n$end\n"
            "#1\n0\"\n1#\n"
            "#2\n"
            "#3\nx!\nx\"\n0#\n");
}

TEST(VcdWriter, VectorsFollowTheBitsAndChangeAsAWhole) {
  std::ostringstream out;
  vcd_writer vcd;
  // The last argument lists vectors as name, range text and width; their bits follow the scalars
  // in each step's array, and each is written as b, its bits, a blank and its code.
  vcd.begin(out, "m", {"c"}, "d", "v", {{"q", "[2:0]", 3}, {"w", "[0:0]", 1}});
  // c, then q high bit first, then w.
  const int s0[] = {0, 1, 0, 2, 1};
  const int s1[] = {0, 1, 0, 2, 0};
  const int s2[] = {1, 1, 1, 2, 0};
  vcd.step(0, s0);
  vcd.step(1, s1);
  vcd.step(2, s2);
  const std::string text = out.str();
  EXPECT_NE(text.find("$var wire 1 ! c $end\n$var wire 3 \" q [2:0] $end\n$var wire 1 # w [0:0] $end\n"),
            std::string::npos)
      << text;
  // Step 1 changes only w, so only "b0 #" appears; in step 2 one bit of q changes and all of q is
  // written again with c.
  EXPECT_NE(text.find("#0\n$dumpvars\n0!\nb10x \"\nb1 #\n$end\n#1\nb0 #\n#2\n1!\nb11x \"\n"), std::string::npos)
      << text;
}

// The codes use the 94 printable characters from '!' to '~': one character up to 93, more from 94;
// the loop checks the first 20000 codes for range and repeats.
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

// 300 wires go past the one-character codes, and every seventh name holds an '@'; values 0, 1 and
// 2 must read back as '0', '1' and 'x' at times 0 to 39.
TEST(VcdWriter, ManySignalsReadBackStepByStep) {
  const int wires = 300;
  std::vector<std::string> names;
  for (int w = 0; w < wires; ++w) names.push_back("s_" + std::to_string(w) + (w % 7 == 0 ? "@x" : ""));
  std::ostringstream out;
  vcd_writer vcd;
  vcd.begin(out, "big", names, "now", "v");
  std::vector<std::vector<int>> steps;
  unsigned seed = 5;
  for (int t = 0; t < 40; ++t) {
    std::vector<int> s(wires);
    for (auto& v : s) {
      // A fixed linear congruential step keeps the data the same on every run; (seed >> 16) % 3
      // gives 0, 1 or 2.
      seed = seed * 1103515245U + 12345U;
      v = static_cast<int>((seed >> 16) % 3);
    }
    steps.push_back(s);
    vcd.step(t, s.data());
  }
  std::istringstream in(out.str());
  const vcd_file f = read_vcd(in);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.scope, "big");
  EXPECT_EQ(f.timescale, "1ns");
  EXPECT_EQ(f.names, names);
  ASSERT_EQ(f.times.size(), 40U);
  for (std::size_t t = 0; t < 40; ++t) {
    EXPECT_EQ(f.times[t], static_cast<std::int64_t>(t));
    for (int w = 0; w < wires; ++w) {
      const int v = steps[t][static_cast<std::size_t>(w)];
      ASSERT_EQ(f.values[t][static_cast<std::size_t>(w)], v == 0 ? '0' : v == 1 ? '1' : 'x') << t << " " << w;
    }
  }
}

// Each text breaks one rule in turn: $var outside a scope, a change of an undeclared code, a time
// going backwards, and an unterminated $date.
TEST(VcdReader, RefusesBrokenDumps) {
  for (const char* text :
       {"$var wire 1 ! a $end $enddefinitions $end",
        "$scope module m $end $var wire 1 ! a $end $upscope $end $enddefinitions $end #0 1\"",
        "$scope module m $end $upscope $end $enddefinitions $end #2 #1", "$date now"}) {
    std::istringstream in(text);
    EXPECT_NE(read_vcd(in).error, "") << text;
  }
}

}  // namespace
