// Every reader of the programs on input that never ends: the vectors of
// quillet-run (a file, standard input, a pipe, the session's "run"), the
// session's commands, the importer and quillet-peer (its vectors and its
// --from names). Each stops where a line or a word passes the documented
// bounds, naming the source and the line; memory that runs out is reported
// as such; and vectors that come through a pipe are answered as they come.
// The programs run from a shell in a temporary folder, under a memory limit
// where one can be set and a time limit always, so that a reader that
// grows or waits for ever fails the test instead of the machine.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/app/run/program_run.h"
#include "tests/app/run/temp_dir_test.h"

namespace {

class EndlessInput : public temp_dir_test {
 protected:
  void SetUp() override {
    temp_dir_test::SetUp();
    std::ofstream(dir_ / "c.blif") << counter_blif;
  }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }

  // Runs a shell command line in the test's folder, $Q, $I and $P naming
  // quillet-run, quillet-import and quillet-peer, $B a shared block name of
  // this test's own; stopped after five minutes, a guard against a hang
  // with room for a sanitizer build on a busy machine.
  result sh(const std::string& line) const {
    const std::string block = "/quillet_test_" + std::to_string(getpid()) + "_endless";
    const std::string command = "cd '" + dir_.string() +
                                "' && Q='" QUILLET_RUN_PATH "' I='" QUILLET_IMPORT_PATH
                                "' P='" QUILLET_PEER_PATH "' B='" +
                                block + "' timeout 300 sh -c '" + line + "' >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("stdout.txt"), read("stderr.txt")};
    std::filesystem::remove(dir_ / "stdout.txt");
    std::filesystem::remove(dir_ / "stderr.txt");
    return r;
  }
};

struct endless_case {
  const char* what;
  const char* line;  // run by sh in the folder holding c.blif and the files below
  int status;
  const char* message;  // what standard error (or, in a session, the answer) must hold
  const char* out;      // standard output, exactly; nullptr when not checked
};

TEST_F(EndlessInput, EveryReaderStopsAtTheBoundsNamingSourceAndLine) {
  const std::string blanks((1u << 24) + 1, ' ');
  std::ofstream(dir_ / "long.txt") << "1\n0\n" << blanks << "\n1\n";
  std::ofstream(dir_ / "long.blif") << ".model m\n" << blanks << "\n.end\n";
  const endless_case cases[] = {
      {"vectors from /dev/zero", "\"$Q\" c --vectors /dev/zero", 1,
       "quillet-run: /dev/zero:1: a line longer than 16777216 bytes\n", ""},
      {"a long line in a vector file, refused before the first reaction", "\"$Q\" c < long.txt", 1,
       "quillet-run: standard input:3: a line longer than 16777216 bytes\n", ""},
      {"a pipe of vectors that never ends, answered up to the endless line",
       "{ printf \"1\\n1\\n\"; cat /dev/zero; } | \"$Q\" c", 1,
       "quillet-run: standard input:3: a line longer than 16777216 bytes\n", "0 0 0\n0 1 0\n"},
      {"session commands from /dev/zero", "\"$Q\" c --interactive < /dev/zero", 1,
       "quillet-run: standard input:1: a word longer than 1048576 bytes\n", nullptr},
      {"the session's run of /dev/zero", "printf \"run /dev/zero\\nquit\\n\" | \"$Q\" c --interactive", 0,
       "error: /dev/zero:1: a line longer than 16777216 bytes\nrun /dev/zero: 0 reactions\n", nullptr},
      {"the importer on /dev/zero", "\"$I\" /dev/zero", 1,
       "quillet-import: /dev/zero:1: a word longer than 1048576 bytes\n", ""},
      {"the importer on a long line", "\"$I\" < long.blif", 1,
       "quillet-import: standard input:2: a line longer than 16777216 bytes\n", ""},
      {"the peer's names from /dev/zero", "\"$P\" --block \"$B\" --from /dev/zero", 1,
       "quillet-peer: /dev/zero:1: a word longer than 1048576 bytes\n", ""},
      {"the peer's vectors from /dev/zero", "\"$P\" --block \"$B\" --inputs en --outputs y /dev/zero", 1,
       "quillet-peer: /dev/zero:1: a line longer than 16777216 bytes\n", ""},
  };
  const std::string limit = memory_limits_work ? "ulimit -v 400000; " : "";
  for (const endless_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = sh(limit + c.line);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << r.err << r.out.substr(0, 400);
    if (c.out != nullptr) {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

// Memory that runs out while a line is read is said to be that, with the
// source, whichever program reads. Each program starts and waits on a named
// pipe; then its address space is limited to what it holds plus less than
// a line of the bound's length, and an endless line of blanks (no word to
// stop at) is poured in.
TEST_F(EndlessInput, MemoryThatRunsOutWhileReadingIsReported) {
  if (!memory_limits_work) GTEST_SKIP() << "no memory limit under the address sanitizer";
  const endless_case cases[] = {
      {"vectors", "\"$Q\" c --vectors z --quiet", 1, "quillet-run: out of memory while reading z\n", ""},
      {"session commands", "\"$Q\" c --interactive --quiet < z", 1,
       "quillet-run: out of memory while reading standard input\n", nullptr},
      {"the importer", "\"$I\" z", 1, "quillet-import: out of memory while reading z\n", ""},
      {"the peer's vectors", "\"$P\" --block \"$B\" --inputs en --outputs y z", 1,
       "quillet-peer: out of memory while reading z\n", ""},
  };
  for (const endless_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = sh(std::string("rm -f z; mkfifo z; ") + c.line +
                        " & pid=$!; exec 3>z; i=0; "
                        "while [ $i -lt 200 ] && ! grep -qE \"pipe|poll\" /proc/$pid/wchan; do sleep 0.05; "
                        "i=$((i+1)); done; "
                        "vm=$(sed -n \"s/^VmSize: *\\([0-9]*\\).*/\\1/p\" /proc/$pid/status); "
                        "prlimit --pid $pid --as=$(((vm + 8000) * 1024)); "
                        "tr \"\\\\000\" \" \" < /dev/zero >&3 2>/dev/null; wait $pid");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.out != nullptr) {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

// Vectors that come through a pipe are answered as they come: memory stays
// that of one line however long the stream, and a program that writes a
// vector and waits for its answer gets it at once.
TEST_F(EndlessInput, VectorsFromAPipeAreAnsweredAsTheyCome) {
  const std::string limit = memory_limits_work ? "ulimit -v 400000; " : "";
  const result endless = sh(limit + "yes 1 | { \"$Q\" c --quiet; echo $? > status.txt; } | head -1");
  EXPECT_EQ(endless.out, "0 0 0\n");
  const std::string status = read("status.txt");
  EXPECT_TRUE(status == "141\n" || status == "0\n") << status << endless.err;

  const result talk =
      sh("mkfifo in out; \"$Q\" c --quiet < in > out & exec 3>in 4<out; "
         "echo 1 >&3; read a <&4; echo 1 >&3; read b <&4; echo 0 >&3; read c <&4; exec 3>&-; wait $!; "
         "echo \"$?: $a / $b / $c\"");
  EXPECT_EQ(talk.out, "0: 0 0 0 / 0 1 0 / 0 0 1\n") << talk.err;
}

}  // namespace
