// quillet-import as a program, in a temporary folder: no output may be its
// input or its other output, however spelled; a replaced file keeps its
// mode; a help that cannot be written is a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run/temp_dir_test.h"

namespace fs = std::filesystem;

namespace {

// A circuit as a synthesis tool writes it: a bracketed name to rewrite.
const char* const c4_blif = R"(.model c4
.inputs a[0] b
.outputs y
.names a[0] b y
11 1
.end
)";

struct result {
  int status;
  std::string out, err;
};

class QuilletImport : public temp_dir_test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The program in the test's folder, standard input from stdin.txt,
  // standard output to output (kept there), standard error read back.
  // shell runs first in the same shell (a file size limit, a reader).
  result run(const std::vector<std::string>& args, const std::string& output = "stdout.txt",
             const std::string& shell = "") const {
    std::string command = "cd '" + dir_.string() + "' && " + shell + " '" QUILLET_IMPORT_PATH "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " <stdin.txt >" + output + " 2>stderr.txt";
    const int raw = std::system(command.c_str());
    result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("stdout.txt"), read("stderr.txt")};
    fs::remove(dir_ / "stdout.txt");
    fs::remove(dir_ / "stderr.txt");
    return r;
  }
};

TEST_F(QuilletImport, AnOutputThatIsTheInputOrTheOtherOutputIsRefused) {
  write("c4.blif", c4_blif);
  write("stdin.txt", c4_blif);
  fs::create_hard_link(dir_ / "c4.blif", dir_ / "hard.blif");
  fs::create_symlink("c4.blif", dir_ / "link.blif");
  struct clash {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<clash> cases = {
      {{"c4.blif", "-o", "out.blif", "--map", "c4.blif"},
       "--map c4.blif and the circuit c4.blif are the same file"},
      {{"c4.blif", "-o", "./c4.blif"}, "-o ./c4.blif and the circuit c4.blif are the same file"},
      {{"c4.blif", "-o", "hard.blif"}, "-o hard.blif and the circuit c4.blif are the same file"},
      {{"link.blif", "-o", "c4.blif"}, "-o c4.blif and the circuit link.blif are the same file"},
      {{"c4.blif", "-o", "o.blif", "--map", "o.blif"}, "--map o.blif and -o o.blif are the same file"},
      {{"c4.blif", "-o", "-", "--map", "-"}, "--map - and -o - are the same file"},
      {{"c4.blif", "--map", "-"}, "--map - and standard output are the same file"},
      {{"c4.blif", "--map", "stdout.txt"}, "--map stdout.txt and standard output are the same file"},
      {{"-o", "stdin.txt"}, "-o stdin.txt and standard input are the same file"},
      {{"c4.blif", "-o", "stderr.txt"}, "-o stderr.txt and standard error are the same file"},
  };
  const std::vector<std::string> before = entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillet-import: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(read("c4.blif"), c4_blif);
    EXPECT_EQ(read("stdin.txt"), c4_blif);
  }
  // Distinct files are written, "-" being standard output.
  const result map_out = run({"c4.blif", "-o", "o.blif", "--map", "-"});
  EXPECT_EQ(map_out.status, 0) << map_out.err;
  EXPECT_NE(map_out.out.find("a[0]"), std::string::npos) << map_out.out;
  EXPECT_NE(read("o.blif").find(".model c4"), std::string::npos);
}

TEST_F(QuilletImport, AReplacedFileKeepsItsModeAndAnUnwritableHelpFails) {
  write("c4.blif", c4_blif);
  write("stdin.txt", "");
  write("o.blif", "old");
  ASSERT_EQ(chmod(path("o.blif").c_str(), 0640), 0);
  ASSERT_EQ(run({"c4.blif", "-o", "o.blif"}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat(path("o.blif").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  EXPECT_NE(read("o.blif"), "old");

  const result help = run({"--help"}, "/dev/full");
  EXPECT_EQ(help.status, 1);
  EXPECT_EQ(help.err, "quillet-import: cannot write standard output: No space left on device\n");
}

// The circuit and its map are replaced together or not at all: when
// either cannot be written (the circuit past a file size limit, the map in
// a folder that is not there), both files keep their former texts, no
// temporary is left, and the message names the file that failed.
TEST_F(QuilletImport, TheCircuitAndItsMapAreReplacedTogetherOrNotAtAll) {
  // A chain of 300 gates: its circuit passes a limit of 4 KiB, its map not.
  std::string chain = ".model chain\n.inputs a[0]\n.outputs y\n.latch g300 r 0\n.names a[0] r g0\n11 1\n";
  for (int i = 1; i <= 300; ++i)
    chain += ".names g" + std::to_string(i - 1) + " a[0] g" + std::to_string(i) + "\n10 1\n01 1\n";
  write("chain.blif", chain + ".names g300 y\n1 1\n.end\n");
  write("stdin.txt", "");
  write("out.blif", "old circuit\n");
  write("out.map", "old map\n");
  fs::create_directory(dir_ / "maps");
  write("maps/out.map", "old map\n");
  struct failing {
    std::vector<std::string> args;
    std::string shell;
    std::string message;
  };
  const std::vector<failing> cases = {
      {{"chain.blif", "-o", "out.blif"}, "ulimit -f 4;", "cannot write out.blif: File too large"},
      {{"chain.blif", "-o", "out.blif", "--map", "maps/out.map"},
       "ulimit -f 4;",
       "cannot write out.blif: File too large"},
      {{"chain.blif", "-o", "out.blif", "--map", "none/out.map"},
       "",
       "cannot write none/out.map: No such file or directory"},
  };
  const std::vector<std::string> before = entries();
  for (const failing& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const result r = run(c.args, "stdout.txt", c.shell);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillet-import: " + c.message + "\n");
    EXPECT_EQ(read("out.blif"), "old circuit\n");
    EXPECT_EQ(read("out.map"), "old map\n");
    EXPECT_EQ(read("maps/out.map"), "old map\n");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(fs::directory_iterator(dir_ / "maps")->path().filename(), "out.map");
  }
  // A rename that fails after the map's (the circuit is a mount point,
  // busy) puts the former map back. Only where a mount namespace of its
  // own can be made (root): otherwise the shell ends first, and nothing
  // was tried.
  write("other", "other\n");
  const result busy = run({"chain.blif", "-o", "out.blif"}, "stdout.txt",
                          "unshare --mount --propagation private sh -c "
                          "'mount --bind other out.blif 2>/dev/null || exit 77; exec \"$0\" \"$@\"'");
  if (busy.status != 77 && busy.err.rfind("quillet-import: ", 0) == 0) {
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.err, "quillet-import: cannot write out.blif: Device or resource busy\n");
  }
  EXPECT_EQ(read("out.blif"), "old circuit\n");
  EXPECT_EQ(read("out.map"), "old map\n");
  fs::remove(dir_ / "other");
  EXPECT_EQ(entries(), before);
  const result done = run({"chain.blif", "-o", "out.blif"});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_NE(read("out.blif").find(".model chain"), std::string::npos);
  EXPECT_NE(read("out.map").find("a[0]"), std::string::npos);
  EXPECT_EQ(entries(), before);
}

// A map is written beside the circuit only when the circuit is a regular
// file (or a new one): never beside a device, a FIFO or standard output,
// unless --map names it. A circuit sent to /dev/stdout goes where standard
// output stands, here after what the file already held.
TEST_F(QuilletImport, NoMapBesideADeviceAFifoOrStandardOutput) {
  write("c4.blif", c4_blif);
  write("stdin.txt", "");
  const bool dev_null_map = fs::exists("/dev/null.map");
  const bool dev_stdout_map = fs::exists("/dev/stdout.map");
  EXPECT_EQ(run({"c4.blif", "-o", "/dev/null"}).status, 0);
  EXPECT_TRUE(dev_null_map || !fs::exists("/dev/null.map"));

  write("kept.txt", "before\n");
  const result to_stdout = run({"c4.blif", "-o", "/dev/stdout"}, ">kept.txt");
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
  const std::string kept = read("kept.txt");
  EXPECT_EQ(kept.rfind("before\n# written by quillet-import", 0), 0U) << kept;
  EXPECT_NE(kept.find(".model c4"), std::string::npos) << kept;
  EXPECT_TRUE(dev_stdout_map || !fs::exists("/dev/stdout.map"));

  ASSERT_EQ(mkfifo(path("f.blif").c_str(), 0600), 0);
  const result fifo = run({"c4.blif", "-o", "f.blif"}, "stdout.txt", "{ cat f.blif >got.txt & };");
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"c4.blif", "f.blif", "got.txt", "kept.txt", "stdin.txt"}));

  // Asked for, the map is written.
  ASSERT_EQ(run({"c4.blif", "-o", "/dev/null", "--map", "asked.map"}).status, 0);
  EXPECT_NE(read("asked.map").find("a[0]"), std::string::npos);
}

}  // namespace
