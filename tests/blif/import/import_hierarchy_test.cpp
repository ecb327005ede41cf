// quillet-import, the program, on hierarchies that stand for far more than
// their file: a chain of models thousands deep, models that each make two
// copies of the next, a hierarchy whose copies outgrow memory. Each runs
// in a temporary folder, where the program was found to crash, abort or
// fill the machine.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run/temp_dir_test.h"

namespace {

struct result {
  int status;
  std::string out, err;
};

class ImportHierarchy : public temp_dir_test {
 protected:
  // quillet-import in.blif, `shell` run first in the same shell (limits).
  result import(const std::string& text, const std::string& shell = "") const {
    std::ofstream(dir_ / "in.blif", std::ios::binary) << text;
    const std::string command =
        "cd '" + dir_.string() + "' && " + shell + " '" QUILLET_IMPORT_PATH "' in.blif >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), read_file(dir_ / "out.txt"),
            read_file(dir_ / "err.txt")};
  }
  static std::string limit(int megabytes) {
    return memory_limits_work ? "ulimit -v " + std::to_string(megabytes * 1000) + ";" : "";
  }
};

// m0 instantiating m1, ... down to the last, which holds the one cover;
// with a local signal in the last, named through every level.
std::string chain(int depth, bool local) {
  std::string text;
  for (int k = 0; k + 1 < depth; ++k)
    text += ".model m" + std::to_string(k) + "\n.inputs a\n.outputs y\n.subckt m" + std::to_string(k + 1) +
            " a=a y=y\n.end\n";
  text += ".model m" + std::to_string(depth - 1) + "\n.inputs a\n.outputs y\n";
  return text + (local ? ".names a t\n0 1\n.names t y\n1 1\n.end\n" : ".names a y\n0 1\n.end\n");
}

TEST_F(ImportHierarchy, DeepChainIsFlattenedInMemoryThatGrowsWithTheFile) {
  const int depth = 16000;
  const result plain = import(chain(depth, false), limit(300));
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(
      plain.out,
      "# written by quillet-import: 0 names rewritten\n.model m0\n.inputs a\n.outputs y\n.names a y\n0 1\n"
      ".end\n");

  // m1_1/m2_1/.../t, its slashes rewritten.
  std::string t = "t";
  for (int k = depth - 1; k >= 1; --k) t = "m" + std::to_string(k) + "_1_" + t;
  const result local = import(chain(depth, true), limit(300));
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_EQ(local.out,
            "# written by quillet-import: 1 name rewritten\n.model m0\n.inputs a\n.outputs y\n.names a " + t +
                "\n0 1\n.names " + t + " y\n1 1\n.end\n");
}

// top making two copies of m1, m1 of m2, ... each copy of the last holding
// a cover: copies(m) copies of the last.
std::string doubling(int levels) {
  std::string text;
  for (int k = 0; k < levels; ++k) {
    const std::string name = k == 0 ? "top" : "m" + std::to_string(k);
    const std::string next = "m" + std::to_string(k + 1);
    text += ".model " + name + "\n.inputs a\n.outputs y\n.subckt " + next + " a=a y=t\n.subckt " + next +
            " a=t y=y\n.end\n";
  }
  return text + ".model m" + std::to_string(levels) + "\n.inputs a\n.outputs y\n.names a y\n0 1\n.end\n";
}

TEST_F(ImportHierarchy, HierarchyPastTheLimitIsRefusedBeforeItIsBuilt) {
  struct refused_case {
    int levels;
    const char* message;
  };
  const std::vector<refused_case> cases = {
      {24,
       "quillet-import: in.blif:1: flattening top would make 16,777,216 instances of m24: more than "
       "16,777,216 "
       "signals, the most a flattened circuit may have\n"},
      {100,
       "quillet-import: in.blif:1: flattening top would make more than 4,611,686,018,427,387,904 instances "
       "of "
       "m100: more than 16,777,216 signals, the most a flattened circuit may have\n"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.levels);
    const result r = import(doubling(c.levels), limit(300));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  // Below the limit the copies are made: 1,024 of m10's cover.
  const result r = import(doubling(10));
  EXPECT_EQ(r.status, 0) << r.err;
  std::size_t covers = 0;
  for (std::size_t at = r.out.find(".names"); at != std::string::npos; at = r.out.find(".names", at + 1))
    ++covers;
  EXPECT_EQ(covers, 1024u);
}

// A hierarchy below the limit of signals whose copies still outgrow the
// memory the program may take.
TEST_F(ImportHierarchy, OutOfMemoryWhileFlatteningIsReported) {
  if (!memory_limits_work) GTEST_SKIP() << "no memory limit under the address sanitizer";
  std::string text = doubling(20);
  text = text.substr(0, text.rfind(".model"));
  text += ".model m20\n.inputs a\n.outputs y\n";
  for (int k = 0; k < 7; ++k)
    text += ".names " + (k == 0 ? std::string("a") : "u" + std::to_string(k - 1)) + " u" + std::to_string(k) +
            "\n1 1\n";
  text += ".names u6 y\n1 1\n.end\n";
  const result r = import(text, limit(200));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quillet-import: out of memory while reading in.blif\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
