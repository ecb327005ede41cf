// quillet-run as a program: its output lines, reaction log and waveform on
// small circuits, and every error path (status, message naming the file and
// line, and no output file left behind).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/app/run/program_run.h"
#include "tests/app/run/temp_dir_test.h"
#include "tests/app/run/vcd_reader.h"

namespace fs = std::filesystem;

namespace {

// A circuit whose reading takes a while and writes a long trace log: a
// register and n gates in a chain.
std::string chain_circuit(int n) {
  std::string text = ".model chain\n.inputs a\n.outputs y\n.latch g" + std::to_string(n) + " r 0\n";
  text += ".names a r g0\n11 1\n00 1\n";
  for (int i = 1; i <= n; ++i)
    text += ".names g" + std::to_string(i - 1) + " a g" + std::to_string(i) + "\n10 1\n01 1\n";
  return text + ".names g" + std::to_string(n) + " y\n1 1\n.end\n";
}

TEST_F(QuilletRun, CounterFromVectorsWithReactionLogAndWaveform) {
  write("counter.blif", counter_blif);
  const result r = run({"counter", "--vectors", "v.txt", "--chrono", "c.log", "--vcd", "w.vcd"}, "");
  // (the vector file is written below: first check that a missing one is refused)
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quillet-run: cannot read vector file v.txt"), std::string::npos) << r.err;

  write("v.txt", "1\n1\n# hold\n0\n1 # count on\n1\n");
  const result ok = run({"counter", "--vectors", "v.txt", "--chrono", "c.log", "--vcd", "w.vcd"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  // Outputs in name order: carry q0 q1; each reaction shows the registers it started from.
  EXPECT_EQ(ok.out, "0 0 0\n0 1 0\n0 0 1\n0 0 1\n1 1 1\n");
  EXPECT_EQ(read("c.log"),
            "RESULT\n- Output: carry= 0\n- Output: q0= 0\n- Output: q1= 0\n-----------------------------\n"
            "RESULT\n- Output: carry= 0\n- Output: q0= 1\n- Output: q1= 0\n-----------------------------\n"
            "RESULT\n- Output: carry= 0\n- Output: q0= 0\n- Output: q1= 1\n-----------------------------\n"
            "RESULT\n- Output: carry= 0\n- Output: q0= 0\n- Output: q1= 1\n-----------------------------\n"
            "RESULT\n- Output: carry= 1\n- Output: q0= 1\n- Output: q1= 1\n-----------------------------\n");

  std::ifstream in(dir_ / "w.vcd");
  const vcd_file w = read_vcd(in);
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.scope, "counter");
  EXPECT_EQ(w.names, (std::vector<std::string>{"clk", "en", "carry", "q0", "q1", "r0", "r1"}));
  // Reaction N at N ns (time 10N), the clock falling half a reaction later;
  // the registers the run ended in at the time of reaction 6.
  ASSERT_EQ(w.times, (std::vector<std::int64_t>{10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}));
  const std::string r0 = "010010";
  for (std::int64_t n = 1; n <= 6; ++n) {
    EXPECT_EQ(w.at_time(10 * n, "r0"), r0[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(w.at_time(10 * n, "clk"), '1') << n;
    if (n < 6) {
      EXPECT_EQ(w.at_time(10 * n + 5, "clk"), '0') << n;
    }
  }
  EXPECT_EQ(w.at_time(50, "carry"), '1');
  EXPECT_EQ(w.at_time(30, "en"), '0');
  // No trace log unless --trace names one.
  EXPECT_EQ(entries(), (std::vector<std::string>{"c.log", "counter.blif", "v.txt", "w.vcd"}));
}

TEST_F(QuilletRun, UnknownValuesKeepTheStateAndShowAsX) {
  // t is read but defined by no cover: z is unknown while r is 1.
  write("u.blif",
        ".model u\n.inputs a\n.outputs z y\n.latch d r 1\n.names a d\n1 1\n"
        ".names r t z\n1- 0\n00 0\n.names a y\n1 1\n.end\n");
  const result r = run({"u.blif", "--vectors", "-", "--vcd", "u.vcd", "--chrono", "u.chrono"}, "1\n0\n1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("u.blif:7: warning: t is used but no .names block defines it\n"), std::string::npos)
      << r.err;
  // quillet's list of them follows with --verbose.
  const result verbose = run({"u.blif", "--random", "0", "--quiet", "--verbose"});
  EXPECT_EQ(
      verbose.err.rfind("u.blif:7: warning: t is used but no .names block defines it\n   WARNING: \n", 0), 0u)
      << verbose.err;
  // z = not r and t: 0 whatever t while r is 1; r follows a; once r is 0, z is
  // unknown, the reaction fails and the state stays.
  EXPECT_EQ(r.out, "1 0\n0 0\n1 x # unknown: state kept\n");
  // Scripts written for the digits of earlier versions ask for them.
  const result two = run({"u.blif", "--vectors", "-", "--unknown-as-2", "--header"}, "1\n0\n1\n");
  EXPECT_EQ(two.out, "# y z\n1 0\n0 0\n1 2 # unknown: state kept\n");
  EXPECT_EQ(read("u.chrono"),
            "RESULT\n- Output: y= 1\n- Output: z= 0\n-----------------------------\n"
            "RESULT\n- Output: y= 0\n- Output: z= 0\n-----------------------------\n");
  std::ifstream in(dir_ / "u.vcd");
  const vcd_file w = read_vcd(in);
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.at_time(10, "r"), '1');
  EXPECT_EQ(w.at_time(20, "r"), '1');
  EXPECT_EQ(w.at_time(30, "r"), '0');
  EXPECT_EQ(w.at_time(30, "z"), 'x');
  EXPECT_EQ(w.at_time(30, "t"), 'x');
  EXPECT_EQ(w.at_time(40, "r"), '0') << "the failed reaction kept the state";
}

// A reaction that keeps its state is explained once, on standard error,
// from the first signal whose unknown value blocked it back to where that
// value comes from; the run counts such reactions in its closing line, and
// a run in which every reaction kept its state has a status of its own.
// The waveform's clock is the design's, from the name map, else clk; a
// signal recorded of that name adds as many '_' as it takes to be a new name.
TEST_F(QuilletRun, TheWaveformsClockTakesANameNoSignalHas) {
  struct clock_case {
    const char* what;
    const char* circuit;
    const char* clock;
    const char* map = "";
  };
  const clock_case cases[] = {
      {"no clk", ".model k\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n", "clk"},
      {"an input clk", ".model k\n.inputs clk\n.outputs y\n.names clk y\n1 1\n.end\n", "clk_"},
      {"a register clk_ beside an output clk",
       ".model k\n.inputs a\n.outputs clk\n.latch a clk_ 0\n.names clk_ clk\n1 1\n.end\n", "clk__"},
      {"the design's clock", ".model k\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n", "i_Clk",
       "# map\n.clock i_Clk\n"},
      {"the design's clock, taken", ".model k\n.inputs a\n.outputs ck\n.names a ck\n1 1\n.end\n", "ck_",
       ".clock ck\n"},
  };
  for (const clock_case& c : cases) {
    SCOPED_TRACE(c.what);
    write("k.blif", c.circuit);
    fs::remove(dir_ / "k.map");
    if (*c.map != 0) write("k.map", c.map);
    const result r = run({"k.blif", "--random", "2", "--vcd", "k.vcd"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir_ / "k.vcd");
    const vcd_file w = read_vcd(in);
    ASSERT_EQ(w.error, "");
    ASSERT_FALSE(w.names.empty());
    EXPECT_EQ(w.names[0], c.clock);
    EXPECT_EQ(std::count(w.names.begin(), w.names.end(), w.names[0]), 1);
    std::string edges;
    for (std::size_t k = 0; k < w.times.size(); ++k) edges += w.at(k, c.clock);
    EXPECT_EQ(edges, "10101");
  }
}

TEST_F(QuilletRun, ReactionsThatKeepTheirStateAreExplainedOnceAndCounted) {
  // t is defined by nothing: y = a and t is unknown whenever a is 1.
  write("u.blif", ".model u\n.inputs a\n.outputs y\n.names a t y\n11 1\n.end\n");
  // Through a local: u, dated before y, is the first value blocked.
  write("l.blif", ".model l\n.inputs a\n.outputs y\n.names t u\n1 1\n.names u a y\n11 1\n.end\n");
  // Register q loads n, which nothing defines: q is unknown from reaction 2.
  write("n.blif", ".model n\n.inputs a\n.outputs y\n.latch n q 0\n.names q a y\n11 1\n.end\n");
  // y is t itself, whatever the input.
  write("w.blif", ".model w\n.inputs a\n.outputs y\n.names t y\n1 1\n.end\n");
  write("c.blif", counter_blif);
  struct kept_case {
    const char* what;
    std::vector<std::string> args;
    std::string vectors;
    int status;
    std::string why;      // the one explaining line ("" for none)
    std::string closing;  // the closing count ("" for none)
  };
  const std::string u_why =
      "quillet-run: reaction 1 kept its state: y is unknown because no .names block defines t (used at "
      "u.blif:4)\n";
  const kept_case cases[] = {
      {"every reaction kept its state",
       {"u"},
       "1\n1\n1\n",
       4,
       u_why,
       "quillet-run: reactions that kept their state: 3 of 3\n"},
      {"some did", {"u"}, "1\n0\n1\n", 0, u_why, "quillet-run: reactions that kept their state: 2 of 3\n"},
      {"every one, and they differ from their expected values",
       {"u"},
       "1 | 1\n1 | 1\n",
       4,
       u_why,
       "quillet-run: reactions that kept their state: 2 of 2\n"},
      {"random inputs, every one",
       {"w", "--random", "5"},
       "",
       4,
       "quillet-run: reaction 1 kept its state: y is unknown because no .names block defines t (used at "
       "w.blif:4)\n",
       "quillet-run: reactions that kept their state: 5 of 5\n"},
      {"through a local",
       {"l"},
       "0\n1\n",
       4,
       "quillet-run: reaction 1 kept its state: u is unknown because no .names block defines t (used at "
       "l.blif:4)\n",
       "quillet-run: reactions that kept their state: 2 of 2\n"},
      {"a register that loads what nothing defines",
       {"n"},
       "1\n1\n1\n",
       0,
       "quillet-run: reaction 2 kept its state: y is unknown because register q is unknown: no .names block "
       "defines what it loads, n (used at n.blif:4)\n",
       "quillet-run: reactions that kept their state: 2 of 3\n"},
      {"none did", {"c"}, "1\n0\n", 0, "", ""},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back("--quiet");
    const result r = run(args, c.vectors);
    EXPECT_EQ(r.status, c.status) << r.err;
    // The explaining line once, after the reader's warnings; the closing
    // count last (after the summary of the expected values).
    const std::size_t why = r.err.find("kept its state");
    EXPECT_EQ(r.err.find("kept its state", why + 1), std::string::npos) << r.err;
    if (c.why.empty()) {
      EXPECT_EQ(why, std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
    ASSERT_GE(r.err.size(), c.closing.size());
    EXPECT_EQ(r.err.substr(r.err.size() - c.closing.size()), c.closing) << r.err;
  }
}

TEST_F(QuilletRun, ListsSignalsAndRandomRunsAreReproducible) {
  write("c.blif", counter_blif);
  const result list = run({"c.blif", "--list-signals", "--trace", "elsewhere.log"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "input en\noutput carry\noutput q0\noutput q1\nregister r0\nregister r1\n");
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere.log"));
  EXPECT_FALSE(fs::exists(dir_ / "c.log"));

  const result a = run({"c.blif", "--random", "200", "--seed", "9"});
  const result b = run({"c.blif", "--random=200", "--seed=9"});
  const result c = run({"c.blif", "--random", "200", "--seed", "10"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 200);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
  EXPECT_EQ(run({"c.blif", "--random", "0"}).out, "");
}

TEST_F(QuilletRun, CircuitWithoutInputsTakesDashLines) {
  write("t.blif", ".model toggle\n.outputs q\n.latch n r 0\n.names r n\n0 1\n.names r q\n1 1\n.end\n");
  const result r = run({"t.blif"}, "-\n\n-\n-\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n1\n0\n");
}

TEST_F(QuilletRun, ReportsTheCircuitsOwnWarningsAndErrors) {
  write("k.blif", ".model k\n.inputs a\n.outputs y z w\n.names y\n1\n.names a z\n1 1\n.end\n");
  const result warn = run({"k.blif", "--random", "1"});
  EXPECT_EQ(warn.status, 0);
  EXPECT_NE(warn.err.find("WARNING: Output w hasn't equation ..."), std::string::npos) << warn.err;
  EXPECT_NE(warn.err.find("WARNING: Output y is always true ..."), std::string::npos) << warn.err;

  // A refusal's full report, quillet's own texts, follows its located
  // lines with --verbose, and ends the trace log.
  struct refusal_case {
    const char* file;
    const char* text;
    const char* located;
    const char* report;
  };
  const refusal_case refusals[] = {
      {"loop.blif", ".model l\n.inputs a\n.outputs y\n.names a x y\n11 1\n.names y x\n1 1\n.end\n",
       "loop.blif:4: error: the .names block of y is on a combinational loop\n"
       "loop.blif:6: error: the .names block of x is on a combinational loop\n",
       "ERROR DEPENDANCE LOOP DETECTED!\nABOUT VARIABLES: \n"},
      {"bad.blif", ".model b\n.inputs a\n.outputs y\n.names a y\n1 1\n.latch\n.end\n",
       "bad.blif:7:1: error: syntax error, unexpected \".end\", expecting a name\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident\nparse error in file bad.blif\n"},
      {"dot.blif", ".model d\n.inputs a.b\n.outputs y\n.names a.b y\n1 1\n.end\n",
       "dot.blif:2:10: error: input a.b holds the character '.', but names may hold only letters, digits, @ "
       "and _ (and not begin with a digit)\n"
       "dot.blif: note: quillet-import converts files written by synthesis tools into the BLIF that quillet "
       "reads (quillet-import dot.blif -o new.blif)\n",
       "PARSING ERROR: dot.blif, line 2: input a.b holds the character '.'"},
  };
  for (const refusal_case& c : refusals) {
    SCOPED_TRACE(c.file);
    write(c.file, c.text);
    const result verbose = run({c.file, "--random", "1", "--quiet", "--verbose", "--trace", "t.log"});
    EXPECT_EQ(verbose.status, 1);
    EXPECT_EQ(verbose.out, "");
    EXPECT_EQ(verbose.err.rfind(c.located, 0), 0u) << verbose.err;
    EXPECT_NE(verbose.err.find(c.report, std::string(c.located).size()), std::string::npos) << verbose.err;
    const std::string log = read("t.log");
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    EXPECT_EQ(log.find(c.located), std::string::npos) << log;
    // Without --verbose, the located lines alone.
    const result plain = run({c.file, "--random", "1", "--quiet"});
    EXPECT_EQ(plain.err, c.located);
  }
}

// One line per fault in the form editors read, naming the circuit as it
// was given, and nothing else without --verbose; after a refusal of what a
// synthesis tool writes, one more naming the importer.
TEST_F(QuilletRun, FaultsOfTheCircuitAreLocatedAndNothingElse) {
  struct located_case {
    const char* what;
    const char* text;
    int status;
    std::string lines;
  };
  const std::string import_hint =
      "c/x.blif: note: quillet-import converts files written by synthesis tools into the BLIF that quillet "
      "reads (quillet-import c/x.blif -o new.blif)\n";
  const std::string head = ".model m\n.inputs a b\n.outputs y\n";
  const located_case cases[] = {
      {"syntax error", ".names a y\n1 1\n.names 0 y\n.end\n", 1,
       "c/x.blif:6:8: error: syntax error, unexpected \"0\", expecting a name\n"},
      {"end of file", ".names a y\n1 1\n", 1,
       "c/x.blif:6:1: error: syntax error, unexpected end of file, expecting \".latch\" or \".names\" or "
       "\".end\"\n"},
      {"row longer than the names", ".names a y\n1 1\n  1 1 0\n.end\n", 1,
       "c/x.blif:6:3: error: a row of 3 values in the cover of y, which has 2 names\n"},
      {"mixed cover", ".names a y\n0 0\n1 1\n.end\n", 1,
       "c/x.blif:6:1: error: the cover of y mixes rows ending in 1 (or \"-\") with rows ending in 0: this "
       "row "
       "ends in 1, the first in 0\n"},
      {"name the scanner splits", ".names a y\n1 1\n.latch y r.q 0\n.end\n", 1,
       "c/x.blif:6:11: error: register r.q holds the character '.', but names may hold only letters, "
       "digits, @ and _ (and not begin with a digit)\n" +
           import_hint},
      // What synthesis tools write: the importer's name follows.
      {"bus bit declared", ".names a y\n1 1\n.latch y q[0] 0\n.end\n", 1,
       "c/x.blif:6:11: error: register q[0] holds the character '[', but names may hold only letters, "
       "digits, @ and _ (and not begin with a digit)\n" +
           import_hint},
      {"tool's local name", ".names a $abc$1$n5\n1 1\n.names $abc$1$n5 y\n1 1\n.end\n", 1,
       "c/x.blif:4:10: error: local $abc$1$n5 holds the character '$', but names may hold only letters, "
       "digits, @ and _ (and not begin with a digit)\n" +
           import_hint},
      // Read by the scanner as abc and n5, names of no signal.
      {"tool's local name of letters", ".names a $abc$n5\n1 1\n.names $abc$n5 y\n1 1\n.end\n", 1,
       "c/x.blif:4:10: error: local $abc$n5 holds the character '$', but names may hold only letters, "
       "digits, @ and _ (and not begin with a digit)\n" +
           import_hint},
      {"hierarchy", ".subckt inv i=a o=y\n.end\n", 1,
       "c/x.blif:4:1: error: output .subckt holds the character '.', but names may hold only letters, "
       "digits, @ and _ (and not begin with a digit)\n" +
           import_hint},
      {"bracket in a comment only", ".names a y # y[0]\n1 1\n.end\n", 1,
       "c/x.blif:5:1: error: syntax error, unexpected \"1\", expecting end of line\n"},
      {"input and output", ".outputs a\n.names b y\n1 1\n.end\n", 1,
       "c/x.blif:4:10: error: a is both an input and an output\n"},
      {"register of two latches", ".latch a r 0\n.latch b r 1\n.names r y\n1 1\n.end\n", 1,
       "c/x.blif:5:10: error: r is the register of more than one .latch line\n"},
      {"loop of two blocks", ".names a x y\n11 1\n.names b \\\n y x\n1- 1\n-1 1\n.end\n", 1,
       "c/x.blif:4: error: the .names block of y is on a combinational loop\n"
       "c/x.blif:6: error: the .names block of x is on a combinational loop\n"},
      {"undefined signals, first use", ".latch n r 0\n.names a \\\n t y\n11 1\n.names t r u\n11 1\n.end\n", 0,
       "c/x.blif:4: warning: n is used but no .names block defines it\n"
       "c/x.blif:6: warning: t is used but no .names block defines it\n"},
  };
  fs::create_directory(path("c"));
  for (const located_case& c : cases) {
    SCOPED_TRACE(c.what);
    write("c/x.blif", head + c.text);
    // No reaction: what a reaction that keeps its state adds is not the
    // reading's.
    const result r = run({"c/x.blif", "--random", "0", "--quiet"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.lines);
  }
}

// The hint is read from the circuit again: never from a pipe, which would
// wait for a second writer.
TEST_F(QuilletRun, CircuitFromAPipeIsRefusedWithoutTheImportersHint) {
  const result r = run({"p.blif", "--random", "1"}, "",
                       "mkfifo p.blif && (printf '.model m\\n.inputs a[0]\\n' > p.blif &) && timeout 120");
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string located =
      "p.blif:2:10: error: input a[0] holds the character '[', but names may hold only letters, digits, @ "
      "and _ (and not begin with a digit)\n";
  ASSERT_GE(r.err.size(), located.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - located.size()), located) << r.err;
}

TEST_F(QuilletRun, RefusesBadInputAndLeavesNoOutputFile) {
  write("c.blif", counter_blif);
  write("v.txt", "1\n0\n\n1 1\n0\n");
  write("x.txt", "1\n0\nx\n");
  struct bad {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<bad> cases = {
      {{}, "quillet-run: no circuit given\n"},
      {{"c.blif", "--fast"}, "quillet-run: unknown option --fast\n"},
      {{"c.blif", "--random"}, "quillet-run: option --random needs a value\n"},
      {{"missing.blif"}, "file missing.blif not found!\n"},
      {{"c.blif", "--vectors", "v.txt", "--vcd", "w.vcd", "--chrono", "r.log"},
       "quillet-run: v.txt:4: 2 values where the circuit has 1 input\n"},
      {{"c.blif", "--vectors", "x.txt", "--vcd", "w.vcd"},
       "quillet-run: x.txt:3: 'x' at column 1 is not a value 0 or 1\n"},
      {{"c.blif", "--random", "3", "--vcd", "no/such/dir/w.vcd"},
       "quillet-run: cannot create no/such/dir/w.vcd: "},
  };
  for (const auto& c : cases) {
    const result r = run(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    for (const auto& name : entries())
      EXPECT_TRUE(name == "c.blif" || name == "c.log" || name == "v.txt" || name == "x.txt" ||
                  name == "missing.log")
          << name;
  }
  const result s = run({"c.blif", "--vectors", "-"}, "1\n11\n");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("quillet-run: standard input:2: 2 values where the circuit has 1 input"),
            std::string::npos)
      << s.err;

  const result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(QuilletRun, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  write("c.blif", counter_blif);
  write("v.vec", "1\n0\n");
  fs::create_hard_link(dir_ / "c.blif", dir_ / "hard.blif");
  fs::create_symlink("v.vec", dir_ / "link.vec");
  // A link to circuit d where the window program would write d's trace log.
  write("d.blif", counter_blif);
  fs::create_symlink("d.blif", dir_ / "d.log");
  // The circuit's name map is an input too.
  write("c.map", ".bus q[1:0] q1 q0\n");
  fs::create_symlink("c.map", dir_ / "map_link");
  struct clash {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<clash> cases = {
      {{"c", "--random", "3", "--trace", "c.blif"},
       "--trace c.blif and the circuit c.blif are the same file"},
      {{"c", "--random", "3", "--vcd", "./c.blif"},
       "--vcd ./c.blif and the circuit c.blif are the same file"},
      {{"c", "--random", "3", "--chrono", "hard.blif"},
       "--chrono hard.blif and the circuit c.blif are the same file"},
      {{"c", "--vectors", "v.vec", "--chrono", "v.vec"},
       "--chrono v.vec and --vectors v.vec are the same file"},
      {{"c", "--vectors", "v.vec", "--trace", "link.vec"},
       "--trace link.vec and --vectors v.vec are the same file"},
      {{"c", "--random", "3", "--vcd", "a.vcd", "--chrono", "./a.vcd"},
       "--chrono ./a.vcd and --vcd a.vcd are the same file"},
      {{"c", "--random", "3", "--trace", "t.log", "--vcd", "./t.log"},
       "--vcd ./t.log and --trace t.log are the same file"},
      {{"c", "--random", "3", "--vcd", "stdout.txt"},
       "--vcd stdout.txt and standard output are the same file"},
      {{"c", "--chrono", "stdin.txt"}, "--chrono stdin.txt and standard input are the same file"},
      {{"d", "--random", "3", "--trace", "d.log"}, "--trace d.log and the circuit d.blif are the same file"},
      {{"c", "--random", "3", "--vcd", "c.map"}, "--vcd c.map and the name map c.map are the same file"},
      {{"c", "--random", "3", "--chrono", "./c.map"},
       "--chrono ./c.map and the name map c.map are the same file"},
      {{"c", "--random", "3", "--trace", "map_link"},
       "--trace map_link and the name map c.map are the same file"},
      // Standard error is an output like standard output, and "-" is
      // standard output.
      {{"c", "--random", "3", "--vcd", "stderr.txt"},
       "--vcd stderr.txt and standard error are the same file"},
      {{"c", "--random", "3", "--trace", "/dev/stderr"},
       "--trace /dev/stderr and standard error are the same file"},
      {{"c", "--random", "3", "--vcd", "-", "--chrono", "-"}, "--chrono - and --vcd - are the same file"},
      {{"c", "--interactive", "--vcd", "-"}, "--vcd - and standard output are the same file"},
      {{"c", "--list-signals", "--trace", "-"}, "--trace - and standard output are the same file"},
      {{"c", "--interactive", "--vcd", "stdin.txt"}, "--vcd stdin.txt and standard input are the same file"},
  };
  const std::vector<std::string> before = entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const result r = run(c.args, "1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillet-run: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entries(), before) << "not even the trace log is created";
    EXPECT_EQ(read("c.blif"), counter_blif);
    EXPECT_EQ(read("v.vec"), "1\n0\n");
    EXPECT_EQ(read("c.map"), ".bus q[1:0] q1 q0\n");
  }
  // Without --trace there is no trace log to clash with the circuit.
  const result unnamed = run({"d", "--random", "3"});
  EXPECT_EQ(unnamed.status, 0) << unnamed.err;
  EXPECT_EQ(read("d.blif"), counter_blif);
  // Two outputs may share a device: nothing is replaced there.
  const result shared = run({"c", "--random", "3", "--vcd", "/dev/null", "--chrono", "/dev/null"});
  EXPECT_EQ(shared.status, 0) << shared.err;
}

TEST_F(QuilletRun, DashSendsAnOutputToStandardOutputInPlaceOfTheReactionLines) {
  write("c.blif", counter_blif);
  for (const char* option : {"--vcd", "--chrono", "--trace"}) {
    SCOPED_TRACE(option);
    const result named = run({"c", "--random", "4", option, "named.out"});
    ASSERT_EQ(named.status, 0) << named.err;
    const result dash = run({"c", "--random", "4", "--header", option, "-"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    // The waveform's date line names the second it was made.
    auto dateless = [](std::string text) {
      const std::size_t date = text.find("$date");
      if (date != std::string::npos) text.erase(date, text.find("$end", date) - date);
      return text;
    };
    EXPECT_EQ(dateless(dash.out), dateless(read("named.out")));
    EXPECT_FALSE(fs::exists(dir_ / "-")) << "no file named -";
  }
}

TEST_F(QuilletRun, AReplacedFileKeepsItsModeAndAnUnwritableHelpFails) {
  write("c.blif", counter_blif);
  for (const char* option : {"--vcd", "--chrono"}) {
    SCOPED_TRACE(option);
    write("p.out", "old");
    ASSERT_EQ(chmod(path("p.out").c_str(), 0640), 0);
    ASSERT_EQ(run({"c", "--random", "2", option, "p.out"}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(path("p.out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_NE(read("p.out"), "old");
  }
  const result help = run({"--help"}, "", "", "/dev/full");
  EXPECT_EQ(help.status, 1);
  EXPECT_EQ(help.err, "quillet-run: cannot write the standard output: No space left on device\n");
}

TEST_F(QuilletRun, DevicesFifosAndLinksAreWrittenThroughAndFoldersRefused) {
  write("c.blif", counter_blif);
  const result null =
      run({"c", "--random", "3", "--vcd", "/dev/null", "--chrono", "/dev/null", "--trace", "/dev/null"});
  EXPECT_EQ(null.status, 0) << null.err;
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";

  // The VCD through a FIFO to its reader, and through a link to its file.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  const result fifo = run({"c", "--random", "3", "--vcd", "pipe"}, "", "(cat pipe > piped.vcd &);");
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  for (int i = 0; i < 200 && read("piped.vcd").find("#40") == std::string::npos; ++i) usleep(10000);
  EXPECT_NE(read("piped.vcd").find("$enddefinitions $end\n"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  fs::create_directory(dir_ / "keep");
  write("keep/w.vcd", "old");
  fs::create_symlink("keep/w.vcd", dir_ / "w.vcd");
  ASSERT_EQ(run({"c", "--random", "3", "--vcd", "w.vcd"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "w.vcd"));
  EXPECT_NE(read("keep/w.vcd").find("$enddefinitions"), std::string::npos);

  fs::create_directory(dir_ / "folder");
  for (const char* option : {"--vcd", "--chrono", "--trace"}) {
    SCOPED_TRACE(option);
    const result r = run({"c", "--random", "3", option, "folder"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillet-run: cannot write folder: it is a folder\n");
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  }

  // A device node made here: it stays a device (a private null device).
  if (geteuid() != 0) {
    std::cout << "[ skipped ] device node: mknod needs root\n";
    return;
  }
  ASSERT_EQ(mknod(path("fakenull").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const result dev = run({"c", "--random", "2", "--vcd", "fakenull", "--chrono", "fakenull"});
  EXPECT_EQ(dev.status, 0) << dev.err;
  ASSERT_EQ(stat(path("fakenull").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(QuilletRun, AWriteThatFailsEndsTheRunWithTheFileAndTheReason) {
  write("c.blif", counter_blif);
  write("chain.blif", chain_circuit(200));
  struct failing {
    std::vector<std::string> args;
    std::string shell, output;
    std::string message;
  };
  // 4 KiB, set as a user would: the program itself must keep SIGXFSZ from
  // ending it.
  const std::string file_limit = "ulimit -f 4;";
  const std::vector<failing> cases = {
      {{"c", "--random", "3", "--trace", "/dev/full"},
       "",
       "stdout.txt",
       "cannot write /dev/full: No space left on device"},
      {{"c", "--random", "3", "--vcd", "/dev/full"},
       "",
       "stdout.txt",
       "cannot write /dev/full: No space left on device"},
      {{"c", "--random", "3", "--chrono", "/dev/full"},
       "",
       "stdout.txt",
       "cannot write /dev/full: No space left on device"},
      {{"c", "--random", "3"}, "", "/dev/full", "cannot write the standard output: No space left on device"},
      {{"chain", "--random", "0", "--trace", "chain.log"},
       file_limit,
       "stdout.txt",
       "cannot write chain.log: File too large"},
      {{"c", "--random", "3000", "--vcd", "w.vcd", "--trace", "/dev/null"},
       file_limit,
       "/dev/null",
       "cannot write w.vcd: File too large"},
      {{"c", "--random", "3", "--trace", "nowhere/t.log"},
       "",
       "stdout.txt",
       "cannot create nowhere/t.log: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " > " + c.output);
    const result r = run(c.args, "", c.shell, c.output);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quillet-run: " + c.message + "\n"), std::string::npos) << r.err;
    for (const auto& name : entries())
      EXPECT_TRUE(name == "c.blif" || name == "c.log" || name == "chain.blif" || name == "chain.log") << name;
  }
}

// Starts the program in the test's folder and returns its process id.
pid_t start(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {QUILLET_RUN_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string here = fs::current_path();
  fs::current_path(dir);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST_F(QuilletRun, AStopBySignalLeavesTheTraceLogWithWholeLinesAndNoTemporary) {
  write("chain.blif", chain_circuit(40000));
  ASSERT_EQ(run({"chain", "--random", "0", "--trace", "chain.log"}).status, 0);
  const std::string full = read("chain.log");
  fs::remove(dir_ / "chain.log");
  ASSERT_GT(full.size(), 1000000U);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const pid_t pid = start(
        dir_, {"chain", "--random", "5", "--vcd", "w.vcd", "--chrono", "c.log", "--trace", "chain.log"});
    ASSERT_GT(pid, 0);
    // Stopped once the reader has written part of its log; a sanitizer
    // build on a loaded machine may take seconds to get there.
    for (int i = 0; i < 60000 && (!fs::exists(dir_ / "chain.log") || fs::file_size(dir_ / "chain.log") == 0);
         ++i)
      usleep(1000);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    const std::string log = read("chain.log");
    ASSERT_FALSE(log.empty());
    EXPECT_LT(log.size(), full.size()) << "stopped too late to show anything";
    EXPECT_EQ(log.back(), '\n');
    EXPECT_EQ(full.compare(0, log.size(), log), 0) << "the log is what the reader wrote, in order";
    EXPECT_EQ(entries(), (std::vector<std::string>{"chain.blif", "chain.log"})) << "temporaries removed";
    fs::remove(dir_ / "chain.log");
  }
}

TEST_F(QuilletRun, RunningOutOfMemorySaysSoAndKeepsTheTraceLog) {
  if (!memory_limits_work) GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a memory limit";
  write("c.blif", counter_blif);
  const result line = run({"c", "--vectors", "/dev/zero"}, "", "ulimit -v 400000;");
  EXPECT_EQ(line.status, 1);
  // An endless line now meets the line bound first (endless_input_test has
  // memory running out under a vector line).
  EXPECT_NE(line.err.find("quillet-run: /dev/zero:1: a line longer than 16777216 bytes\n"), std::string::npos)
      << line.err;

  // The reader runs out of memory part way: the limit is searched for.
  write("chain.blif", chain_circuit(40000));
  ASSERT_EQ(run({"chain", "--random", "0", "--trace", "chain.log"}).status, 0);
  const std::string full = read("chain.log");
  long low = 1000, high = 4000000;  // KiB
  bool seen = false;
  for (int step = 0; step < 16 && !seen; ++step) {
    const long limit = (low + high) / 2;
    fs::remove(dir_ / "chain.log");
    const result r = run({"chain", "--random", "0", "--trace", "chain.log"}, "",
                         "ulimit -v " + std::to_string(limit) + ";");
    const std::string log = read("chain.log");
    if (r.status == 0) {
      high = limit;
    } else if (log.empty()) {
      low = limit;
    } else {
      seen = true;
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
      EXPECT_EQ(log.back(), '\n');
      EXPECT_EQ(full.compare(0, log.size(), log), 0);
    }
  }
  EXPECT_TRUE(seen) << "no memory limit stopped the reader part way";
}

}  // namespace
