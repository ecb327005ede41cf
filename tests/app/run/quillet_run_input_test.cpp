// quillet-run on circuits that a reader must not trust: words, lines and
// streams that never end, memory that runs out, covers of thousands of
// inputs, circuits that can be read only once (a pipe), and declared names
// that the scanner would read as other signals. The program runs from a
// shell in a temporary folder, so that pipes, links and memory limits are
// set up as a user would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/app/run/program_run.h"
#include "tests/app/run/temp_dir_test.h"

namespace {

class QuilletRunInput : public temp_dir_test {
 protected:
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }

  // Runs a shell command line in the test's folder, with $Q naming the
  // program; every run is stopped after five minutes, so that a reader that
  // waits for ever fails the test instead of hanging it. The bound is a
  // guard, not a measure: a run takes seconds at most, and a sanitizer build
  // on a machine busy with other tests must pass with room to spare.
  result sh(const std::string& line) const {
    const std::string command = "cd '" + dir_.string() + "' && Q='" QUILLET_RUN_PATH "' timeout 300 sh -c '" +
                                line + "' >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("stdout.txt"), read("stderr.txt")};
    std::filesystem::remove(dir_ / "stdout.txt");
    std::filesystem::remove(dir_ / "stderr.txt");
    return r;
  }
};

struct endless_case {
  const char* what;
  const char* setup;    // shell commands that make c.blif, and a separator
  const char* message;  // what standard error must hold
};

// A word, a line or a stream that never ends is refused where it passes
// the reader's limit, with the file and the line, status 1; the reader's
// memory stays near the limit (checked under a memory limit where one can
// be set).
TEST_F(QuilletRunInput, WordsLinesAndStreamsThatNeverEndAreRefused) {
  const std::string long_name = ".model m\n.inputs a " + std::string((1u << 20) + 1, 'x') + "\n.end\n";
  write("long_name.blif", long_name);
  // Of long words (each under the word limit), so that the line alone, not
  // millions of names, is the work.
  std::string long_line = ".model m\n.inputs";
  const std::string word = " " + std::string(4000, 'a');
  while (long_line.size() <= (1u << 24) + 16) long_line += word;
  write("long_line.blif", long_line + "\n.end\n");
  write("line_ends.blif", ".model m\n" + std::string((1u << 24) + 2, '\n') + ".end\n");
  write("word.txt", std::string(4000, 'w'));  // long words make the endless pipe quick to read
  const endless_case cases[] = {
      {"a link to /dev/zero", "ln -s /dev/zero c.blif;",
       "c.blif:1:1: error: a word longer than 1048576 bytes\n"},
      {"a name of 1 MiB and a byte", "mv long_name.blif c.blif;",
       "c.blif:2:11: error: a word longer than 1048576 bytes\n"},
      {"a line of 16 MiB", "mv long_line.blif c.blif;",
       "c.blif:2:16777217: error: a line longer than 16777216 bytes\n"},
      {"16 MiB of line ends", "mv line_ends.blif c.blif;",
       "c.blif:16777220: error: a run of blanks and line ends longer than 16777216 bytes\n"},
      {"a pipe that never closes", "ln -s /dev/stdin c.blif; yes \"$(cat word.txt)\" |",
       "c.blif: error: not a regular file, and longer than the 268435456 bytes read of one\n"},
  };
  const std::string limit = memory_limits_work ? "ulimit -v 600000; " : "";
  for (const endless_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = sh(limit + c.setup + " \"$Q\" c --random 1 --quiet");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    std::filesystem::remove(dir_ / "c.blif");
  }
}

// Memory that runs out while a circuit is read is reported with the file,
// status 1, and the trace log holds whole lines.
TEST_F(QuilletRunInput, OutOfMemoryWhileReadingIsReported) {
  if (!memory_limits_work) GTEST_SKIP() << "no memory limit under the address sanitizer";
  // Long enough that reading it alone needs well over the limit.
  constexpr int links = 1000000;
  std::string text = ".model chain\n.inputs a\n.outputs y\n.names a s0\n1 1\n";
  for (int i = 1; i < links; ++i)
    text += ".names s" + std::to_string(i - 1) + " s" + std::to_string(i) + "\n1 1\n";
  write("chain.blif", text + ".names s" + std::to_string(links - 1) + " y\n1 1\n.end\n");
  const result r = sh("ulimit -v 200000; \"$Q\" chain --random 1 --trace chain.log");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("out of memory while reading chain.blif\n"), std::string::npos) << r.err;
  const std::string log = read("chain.log");
  EXPECT_TRUE(log.empty() || log.back() == '\n');
}

// One row over 20,000 inputs: read in memory that grows with the file (the
// square of the width is 400 million nodes), with the function it defines.
TEST_F(QuilletRunInput, WideCoverIsReadInMemoryThatGrowsWithTheFile) {
  const int width = 20000;
  std::string names;
  for (int i = 0; i < width; ++i) names += " x" + std::to_string(i);
  write("wide.blif", ".model wide\n.inputs" + names + "\n.outputs y\n.names" + names + " y\n" +
                         std::string(width, '1') + " 1\n.end\n");
  std::string one_zero(width, '1');
  one_zero[width / 2] = '0';
  write("v.txt", std::string(width, '1') + "\n" + one_zero + "\n");
  const std::string limit = memory_limits_work ? "ulimit -v 1000000; " : "";
  const result r = sh(limit + "\"$Q\" wide --vectors v.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n0\n");
}

struct once_case {
  const char* what;
  const char* line;  // makes c.blif and runs $Q on it
};

// A circuit that can be read only once gives what the same circuit gives
// from a regular file: outputs, trace log and waveform.
TEST_F(QuilletRunInput, CircuitsThatCanBeReadOnlyOnceGiveTheSameRun) {
  write("counter.blif", counter_blif);
  const result expected = sh("\"$Q\" counter --random 6 --seed 5 --vcd counter.vcd --trace counter.log");
  ASSERT_EQ(expected.status, 0) << expected.err;
  const once_case cases[] = {
      {"a named pipe",
       "mkfifo c.blif; cat counter.blif > c.blif & \"$Q\" c --random 6 --seed 5 --vcd c.vcd --trace c.log"},
      {"a link to a pipe",
       "ln -s /dev/stdin c.blif; cat counter.blif | \"$Q\" c --random 6 --seed 5 --vcd c.vcd --trace c.log"},
  };
  for (const once_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = sh(c.line);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
    EXPECT_EQ(read("c.log"), read("counter.log"));
    const std::string vcd = read("c.vcd");
    EXPECT_NE(vcd.find("$scope module counter $end"), std::string::npos) << vcd;
    std::filesystem::remove(dir_ / "c.blif");
  }
}

// A declared name that the scanner reads as two names is refused before
// any reaction.
TEST_F(QuilletRunInput, DeclaredNameTheScannerCutsIsRefused) {
  write("dot.blif", ".model dot\n.inputs a b a.b\n.outputs y\n.names a.b y\n1 1\n.end\n");
  const result r = sh("\"$Q\" dot --random 3");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("dot.blif:2:14: error: input a.b holds the character '.'"), std::string::npos)
      << r.err;
}

// The name map beside a circuit is read like the circuit: only a regular
// file, within the same bounds. Anything else is a warning naming it, with
// the run going on without buses (the two bits shown alone), in memory
// that stays small and without waiting on a FIFO that has no writer.
TEST_F(QuilletRunInput, ANameMapThatIsNoRegularFileOrPassesABoundIsAWarning) {
  write("c.blif",
        ".model c\n.inputs a b\n.outputs q_0_ q_1_\n.names a q_0_\n1 1\n.names b q_1_\n1 1\n.end\n");
  write("v.txt", "10\n");
  write("long_word.map", ".bus q[1:0] " + std::string((1u << 20) + 1, 'w') + " q_0_\n");
  struct map_case {
    const char* what;
    const char* setup;  // makes c.map
    const char* warning;
  };
  const map_case cases[] = {
      {"a link to /dev/zero", "ln -s /dev/zero c.map", "c.map: warning: it is a character device"},
      {"a FIFO without a writer", "mkfifo c.map", "c.map: warning: it is a FIFO"},
      {"a folder", "mkdir c.map", "c.map: warning: it is a folder"},
      {"a link to a pipe", "ln -s /dev/stdin c.map", "c.map: warning: it is a FIFO"},
  };
  const std::string limit = memory_limits_work ? "ulimit -v 600000; " : "";
  for (const map_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = sh(limit + c.setup + "; yes | \"$Q\" c --vectors v.txt --show \"q*\" --header --quiet");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "# q_0_ q_1_\n1 0\n");
    EXPECT_EQ(r.err, std::string(c.warning) + ", not a regular file; no buses\n");
    std::filesystem::remove_all(dir_ / "c.map");
  }
  // A word past the bound, with the line it is on.
  const result word = sh("mv long_word.map c.map; \"$Q\" c --vectors v.txt --show \"q*\" --header --quiet");
  EXPECT_EQ(word.out, "# q_0_ q_1_\n1 0\n");
  EXPECT_EQ(word.err, "c.map:1: warning: a word longer than 1048576 bytes; no buses\n");
  // A good map groups the bits; a map too large for the memory left ends
  // the run with its name, as the circuit would.
  write("c.map", ".bus q[1:0] q_1_ q_0_\n");
  EXPECT_EQ(sh("\"$Q\" c --vectors v.txt --show \"q*\" --header --quiet").out, "# q[1:0]\n1\n");
  if (!memory_limits_work) return;
  {
    std::ofstream big(dir_ / "c.map", std::ios::binary);
    const std::string line = std::string(1000000, 'a') + "\n";
    for (int i = 0; i < 80; ++i) big << line;
  }
  const result oom = sh("ulimit -v 60000; \"$Q\" c --vectors v.txt --show \"q*\" --quiet");
  EXPECT_EQ(oom.status, 1);
  EXPECT_EQ(oom.err, "quillet-run: out of memory while reading c.map\n");
}

}  // namespace
