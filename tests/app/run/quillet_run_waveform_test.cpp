// The waveforms of quillet-run on a circuit laid out as quillet-import
// leaves a synthesised design: with its name map, the design's named
// signals in the scopes of their hierarchical names, read back by our
// reader and by the viewer's converter; --vcd-signals and the session's
// "vcd FILE PATTERNS" recording only what they name; and the sizes that
// follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run/program_run.h"
#include "tests/app/run/vcd_reader.h"

namespace {

// A counter cpu.ctr.q[2:0] counting while en is 1, seen on the output
// count[2:0]; its carries are signals ABC made, one of them inside the
// hierarchy (cpu.$auto$9), its next states those yosys made for the
// registers; busy follows cpu.alu.x, which follows en.
const char* const soc_blif = R"(.model soc
.inputs en
.outputs count_0_ count_1_ count_2_ busy
.latch cpu_ctr_d_0_ cpu_ctr_q_0_ 0
.latch cpu_ctr_d_1_ cpu_ctr_q_1_ 0
.latch cpu_ctr_d_2_ cpu_ctr_q_2_ 0
.names en cpu_ctr_q_0_ cpu_ctr_d_0_
10 1
01 1
.names en cpu_ctr_q_0_ _abc_7_new_n1_
11 1
.names _abc_7_new_n1_ cpu_ctr_q_1_ cpu_ctr_d_1_
10 1
01 1
.names _abc_7_new_n1_ cpu_ctr_q_1_ cpu__auto_9
11 1
.names cpu__auto_9 cpu_ctr_q_2_ cpu_ctr_d_2_
10 1
01 1
.names cpu_ctr_q_0_ count_0_
1 1
.names cpu_ctr_q_1_ count_1_
1 1
.names cpu_ctr_q_2_ count_2_
1 1
.names en cpu_alu_x
1 1
.names cpu_alu_x busy
1 1
.end
)";

const char* const soc_map = R"(# quillet-import name map
count_0_ count[0]
count_1_ count[1]
count_2_ count[2]
cpu_ctr_q_0_ cpu.ctr.q[0]
cpu_ctr_q_1_ cpu.ctr.q[1]
cpu_ctr_q_2_ cpu.ctr.q[2]
cpu_ctr_d_0_ $flatten\cpu.ctr.$0\q[2:0][0]
cpu_ctr_d_1_ $flatten\cpu.ctr.$0\q[2:0][1]
cpu_ctr_d_2_ $flatten\cpu.ctr.$0\q[2:0][2]
_abc_7_new_n1_ $abc$7$new_n1_
cpu__auto_9 cpu.$auto$9
cpu_alu_x cpu.alu.x
.clock clk
.bus count[2:0] count_2_ count_1_ count_0_
.bus cpu.ctr.q[2:0] cpu_ctr_q_2_ cpu_ctr_q_1_ cpu_ctr_q_0_
.bus $flatten\cpu.ctr.$0\q[2:0][2:0] cpu_ctr_d_2_ cpu_ctr_d_1_ cpu_ctr_d_0_
)";

class QuilletRunWaveform : public QuilletRun {
 protected:
  void SetUp() override {
    QuilletRun::SetUp();
    write("soc.blif", soc_blif);
    write("soc.map", soc_map);
    write("en.txt", "1\n1\n0\n1\n");
  }

  vcd_file recorded(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return read_vcd(in);
  }
  std::uintmax_t size(const std::string& name) const { return std::filesystem::file_size(dir_ / name); }
  result record(const std::string& vcd, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = {"soc.blif", "--quiet", "--vectors", "en.txt", "--vcd", vcd};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
};

TEST_F(QuilletRunWaveform, TheDefaultHoldsTheNamedSignalsInTheDesignsScopes) {
  ASSERT_EQ(record("w.vcd").status, 0);
  const vcd_file w = recorded("w.vcd");
  ASSERT_EQ(w.error, "") << read("w.vcd");
  // Inputs, outputs, registers, locals; a bus in place of its bits; what
  // ABC and yosys invented left out, at the top and inside cpu.
  EXPECT_EQ(w.paths, (std::vector<std::string>{"soc.clk", "soc.en", "soc.busy", "soc.cpu.alu.x"}));
  EXPECT_EQ(w.vector_paths, (std::vector<std::string>{"soc.count[2:0]", "soc.cpu.ctr.q[2:0]"}));
  // The register as reactions 1 to 4 start, the output as they compute
  // it; then the register the recording ended in.
  const std::vector<std::string> counts = {"000", "001", "010", "010", "011"};
  for (std::size_t r = 0; r < counts.size(); ++r) {
    const std::int64_t time = 10 * static_cast<std::int64_t>(r + 1);
    const std::size_t k =
        static_cast<std::size_t>(std::find(w.times.begin(), w.times.end(), time) - w.times.begin());
    ASSERT_LT(k, w.times.size()) << time;
    EXPECT_EQ(w.vector_at(k, "q[2:0]"), counts[r]) << r;
    if (r < 4) {
      EXPECT_EQ(w.vector_at(k, "count[2:0]"), counts[r]) << r;
    }
  }
  EXPECT_EQ(w.at_time(30, "x"), '0');
  EXPECT_EQ(w.at_time(40, "busy"), '1');

  if (std::system("command -v vcd2fst >/dev/null && command -v fst2vcd >/dev/null") != 0)
    GTEST_SKIP() << "vcd2fst and fst2vcd (package gtkwave) are not installed";
  const std::string convert =
      "cd '" + dir_.string() +
      "' && vcd2fst w.vcd w.fst >convert.txt 2>&1 && fst2vcd w.fst >back.vcd 2>>convert.txt";
  ASSERT_EQ(std::system(convert.c_str()), 0) << read("convert.txt");
  const vcd_file back = recorded("back.vcd");
  ASSERT_EQ(back.error, "") << read("back.vcd");
  EXPECT_EQ(back.paths, w.paths);
  EXPECT_EQ(back.vector_paths, w.vector_paths);
  EXPECT_EQ(back.times, w.times);
  for (std::size_t k = 0; k < w.times.size(); ++k)
    EXPECT_EQ(back.vector_at(k, "q[2:0]"), w.vector_at(k, "q[2:0]"));
}

TEST_F(QuilletRunWaveform, PatternsChooseWhatIsRecorded) {
  struct recording_case {
    std::string patterns;
    std::vector<std::string> paths, vector_paths;
  };
  const std::vector<recording_case> cases = {
      // A bus by a pattern on its hierarchical base, whole; a signal by
      // its own name.
      {"cpu.ctr.*,busy", {"soc.clk", "soc.busy"}, {"soc.cpu.ctr.q[2:0]"}},
      {"count[2:0]", {"soc.clk"}, {"soc.count[2:0]"}},
      // What synthesis invented, asked for by name, under its own name in
      // the top scope; a bit of a bus, alone, under its design name.
      {"_abc_7_new_n1_,cpu_ctr_q_1_", {"soc.clk", "soc._abc_7_new_n1_", "soc.cpu.ctr.q[1]"}, {}},
  };
  for (const recording_case& c : cases) {
    SCOPED_TRACE(c.patterns);
    ASSERT_EQ(record("s.vcd", {"--vcd-signals", c.patterns}).status, 0);
    const vcd_file s = recorded("s.vcd");
    ASSERT_EQ(s.error, "") << read("s.vcd");
    EXPECT_EQ(s.paths, c.paths);
    EXPECT_EQ(s.vector_paths, c.vector_paths);
  }
  // A register driving the output of its name: both, told apart as the
  // columns' headings tell them.
  write("reg.blif", ".model reg\n.inputs a\n.outputs q\n.latch a q 0\n.end\n");
  ASSERT_EQ(run({"reg.blif", "--quiet", "--random", "2", "--vcd", "r.vcd", "--vcd-signals", "q"}).status, 0);
  EXPECT_EQ(recorded("r.vcd").paths, (std::vector<std::string>{"reg.clk", "reg.r:q", "reg.o:q"}));
  // A pattern matching nothing ends the run before anything is written.
  const result none = record("n.vcd", {"--vcd-signals", "busy,zz*"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "quillet-run: --vcd-signals: no signal matches zz*\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "n.vcd"));
  // A session refuses it at the start, recording or not.
  for (const std::vector<std::string>& start :
       {std::vector<std::string>{"--vcd", "n.vcd"}, std::vector<std::string>{}}) {
    std::vector<std::string> args = {"soc", "--interactive", "--quiet", "--vcd-signals", "zz*"};
    args.insert(args.end(), start.begin(), start.end());
    const result refused = run(args, "step\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "quillet-run: --vcd-signals: no signal matches zz*\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "n.vcd"));
}

TEST_F(QuilletRunWaveform, ChoosingAndNamingMakeTheFileSmaller) {
  ASSERT_EQ(record("chosen.vcd", {"--vcd-signals", "cpu.ctr.q"}).status, 0);
  ASSERT_EQ(record("named.vcd").status, 0);
  std::filesystem::rename(dir_ / "soc.map", dir_ / "soc.map.off");
  ASSERT_EQ(record("flat.vcd").status, 0);
  // Without the map: every signal, in one scope, under the circuit's names.
  const vcd_file flat = recorded("flat.vcd");
  ASSERT_EQ(flat.error, "");
  EXPECT_NE(std::find(flat.paths.begin(), flat.paths.end(), "soc._abc_7_new_n1_"), flat.paths.end());
  EXPECT_EQ(flat.paths.size(), 12U);  // the clock and the 11 signals
  EXPECT_LT(size("chosen.vcd"), size("named.vcd"));
  EXPECT_LT(size("named.vcd"), size("flat.vcd"));
}

TEST_F(QuilletRunWaveform, TheSessionRecordsWhatItsVcdCommandNames) {
  write("script.txt",
        "set en=1\nvcd a.vcd cpu.ctr.q busy\nstep 2\nvcd b.vcd zz*\nvcd c.vcd\nstep\nvcd d.vcd x y\nquit\n");
  const std::string command =
      "cd '" + dir_.string() +
      "' && '" QUILLET_RUN_PATH
      "' soc --interactive --quiet --vcd-signals count <script.txt >out.txt 2>err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << read("err.txt");
  EXPECT_EQ(read("out.txt"),
            ".\nrecording a.vcd\n.\nreaction 1: count[2:0]=0 busy=1\nreaction 2: count[2:0]=1 busy=1\n.\n"
            "error: no signal matches zz*\n.\n"
            "a.vcd complete\nrecording c.vcd\n.\nreaction 3: count[2:0]=2 busy=1\n.\n"
            "error: no signal matches x\n.\nc.vcd complete\n.\n");
  const vcd_file a = recorded("a.vcd"), c = recorded("c.vcd");
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(a.paths, (std::vector<std::string>{"soc.clk", "soc.busy"}));
  EXPECT_EQ(a.vector_paths, (std::vector<std::string>{"soc.cpu.ctr.q[2:0]"}));
  // Without patterns, those of --vcd-signals.
  EXPECT_EQ(c.paths, (std::vector<std::string>{"soc.clk"}));
  EXPECT_EQ(c.vector_paths, (std::vector<std::string>{"soc.count[2:0]"}));
}

// A design of three levels imported through yosys: its named registers in
// the scopes of their instances at every depth, what yosys and ABC made left
// out.
TEST_F(QuilletRunWaveform, AnImportedHierarchyIsRecordedAsItsTree) {
  if (std::system("command -v yosys >/dev/null") != 0) GTEST_SKIP() << "yosys is not installed";
  write("hier.v",
        "module leaf(input clk, input d, output reg q, output reg [1:0] n);\n"
        "  always @(posedge clk) begin q <= d; n <= n + {1'b0, d}; end\n"
        "endmodule\n"
        "module mid(input clk, input [3:0] d, output [3:0] q, output [1:0] n);\n"
        "  reg [3:0] r;\n"
        "  always @(posedge clk) r <= r + d;\n"
        "  leaf u_leaf(.clk(clk), .d(r[0] ^ r[3]), .q(q[0]), .n(n));\n"
        "  assign q[3:1] = r[3:1];\n"
        "endmodule\n"
        "module top(input clk, input [3:0] d, output [3:0] q, output odd);\n"
        "  wire [1:0] n;\n"
        "  mid u_mid(.clk(clk), .d(d), .q(q), .n(n));\n"
        "  assign odd = n[0];\n"
        "endmodule\n");
  const std::string import =
      "cd '" + dir_.string() + "' && '" QUILLET_IMPORT_PATH "' hier.v -o hier.blif >import.txt 2>&1";
  ASSERT_EQ(std::system(import.c_str()), 0) << read("import.txt");
  ASSERT_EQ(run({"hier.blif", "--quiet", "--random", "8", "--vcd", "h.vcd"}).status, 0);
  const vcd_file h = recorded("h.vcd");
  ASSERT_EQ(h.error, "") << read("h.vcd");
  // Each signal is recorded once, under one of its names: leaf's q is bit
  // 0 of top's q, and mid's own register stands in mid's scope.
  EXPECT_TRUE(std::any_of(h.paths.begin(), h.paths.end(), [](const std::string& p) {
    return p.rfind("top.u_mid.", 0) == 0;
  })) << read("h.vcd");
  EXPECT_NE(std::find(h.vector_paths.begin(), h.vector_paths.end(), "top.q[3:0]"), h.vector_paths.end());
  const std::string text = read("h.vcd");
  for (const char* invented : {"_abc_", "_auto_", "$abc", "$auto"})
    EXPECT_EQ(text.find(invented), std::string::npos) << invented << "\n" << text;
  // The register a bus of the design, in its scope, chosen by that name.
  ASSERT_EQ(
      run({"hier.blif", "--quiet", "--random", "8", "--vcd", "r.vcd", "--vcd-signals", "u_mid.*"}).status, 0);
  const vcd_file r = recorded("r.vcd");
  ASSERT_EQ(r.error, "") << read("r.vcd");
  EXPECT_EQ(r.paths.front(), "top.clk");
  for (const std::string& path : r.paths)
    EXPECT_TRUE(path == "top.clk" || path.rfind("top.u_mid.", 0) == 0) << path;
  EXPECT_GE(r.paths.size() + r.vector_paths.size(), 2U) << read("r.vcd");
}

}  // namespace
