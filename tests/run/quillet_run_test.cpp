// quillet-run as a program: its output lines, reaction log and waveform on
// small circuits, and every error path (status, message naming the file and
// line, and no output file left behind).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/run/temp_dir_test.h"
#include "tests/run/vcd_reader.h"

namespace fs = std::filesystem;

namespace {

// Runs the quillet-run program end to end through a shell and checks its exit status, standard
// output, standard error and the files it leaves behind. Each test writes a circuit and its input
// into the fixture's temporary folder and calls run(). run() redirects the three standard streams
// to files in that folder, reads them back and deletes them, so entries() lists only files the
// program made or the test wrote. Most tests use the counter: input en, registers r0 and r1 that
// start at 0, and outputs carry, q0 and q1.
const char* const counter_blif = R"(.model counter
.inputs en
.outputs q0 q1 carry
.latch n0 r0 0
.latch n1 r1 0
.names en r0 n0
10 1
01 1
.names en r0 r1 n1
0-1 1
-01 1
110 1
.names r0 q0
1 1
.names r1 q1
1 1
.names en r0 r1 carry
111 1
.end
)";

// status is the exit code, or -1 when the program did not exit normally (for example, when it was
// killed by a signal), which no test's expected 0 or 1 matches.
struct result {
  int status;
  std::string out, err;
};

class QuilletRun : public temp_dir_test {
 protected:

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The temporary stream is flushed and closed at the end of the full expression, so the file is
  // complete before the next run() starts the program; the full path is returned.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name) << text;
    return path(name);
  }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }
  // The names are sorted so that comparisons with fixed lists do not depend on the directory's own
  // order.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the program in the test's folder, standard input from a file.
  result run(const std::vector<std::string>& args, const std::string& input = "") const {
    // The cd makes every relative name in the arguments resolve inside the test folder;
    // QUILLET_RUN_PATH is pasted in as a string literal.
    std::string command = "cd '" + dir_.string() + "' && '" QUILLET_RUN_PATH "'";
    for (const auto& a : args) command += " '" + a + "'";
    // The input file is written even when empty, so the program reads end of file at once and does
    // not read the test runner's own standard input.
    write("stdin.txt", input);
    command += " <stdin.txt >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("stdout.txt"), read("stderr.txt")};
    // Removing the captured streams keeps them out of entries() and out of later runs' checks.
    fs::remove(dir_ / "stdin.txt");
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    return r;
  }
};

TEST_F(QuilletRun, CounterFromVectorsWithReactionLogAndWaveform) {
  write("counter.blif", counter_blif);
  // The circuit is named without its .blif suffix, and the run at 397 succeeds with the same name.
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
  // The trace log comes from the circuit argument "counter", not from any option.
  EXPECT_TRUE(fs::exists(dir_ / "counter.log")) << "the trace log takes the circuit's name, as in quillet";

  std::ifstream in(dir_ / "w.vcd");
  const vcd_file w = read_vcd(in);
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.scope, "counter");
  // Inputs come first, then outputs, then registers.
  EXPECT_EQ(w.names, (std::vector<std::string>{"en", "carry", "q0", "q1", "r0", "r1"}));
  ASSERT_EQ(w.times, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
  // Times 0 to 5 are the state before each of the five reactions plus the state after the last
  // one; r0 toggles whenever en is 1: 0, then en=1 gives 1, en=1 gives 0, en=0 keeps 0, en=1 gives
  // 1, en=1 gives 0.
  const std::vector<std::string> r0 = {"0", "1", "0", "0", "1", "0"};
  for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(std::string(1, w.at(t, "r0")), r0[t]) << t;
  EXPECT_EQ(w.at(4, "carry"), '1');
  EXPECT_EQ(w.at(2, "en"), '0');
  // No stdin.txt, stdout.txt or stderr.txt is left, so these files are exactly what the program
  // wrote plus the test's inputs.
  EXPECT_EQ(entries(), (std::vector<std::string>{"c.log", "counter.blif", "counter.log", "v.txt", "w.vcd"}));
}

TEST_F(QuilletRun, UnknownValuesKeepTheStateAndShowAsTwoAndX) {
  // t is read but defined by no cover: z is unknown while r is 1.
  write("u.blif", ".model u\n.inputs a\n.outputs z y\n.latch d r 1\n.names a d\n1 1\n"
                  ".names r t z\n1- 0\n00 0\n.names a y\n1 1\n.end\n");
  // "-" as the vector file means the vectors come from standard input.
  const result r = run({"u.blif", "--vectors", "-", "--vcd", "u.vcd", "--chrono", "u.chrono"}, "1\n0\n1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("   WARNING: \n\n The following list of variables\n are not fixed with a boolean value:\n\n"
                       "   - t\n"),
            std::string::npos)
      << r.err;
  // z = not r and t: 0 whatever t while r is 1; r follows a; once r is 0, z is
  // unknown, the reaction fails and the state stays.
  EXPECT_EQ(r.out, "1 0\n0 0\n1 2 # unknown: state kept\n");
  // Three reactions but only two RESULT blocks: the third reaction, whose z is unknown, writes
  // none.
  EXPECT_EQ(read("u.chrono"),
            "RESULT\n- Output: y= 1\n- Output: z= 0\n-----------------------------\n"
            "RESULT\n- Output: y= 0\n- Output: z= 0\n-----------------------------\n");
  std::ifstream in(dir_ / "u.vcd");
  const vcd_file w = read_vcd(in);
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.at(0, "r"), '1');
  EXPECT_EQ(w.at(1, "r"), '1');
  EXPECT_EQ(w.at(2, "r"), '0');
  EXPECT_EQ(w.at(2, "z"), 'x');
  EXPECT_EQ(w.at(2, "t"), 'x');
  // Time 3 is the state after the failed third reaction, so r stays 0 instead of taking the next
  // value.
  EXPECT_EQ(w.at(3, "r"), '0') << "the failed reaction kept the state";
}

TEST_F(QuilletRun, ListsSignalsAndRandomRunsAreReproducible) {
  write("c.blif", counter_blif);
  // --trace names the trace log, so no c.log is created even though the circuit is c.blif.
  const result list = run({"c.blif", "--list-signals", "--trace", "elsewhere.log"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "input en\noutput carry\noutput q0\noutput q1\nregister r0\nregister r1\n");
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere.log"));
  EXPECT_FALSE(fs::exists(dir_ / "c.log"));

  const result a = run({"c.blif", "--random", "200", "--seed", "9"});
  // Both the "--opt value" and "--opt=value" forms must give the same output for the same seed.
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
  // Four lines give three output lines, so the empty line is not a reaction; q follows r, which
  // toggles from 0: 0, 1, 0.
  const result r = run({"t.blif"}, "-\n\n-\n-\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n1\n0\n");
}

TEST_F(QuilletRun, ReportsTheCircuitsOwnWarningsAndErrors) {
  // y has a cover with no inputs whose single row is 1, so it is constant true; output w has no
  // .names at all.
  write("k.blif", ".model k\n.inputs a\n.outputs y z w\n.names y\n1\n.names a z\n1 1\n.end\n");
  const result warn = run({"k.blif", "--random", "1"});
  EXPECT_EQ(warn.status, 0);
  EXPECT_NE(warn.err.find("WARNING: Output w hasn't equation ..."), std::string::npos) << warn.err;
  EXPECT_NE(warn.err.find("WARNING: Output y is always true ..."), std::string::npos) << warn.err;

  // y reads x and x reads y, so neither can be evaluated first.
  write("loop.blif", ".model l\n.inputs a\n.outputs y\n.names a x y\n11 1\n.names y x\n1 1\n.end\n");
  const result loop = run({"loop.blif", "--random", "1"});
  EXPECT_EQ(loop.status, 1);
  EXPECT_NE(loop.err.find("ERROR DEPENDANCE LOOP DETECTED!\nABOUT VARIABLES: \n"), std::string::npos) << loop.err;
  EXPECT_EQ(loop.out, "");

  write("bad.blif", ".model b\n.inputs a\n.outputs y\n.names a y\n1 1\n.bogus\n.end\n");
  const result parse = run({"bad.blif", "--random", "1"});
  EXPECT_EQ(parse.status, 1);
  EXPECT_NE(parse.err.find("parse error in file bad.blif\n"), std::string::npos) << parse.err;
  EXPECT_EQ(parse.out, "");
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
      {{"c.blif", "--random", "3", "--vcd", "no/such/dir/w.vcd"}, "quillet-run: cannot create no/such/dir/w.vcd: "},
  };
  for (const auto& c : cases) {
    const result r = run(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The w.vcd and r.log files named in the cases must not exist after a refused run; only the
    // test's inputs and a trace log may be present.
    for (const auto& name : entries())
      EXPECT_TRUE(name == "c.blif" || name == "c.log" || name == "v.txt" || name == "x.txt" ||
                  name == "missing.log")
          << name;
  }
  // When the vectors come from standard input, the message uses "standard input" where a file name
  // would go.
  const result s = run({"c.blif", "--vectors", "-"}, "1\n11\n");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("quillet-run: standard input:2: 2 values where the circuit has 1 input"), std::string::npos)
      << s.err;

  const result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

}  // namespace
