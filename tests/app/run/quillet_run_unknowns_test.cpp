// quillet-run with unknowns as a tool: registers that start unknown
// (--init), reactions that carry unknowns (--unknowns carry), the report of
// what a reset leaves unknown, and toggle coverage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run/program_run.h"
#include "tests/app/run/temp_dir_test.h"

namespace {

// A reset that misses a register: armed toggles on go and is reset by
// nothing; busy follows armed; c1 c0 count while busy; all three reset.
const char* const missed_blif =
    ".model missed\n.inputs rst go\n.outputs busy c1 c0\n"
    ".latch armed_n armed 0\n.latch busy_n busy 0\n.latch c0_n c0 0\n.latch c1_n c1 0\n"
    ".names go armed armed_n\n10 1\n01 1\n"
    ".names rst armed busy_n\n01 1\n"
    ".names rst busy c0 c0_n\n010 1\n001 1\n"
    ".names rst busy c0 c1 c1_n\n0110 1\n00-1 1\n0101 1\n"
    ".end\n";
// As quillet-import writes it: the registers without a Verilog value.
const char* const missed_map =
    "# map\n.uninit armed\n.uninit busy\n.uninit c0\n.uninit c1\n.bus c[1:0] c1 c0\n";

class QuilletRunUnknowns : public QuilletRun {
 protected:
  void SetUp() override {
    QuilletRun::SetUp();
    write("m.blif", missed_blif);
    write("m.map", missed_map);
  }
};

TEST_F(QuilletRunUnknowns, RegistersStartAsInitSaysAndCarryComputesEveryReaction) {
  struct init_case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;  // armed, r:busy, busy, r:c[1:0], c[1:0] per reaction
  };
  write("v.txt", "@ rst go\n1 0\n1 0\n0 0\n0 1\n0 0\n");
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"m.blif", "--vectors", "v.txt", "--show", "armed,busy,c", "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string carried = "x 0 x 0 x\nx 0 0 0 0\nx x 0 0 0\nx x x x 0\nx x x x x\n";
  const init_case cases[] = {
      {"the initial values of the circuit", with({}), 0,
       "0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n1 0 0 0 0\n1 1 0 0 0\n"},
      // Keep: a reaction that needs an unknown keeps the whole state, as ever.
      {"unknown registers kept", with({"--init", "x"}), 4,
       "x x x x x # unknown: state kept\nx x x x x # unknown: state kept\nx x x x x # unknown: state kept\n"
       "x x x x x # unknown: state kept\nx x x x x # unknown: state kept\n"},
      // Carry: the reset makes busy and c known; armed never is, and busy
      // and c take its unknown once the reset is over.
      {"unknown registers carried", with({"--init", "x", "--unknowns", "carry"}), 0, carried},
      {"a named register after x", with({"--init", "x", "--init", "armed=0", "--unknowns", "carry"}), 0,
       "0 0 x 0 x\n0 0 0 0 0\n0 0 0 0 0\n1 0 0 0 0\n1 1 0 0 0\n"},
      {"a bus of registers", with({"--init", "c=1"}), 0,
       "0 0 0 0 3\n0 0 0 0 0\n0 0 0 0 0\n1 0 0 0 0\n1 1 0 0 0\n"},
      {"a pattern", with({"--init", "[ab]*=1"}), 0,
       "1 0 1 0 0\n1 0 0 0 0\n1 1 0 0 0\n0 1 1 1 0\n0 0 1 2 1\n"},
      {"a name that is no register", with({"--init", "go=1"}), 1, ""},
      {"a value that is no value", with({"--init", "armed=2"}), 1, ""},
  };
  for (const init_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Without a map, --init x starts every register unknown: here, the same.
  const std::vector<std::string> bits = {"m.blif",  "--vectors", "v.txt", "--show",     "armed,busy,c1,c0",
                                         "--quiet", "--init",    "x",     "--unknowns", "carry"};
  const result marked = run(bits);
  std::filesystem::remove(dir_ / "m.map");
  const result all = run(bits);
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, marked.out);
}

TEST_F(QuilletRunUnknowns, TheResetReportNamesWhatTheResetMissed) {
  const result r =
      run({"m.blif", "--random", "6", "--hold", "rst=1:2", "--set", "rst=0", "--set", "go=0", "--init", "x",
           "--unknowns", "carry", "--reset-report", "--reset-report-file", "left.txt", "--quiet"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("reset report: 3 of 4 registers known when reaction 3 starts; 1 unknown:\n"
                       "  armed: never known; its next value is unknown because register armed is unknown\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read("left.txt"), "armed\n");
  // A reset that misses nothing: status 0, none unknown.
  const result all = run({"m.blif", "--random", "6", "--hold", "rst=1:2", "--set", "rst=0", "--init", "x",
                          "--init", "armed=0", "--unknowns", "carry", "--reset-report=4", "--quiet"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.err.find("reset report: 4 of 4 registers known when reaction 4 starts, none unknown"),
            std::string::npos)
      << all.err;
  // A report file needs the report.
  EXPECT_EQ(run({"m.blif", "--random", "2", "--reset-report-file", "x.txt"}).status, 1);
}

TEST_F(QuilletRunUnknowns, ToggleCoverageCountsEveryBitAndBus) {
  write("v.txt", "@ rst go\n1 0\n0 1\n0 0\n0 1\n0 0\n0 0\n");
  const result r = run({"m.blif", "--vectors", "v.txt", "--coverage", "cov.txt", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read("cov.txt");
  EXPECT_NE(table.find("\nregister c[1:0] 2/2 2/2 2/2 1/2\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\ninput go yes yes yes yes\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\nregister armed yes yes yes yes\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\nregister c1 yes yes yes no\n"), std::string::npos) << table;
  EXPECT_NE(r.err.find("toggle coverage: "), std::string::npos) << r.err;
}

}  // namespace
