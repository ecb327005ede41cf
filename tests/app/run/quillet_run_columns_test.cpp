// quillet-run choosing what it prints and checking what it printed: --show
// and --header over every class of signal, a filtered --list-signals,
// --quiet, and vector lines carrying the values they expect (agreeing,
// differing, don't-care and unknown, refused, stopping at the first
// mismatch).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run/program_run.h"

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

TEST_F(QuilletRunColumns, ShowAndHeaderPrintTheChosenSignalsInTheOrderAsked) {
  struct show_case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<show_case> cases = {
      // The default, with its header.
      {{"--header"}, "# carry q0 q1\n0 0 0\n0 1 0\n0 0 1\n"},
      // Every class, the patterns in the order given, the matches of one
      // in slot order, each signal once; registers as the next reaction
      // finds them.
      {{"--show", "q?,*", "--header"},
       "# q0 q1 r0 r1 n0 n1 en carry\n0 0 1 0 1 0 1 0\n1 0 0 1 0 1 1 0\n"
       "0 1 0 1 0 1 0 0\n"},
      {{"--show", "r[01],en"}, "1 0 1\n0 1 1\n0 1 0\n"},
      {{"--show", "en,r[01]"}, "1 1 0\n1 0 1\n0 0 1\n"},
      {{"--show", "q1,q1,q?"}, "0 0\n0 1\n1 0\n"},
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
      {{},
       "1 | 000\n1 | -10\n0 | 001 # comment | 111\n0\n",
       0,
       "quillet-run: 3 reactions checked, 0 differed\n"},
      // Two reactions differ, one in two signals; the run goes on.
      {{},
       "1 | 000\n1 | 1-1\n0 | 0x1\n1 | 001\n",
       3,
       "v.txt:2: reaction 2: carry is 0, expected 1; q1 is 0, expected 1\n"
       "v.txt:3: reaction 3: q0 is 0, expected x\n"
       "quillet-run: 4 reactions checked, 2 differed\n"},
      {{"--stop-at-first-mismatch"},
       "1 | 000\n1 | 1-1\n0 | 0x1\n",
       3,
       "v.txt:2: reaction 2: carry is 0, expected 1; q1 is 0, expected 1\n"
       "quillet-run: 2 reactions checked, 1 differed\n"},
      // With --show the expected values follow the shown columns.
      {{"--show", "r*"},
       "1 | 10\n1 | 11\n",
       3,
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
  EXPECT_EQ(piped.err,
            "standard input:1: reaction 1: q1 is 0, expected 1\n"
            "quillet-run: 1 reaction checked, 1 differed\n");
}

// Buses: the five-bit register q (its outputs of the same names, read
// before the reaction), outputs y_0_ ... y_5_ without y_1_, y_5_ unknown
// whenever d_2_ is 1, and a lone e_0_.
const char* const bus_blif = R"(.model bus
.inputs d_0_ d_1_ d_2_ d_3_ d_4_ e_0_
.outputs q_0_ q_1_ q_2_ q_3_ q_4_ y_0_ y_2_ y_3_ y_4_ y_5_
.latch d_0_ q_0_ 0
.latch d_1_ q_1_ 0
.latch d_2_ q_2_ 0
.latch d_3_ q_3_ 0
.latch d_4_ q_4_ 0
.names d_0_ y_0_
1 1
.names d_2_ y_2_
1 1
.names d_3_ y_3_
1 1
.names d_4_ y_4_
1 1
.names d_2_ u y_5_
11 1
.end
)";

class QuilletRunBuses : public QuilletRun {
 protected:
  void SetUp() override {
    QuilletRun::SetUp();
    write("b.blif", bus_blif);
    // Reaction 1 computes q = 0x13; reaction 2 leaves y_5_ unknown and
    // keeps the state.
    write("v.txt", "110010\n101100\n");
  }
  result run_on(std::vector<std::string> more) const {
    std::vector<std::string> args = {"b.blif", "--quiet", "--vectors", "v.txt", "--header"};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
};

TEST_F(QuilletRunBuses, ShownAsOneValueInTheRadixAsked) {
  struct bus_case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string kept = " # unknown: state kept\n";
  const std::vector<bus_case> cases = {
      // A gap is an unknown bit; a hex digit with one is x. A lone e_0_ is
      // no bus; the register shares its name with an output, and a plain
      // name shows both.
      {{"--show", "y,q_4_,e*"}, "# y[5:0] r:q_4_ o:q_4_ e_0_\n1x 1 0 0\nxx 1 1 0" + kept},
      {{"--show", "y", "--radix", "bin"}, "# y[5:0]\n0100x1\nx011x1" + kept},
      // The old digit for unknown where a character is a bit.
      {{"--show", "y", "--radix", "bin", "--unknown-as-2"}, "# y[5:0]\n010021\n201121" + kept},
      {{"--show", "y", "--unknown-as-2"}, "# y[5:0]\n1x\nxx" + kept},
      {{"--show", "y,q", "--radix", "dec"}, "# y[5:0] r:q[4:0] o:q[4:0]\nx 19 0\nx 19 19" + kept},
      // A pattern on the base shows the bus, once; a bit already shown in
      // it is not shown again, and a bit asked first stays.
      {{"--show", "q*,q_0_"}, "# r:q[4:0] o:q[4:0]\n13 00\n13 13" + kept},
      {{"--show", "q_0_,q"}, "# r:q_0_ o:q_0_ r:q[4:0] o:q[4:0]\n1 0 13 00\n1 1 13 13" + kept},
      // A bus's whole name is that bus, not a pattern ("[4:0]" would match
      // a character).
      {{"--show", "y[5:0],q[4:0]"}, "# y[5:0] r:q[4:0] o:q[4:0]\n1x 13 00\nxx 13 13" + kept},
      // The bits by their own names, and no buses at all (a single bit
      // unknown prints as x).
      {{"--show", "y_*"}, "# y_0_ y_2_ y_3_ y_4_ y_5_\n1 0 0 1 0\n1 1 1 0 x" + kept},
      {{"--show", "q_4_,y*", "--no-buses"},
       "# r:q_4_ o:q_4_ y_0_ y_2_ y_3_ y_4_ y_5_\n1 0 1 0 0 1 0\n1 1 1 1 1 0 x" + kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const result r = run_on(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_NE(run_on({"--show", "y", "--no-buses"}).err.find("quillet-run: --show: no signal matches y\n"),
            std::string::npos);
  // Expected values are given bit by bit, a missing one left out.
  write("e.txt", "110010 | 01001\n101100 | x0101\n");
  const result checked = run({"b.blif", "--quiet", "--vectors", "e.txt", "--show", "y"});
  EXPECT_EQ(checked.status, 3);
  EXPECT_NE(checked.err.find("e.txt:2: reaction 2: y_2_ is 1, expected 0\n"), std::string::npos)
      << checked.err;
  EXPECT_NE(checked.err.find("2 reactions checked, 1 differed"), std::string::npos) << checked.err;
}

// --set fixes an input for the whole run, --hold for its first reactions;
// --random draws the others as it would without them.
TEST_F(QuilletRunBuses, SetAndHoldFixInputsWhileRandomDrawsTheOthers) {
  // d matches the next-state names d_i_ of the register q too: n:d[4:0].
  const std::vector<std::string> base = {"b.blif", "--quiet", "--random", "6", "--show", "e_0_,d"};
  std::vector<std::string> fixed = base;
  for (const char* a : {"--hold", "d=0x1f:3", "--set", "e_0_=1", "--header"}) fixed.push_back(a);
  const result free = run(base);
  const result held = run(fixed);
  ASSERT_EQ(held.status, 0) << held.err;
  std::istringstream free_lines(free.out), held_lines(held.out);
  std::string f, h;
  std::getline(held_lines, h);
  EXPECT_EQ(h, "# e_0_ n:d[4:0] d[4:0]");
  for (int r = 1; r <= 6; ++r) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(std::getline(free_lines, f) && std::getline(held_lines, h));
    EXPECT_EQ(h.substr(0, 1), "1");
    EXPECT_EQ(h.substr(5, 2), r <= 3 ? "1f" : f.substr(5, 2));
  }
  // The file's value once a hold ends; a bit of a bus by its own name;
  // every notation of a bus; the input left out of a named file is 0.
  write("n.txt", "@ d\n0b11011\n27\n");
  EXPECT_EQ(run({"b.blif", "--quiet", "--vectors", "n.txt", "--show", "e_0_,d", "--hold", "d=0:1", "--set",
                 "d_4_=0"})
                .out,
            "0 00 00\n0 0b 0b\n");
  // A reset held, then released: the hold over the set, in either order.
  for (const auto& order : {std::vector<std::string>{"--hold", "e_0_=1:2", "--set", "e_0_=0"},
                            std::vector<std::string>{"--set", "e_0_=0", "--hold", "e_0_=1:2"}}) {
    std::vector<std::string> args = {"b.blif", "--quiet", "--random", "4", "--show", "e_0_"};
    args.insert(args.end(), order.begin(), order.end());
    EXPECT_EQ(run(args).out, "1\n1 # unknown: state kept\n0 # unknown: state kept\n0\n")
        << testing::PrintToString(order);
  }
  // A bit given twice takes the later option's value.
  EXPECT_EQ(
      run({"b.blif", "--quiet", "--vectors", "n.txt", "--show", "d", "--set", "d_4_=0", "--set", "d=0x1f"})
          .out,
      "1f 1f # unknown: state kept\n1f 1f # unknown: state kept\n");
  struct refused_case {
    std::string setting, err;
  };
  const std::vector<refused_case> refused = {
      {"zz=1", "quillet-run: --set zz=1: no input or bus of inputs is named zz\n"},
      {"q=1", "quillet-run: --set q=1: no input or bus of inputs is named q\n"},
      {"d=32", "quillet-run: --set d=32: '32' is too wide for 5 bits\n"},
      {"e_0_=0x1", "quillet-run: --set e_0_=0x1: '0x1' is not a value 0, 1 or x\n"},
  };
  for (const refused_case& c : refused) {
    const result r = run({"b.blif", "--quiet", "--random", "2", "--set", c.setting});
    EXPECT_EQ(r.status, 1) << c.setting;
    EXPECT_EQ(r.out, "") << c.setting;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// Signed words: --radix sdec prints two's complement, and a negative
// decimal value is taken wherever a bus's value is written, down to
// -2^(w-1); a long word is refused by its length and quoted by its
// beginning.
TEST_F(QuilletRunBuses, SignedWordsWhereverABusValueIsWritten) {
  const result set = run({"b.blif", "--quiet", "--random", "2", "--set", "d=-13", "--hold", "d=-16:1",
                          "--radix", "sdec", "--show", "d,q", "--header"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "# n:d[4:0] d[4:0] r:q[4:0] o:q[4:0]\n-16 -16 -16 0\n-13 -13 -13 -16\n");
  write("s.txt", "@ d e_0_\n-13 0 | -13 0\n-5 1 | -6 -13\n11 0 | 11 0x1b\n");
  const result checked = run({"b.blif", "--quiet", "--vectors", "s.txt", "--show", "q", "--radix", "sdec"});
  EXPECT_EQ(checked.status, 3) << checked.err;
  EXPECT_EQ(checked.out, "-13 0\n-5 -13\n11 -5\n");
  EXPECT_NE(checked.err.find("s.txt:3: reaction 2: r:q[4:0] is -5, expected -6\n"), std::string::npos)
      << checked.err;
  EXPECT_NE(checked.err.find("3 reactions checked, 1 differed"), std::string::npos) << checked.err;
  // A command line's word holds at most 128 KiB.
  const std::string nines(100000, '9');
  const std::string shown = std::string(48, '9') + "...(100000 bytes)";
  struct refused_case {
    std::vector<std::string> args;
    std::string vectors, err;
  };
  const std::vector<refused_case> refused = {
      {{"--set", "d=-17"}, "", "quillet-run: --set d=-17: '-17' is too wide for 5 bits\n"},
      {{"--hold", "d=32:1"}, "", "quillet-run: --hold d=32:1: '32' is too wide for 5 bits\n"},
      {{"--set", "e_0_=-1"}, "", "quillet-run: --set e_0_=-1: '-1' is not a value 0, 1 or x\n"},
      {{"--set", "d=" + nines},
       "",
       "quillet-run: --set d=" + shown + ": '" + shown + "' is too wide for 5 bits\n"},
      {{"--show", "q"}, "@ d\n1 | 1 -17\n", "quillet-run: v.txt:2:7: '-17' is too wide for 5 bits\n"},
      {{}, "@ d\n1\n" + nines + "\n", "quillet-run: v.txt:3:1: '" + shown + "' is too wide for 5 bits\n"},
      {{}, "@ " + nines + "\n", "quillet-run: v.txt:1:3: no input or bus of inputs is named " + shown + "\n"},
  };
  for (const refused_case& c : refused) {
    SCOPED_TRACE(c.err.substr(0, 80));
    std::vector<std::string> args = {"b.blif", "--quiet"};
    if (c.vectors.empty()) {
      args.insert(args.end(), {"--random", "1"});
    } else {
      write("v.txt", c.vectors);
      args.insert(args.end(), {"--vectors", "v.txt"});
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    const result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err.substr(0, 1000);
  }
}

// A named file checks a bus column against one value; a bad line is
// refused, with its column, before anything runs.
TEST_F(QuilletRunBuses, NamedVectorsCheckABusAsOneValue) {
  write("n.txt", "@ e_0_ d   # any order\n0 0x13 | 0x13 0\n1 0b01000 | 0x09 0x13 # differs\n");
  const result r = run({"b.blif", "--quiet", "--vectors", "n.txt", "--show", "q", "--radix", "hex"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "13 00\n08 13\n");
  EXPECT_NE(r.err.find("n.txt:3: reaction 2: r:q[4:0] is 08, expected 09\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 reactions checked, 1 differed"), std::string::npos) << r.err;
  // A bus written in the radix asked, a single signal as a bit, several
  // columns in one report; '-' takes any value.
  write("m.txt", "@ d e_0_\n0x13 1 | 0x12 - 1\n");
  const result more = run({"b.blif", "--quiet", "--vectors", "m.txt", "--show", "q,e_0_", "--radix", "bin"});
  EXPECT_NE(more.err.find("m.txt:2: reaction 1: r:q[4:0] is 10011, expected 10010\n"), std::string::npos)
      << more.err;
  write("m.txt", "@ d e_0_\n0x13 1 | 0x12 0 0\n");
  const result two = run({"b.blif", "--quiet", "--vectors", "m.txt", "--show", "q,e_0_"});
  EXPECT_NE(two.err.find("m.txt:2: reaction 1: r:q[4:0] is 13, expected 12; e_0_ is 1, expected 0\n"),
            std::string::npos)
      << two.err;
  write("bad.txt", "@ d\n1\n0x2g\n");
  const result bad = run({"b.blif", "--quiet", "--vectors", "bad.txt"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find(
                "quillet-run: bad.txt:3:1: '0x2g' is not a bus value (0x.., 0b.., a decimal number or x)\n"),
            std::string::npos)
      << bad.err;
}

TEST_F(QuilletRunBuses, TheMapBesideTheCircuitNamesThem) {
  // With a map, names base_i_ form no bus of their own: y* adds nothing to
  // out, which holds its bits, and y alone matches nothing.
  write("b.map",
        "# map\nd_0_ data[0]\n.bus data[4:0] d_4_ d_3_ d_2_ d_1_ d_0_\n"
        ".bus out[5:0] y_5_ y_4_ y_3_ y_2_ - y_0_\n.bus one[0:0] e_0_\n.bus bad\n");
  const result r = run_on({"--show", "one,data,out,y*", "--radix", "bin"});
  EXPECT_EQ(r.status, 0);
  // The latches read the inputs d_i_, which are next-state names too: a
  // bus in each class, in index order.
  EXPECT_EQ(r.out,
            "# one[0:0] n:data[4:0] data[4:0] out[5:0]\n0 10011 10011 0100x1\n"
            "0 01101 01101 x011x1 # unknown: state kept\n");
  EXPECT_NE(r.err.find("b.map:6: warning: a .bus line needs BASE[HI:LO]; line skipped\n"), std::string::npos)
      << r.err;
  EXPECT_NE(run_on({"--show", "y"}).err.find("no signal matches y\n"), std::string::npos);
}

// Names that no signal has (a map of another version of the circuit) are
// one warning naming them, a bus given twice one column; the waveform
// reads the map again without repeating either.
TEST_F(QuilletRunBuses, AMapNamingOtherSignalsOrABusTwiceIsWarnedAboutOnce) {
  write("b.map",
        ".bus out[5:0] y_5_ y_4_ zz y_2_ - y_0_\n.bus data[4:0] d_4_ d_3_ d_2_ d_1_ d_0_\n"
        ".bus data[4:0] d_4_ d_3_ d_2_ d_1_ d_0_\n.bus w[1:0] zz " +
            std::string(100, 'u') + "\n");
  const result r = run_on({"--show", "out,data", "--radix", "bin", "--vcd", "w.vcd"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "# out[5:0] n:data[4:0] data[4:0]\n01x0x1 10011 10011\n"
            "x0x1x1 01101 01101 # unknown: state kept\n");
  // The map's lines among the circuit's own warnings.
  std::string map_lines;
  for (std::size_t at = r.err.find("b.map:"); at != std::string::npos; at = r.err.find("b.map:", at + 1))
    map_lines += r.err.substr(at, r.err.find('\n', at) + 1 - at);
  EXPECT_EQ(
      map_lines,
      "b.map: warning: 1 bit of the design's vectors carried by no signal of the circuit, shown as unknown: "
      "out[1]\n"
      "b.map:3: warning: bus data given again (first on line 2); line skipped\n"
      "b.map:1: warning: 2 names of its .bus lines are no signal of the circuit (a map of another "
      "version of it?): zz, " +
          std::string(64, 'u') + "...\n");
}

TEST_F(QuilletRunBuses, TheWaveformHoldsEachBusBesideItsBits) {
  ASSERT_EQ(run_on({"--vcd", "w.vcd"}).status, 0);
  const std::string vcd = read("w.vcd");
  // Inputs, outputs, registers (names already taken left out), locals;
  // then the buses in the same order of classes.
  // The clock comes first.
  for (const char* line :
       {"$var wire 1 ! clk $end", "$var wire 1 \" d_0_ $end", "$var wire 1 2 u $end",
        "$var wire 5 3 d [4:0] $end", "$var wire 5 4 q [4:0] $end", "$var wire 6 5 y [5:0] $end",
        "b10011 3\nb00000 4\nb0100x1 5\n$end\n#15\n", "b01101 3\nb10011 4\nbx011x1 5\n#25\n"})
    EXPECT_NE(vcd.find(line), std::string::npos) << line << "\n" << vcd;
  EXPECT_EQ(vcd.find("q [4:0]", vcd.find("q [4:0]") + 1), std::string::npos);
  ASSERT_EQ(run_on({"--vcd", "n.vcd", "--no-buses"}).status, 0);
  EXPECT_EQ(read("n.vcd").find("[4:0]"), std::string::npos);
}

}  // namespace
