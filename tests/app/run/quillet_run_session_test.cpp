// quillet-run's interactive session driven through a pipe, as a script or
// another program drives it: every answer line checked, errors answered
// without ending the session, the waveforms complete at "vcd off" and at
// the end of input, and reactions equal to the batch run's.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run/program_run.h"
#include "tests/app/run/vcd_reader.h"

namespace {

class QuilletRunSession : public QuilletRun {
 protected:
  void SetUp() override {
    QuilletRun::SetUp();
    write("c.blif", counter_blif);
  }

  // The session on the circuit (c.blif) with the script piped into it.
  result session(const std::string& script, const std::vector<std::string>& args = {},
                 const std::string& circuit = "c.blif") const {
    write("script.txt", script);
    std::string command = "cd '" + dir_.string() + "' && cat script.txt | '" QUILLET_RUN_PATH "' " + circuit +
                          " --interactive --quiet";
    for (const auto& a : args) command += " '" + a + "'";
    command += " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("out.txt"), read("err.txt")};
  }

  // A waveform without its date line, which names the moment it was made.
  std::string vcd_without_date(const std::string& name) const {
    std::string text = read(name);
    const std::size_t date = text.find("$date");
    const std::size_t end = text.find("$end", date);
    if (date != std::string::npos && end != std::string::npos) text.erase(date, end - date);
    return text;
  }
};

TEST_F(QuilletRunSession, ScriptedSessionAnswersEveryLine) {
  write("v.txt", "1 | 01-\n1 | 111\n");
  const std::string script =
      "step\n"  // en not set yet: 0, the counter holds
      "set en=1\n"
      "step 2\n"
      "show r? en\n"
      "watch r*\n"
      "step 3 quiet\n"
      "unwatch q?\n"
      "find [nr]1\n"
      "find zz*\n"
      "vcd w1.vcd\n"
      "set e*=0\n"
      "step\n"
      "vcd off\n"
      "init\n"
      "show r*\n"
      "run v.txt\n"
      "jump\n"
      "set foo=1\n"
      "set q0=1\n"
      "set en=1 en=y\n"
      "set en=2\n"
      "set zz*=1\n"
      "step two\n"
      "show zz\n"
      "vcd off\n"
      "\n"
      "vcd w2.vcd\n"
      "step\n";  // the end of input ends the session
  const result r = session(script);
  EXPECT_EQ(r.status, 3);  // the run's second reaction differed
  // No reaction kept its state: nothing to explain.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "reaction 1: q0=0 q1=0 carry=0\n.\n"
            ".\n"
            "reaction 2: q0=0 q1=0 carry=0\nreaction 3: q0=1 q1=0 carry=0\n.\n"
            "register r0=0\nregister r1=1\ninput en=1\n.\n"
            "watching 5 signals\n.\n"
            "reaction 6: q0=0 q1=0 carry=0 r0=1 r1=0\n.\n"
            "watching 3 signals\n.\n"
            "register r1\nnext-state n1\n2 signals\n.\n"
            "0 signals\n.\n"
            "recording w1.vcd\n.\n"
            ".\n"
            "reaction 7: carry=0 r0=1 r1=0\n.\n"
            "w1.vcd complete\n.\n"
            ".\n"
            "register r0=0\nregister r1=0\n.\n"
            "reaction 8: carry=0 r0=1 r1=0\n"
            "reaction 9: carry=0 r0=0 r1=1\n"
            "v.txt:2: reaction 9: carry is 0, expected 1; r0 is 0, expected 1\n"
            "run v.txt: 2 reactions; 2 reactions checked, 1 differed\n.\n"
            "error: unknown command jump (help lists the commands)\n.\n"
            "error: no signal named foo\n.\n"
            "error: q0 is not an input\n.\n"
            "error: bad value y for en (0, 1 or x)\n.\n"
            "error: bad value 2 for en (0, 1 or x)\n.\n"
            "error: no input matches zz*\n.\n"
            "error: step takes a number of reactions and quiet, not two\n.\n"
            "error: no signal matches zz\n.\n"
            "error: no waveform is being recorded\n.\n"
            ".\n"
            "recording w2.vcd\n.\n"
            "reaction 10: carry=0 r0=1 r1=1\n.\n"
            "w2.vcd complete\n.\n");
  // Both waveforms complete: their temporaries renamed, a last time step
  // with the registers they ended in. Each starts at the time of the
  // reaction it started at (reaction N at time 10N), the clock falling
  // half a reaction later.
  EXPECT_EQ(entries(), (std::vector<std::string>{"c.blif", "err.txt", "out.txt", "script.txt", "v.txt",
                                                 "w1.vcd", "w2.vcd"}));
  const std::pair<const char*, std::vector<std::int64_t>> recorded[] = {{"w1.vcd", {70, 75, 80}},
                                                                        {"w2.vcd", {100, 105, 110}}};
  for (const auto& [name, times] : recorded) {
    std::ifstream in(dir_ / name);
    const vcd_file w = read_vcd(in);
    ASSERT_EQ(w.error, "") << name;
    EXPECT_EQ(w.times, times) << name;
  }
  // quit ends the session as the end of input does; nothing differed.
  const result quit = session("set en=0\nquit\nstep\n");
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(quit.out, ".\n.\n");
}

// An input that is also a .latch next-state name has two slots, the
// next-state copy first: its name means the input, which set changes and
// show and find report; a pattern still finds both.
TEST_F(QuilletRunSession, AnInputThatIsAlsoANextStateNameIsSetByName) {
  write("l.blif", ".model l\n.inputs a b\n.outputs y\n.latch a q 0\n.names q b y\n11 1\n.end\n");
  const result r = session("set a=1 b=1\nshow a\nfind a\nfind ?\nwatch a\nstep 2\n", {}, "l.blif");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            ".\n"
            "input a=1\n.\n"
            "input a\n1 signal\n.\n"
            "register q\nnext-state a\ninput a\ninput b\noutput y\n5 signals\n.\n"
            "watching 2 signals\n.\n"
            "reaction 1: y=0 a=1\nreaction 2: y=1 a=1\n.\n"
            ".\n");
}

// The first reaction of a session that keeps its state is explained once
// on standard error, whatever follows; the answers and the status are
// those of any session.
TEST_F(QuilletRunSession, TheFirstReactionThatKeepsItsStateIsExplainedOnce) {
  // Register q loads input a: a reaction with a unknown goes through and
  // leaves q unknown for the next one.
  write("r.blif", ".model r\n.inputs a b\n.outputs y\n.latch a q 1\n.names q b y\n11 1\n.end\n");
  struct kept_case {
    const char* what;
    std::string script;
    std::string answers;
    std::string why;
  };
  const kept_case cases[] = {
      {"inputs never set start at 0", "step\n", "reaction 1: y=0\n.\n.\n", ""},
      {"an input set unknown", "set b=x\nstep\nstep\nset b=1\nstep\n",
       ".\nreaction 1: y=x # unknown: state kept\n.\nreaction 2: y=x # unknown: state kept\n.\n.\n"
       "reaction 3: y=1\n.\n.\n",
       "quillet-run: reaction 1 kept its state: y is unknown because input b is unknown\n"},
      {"a register that loaded an unknown input", "set a*=x b=1\nstep\nstep\ninit\nstep\n",
       ".\nreaction 1: y=1\n.\nreaction 2: y=x # unknown: state kept\n.\n.\nreaction 3: y=1\n.\n.\n",
       "quillet-run: reaction 2 kept its state: y is unknown because register q is unknown\n"},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.what);
    const result r = session(c.script, {}, "r.blif");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.answers);
    EXPECT_EQ(r.err, c.why);
  }
}

TEST_F(QuilletRunSession, ReactionsAndWaveformAreThoseOfTheBatchRun) {
  const std::string vectors = "1\n1\n0\n1\n1\n1\n0\n";
  write("v.txt", vectors);
  const result batch = run({"c.blif", "--quiet", "--vectors", "v.txt", "--show", "*", "--vcd", "batch.vcd"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  // The same inputs set one by one, every signal watched.
  std::string script;
  for (char v : vectors)
    if (v != '\n') script += std::string("set en=") + v + "\nstep\n";
  const result s = session(script, {"--show", "*", "--vcd", "session.vcd"});
  ASSERT_EQ(s.status, 0) << s.err;
  // "reaction N: r0=1 r1=0 ..." back to batch's "1 0 ...".
  std::string lines;
  std::size_t at = 0;
  while ((at = s.out.find("reaction ", at)) != std::string::npos) {
    const std::size_t end = s.out.find('\n', at);
    for (std::size_t eq = s.out.find('=', at); eq < end; eq = s.out.find('=', eq + 1)) {
      const char v = s.out[eq + 1];
      lines += v == 'x' ? '2' : v;
      lines += ' ';
    }
    lines.back() = '\n';
    at = end;
  }
  EXPECT_EQ(lines, batch.out);
  EXPECT_EQ(vcd_without_date("session.vcd"), vcd_without_date("batch.vcd"));
}

// The session starts watching the outputs as the file declares them
// (its .outputs line), a bus as one word where its
// first bit is declared, at most 20 columns; a line on standard error says
// how many more there are and how to see them.
TEST_F(QuilletRunSession, StartsWatchingTheOutputsAsDeclaredAScreenfulOfThem) {
  std::string blif = ".model wide\n.inputs a\n.outputs zz d_1_ d_0_";
  for (int i = 24; i >= 0; --i) blif += " s" + std::to_string(i);
  blif += "\n.names a zz\n1 1\n.names a d_1_\n1 1\n.names a d_0_\n1 1\n";
  for (int i = 24; i >= 0; --i) blif += ".names a s" + std::to_string(i) + "\n0 1\n";
  blif += ".end\n";
  write("wide.blif", blif);
  std::string watched = "reaction 1: zz=1 d[1:0]=3";
  for (int i = 24; i >= 7; --i) watched += " s" + std::to_string(i) + "=0";
  const result r = session("set a=1\nstep\n", {}, "wide.blif");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ".\n" + watched + "\n.\n.\n");
  EXPECT_EQ(r.err,
            "quillet-run: watching the first 20 of 27 outputs (a bus as one); 7 more: \"find PATTERN\" lists "
            "names, \"watch PATTERN ...\" adds them\n");
  // Fewer than a screenful: every output, bit by bit without buses.
  const result bits = session("step\n", {"--no-buses"});
  EXPECT_EQ(bits.out, "reaction 1: q0=0 q1=0 carry=0\n.\n.\n");
  EXPECT_EQ(bits.err, "");
}

// A waveform started late keeps the reactions' times: reaction N at N ns,
// which a viewer shows as N, the clock rising with each reaction, the
// buses of the map beside the circuit recorded whole, in place of their bits. A viewer's own
// converter reads it as written.
TEST_F(QuilletRunSession, WaveformStartedLateKeepsTheReactionTimes) {
  write("c.map", ".bus r[1:0] r1 r0\n.bus q[1:0] q1 q0\n");
  const result r = session("set en=1\nstep 4\nvcd late.vcd\nstep 2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(dir_ / "late.vcd");
  const vcd_file w = read_vcd(in);
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.timescale, "100ps");
  // Reactions 5 and 6, then the registers the recording ended in at the
  // time of reaction 7; the counter is back at 0 after four counts.
  const std::vector<std::int64_t> times = {50, 55, 60, 65, 70};
  EXPECT_EQ(w.times, times);
  std::string clk;
  for (std::size_t k = 0; k < w.times.size(); ++k) clk += w.at(k, "clk");
  EXPECT_EQ(clk, "10101");
  // With a map, a bus is recorded in place of its bits.
  EXPECT_EQ(w.at(0, "r0"), '!');
  const std::vector<std::string> registers = {"00", "00", "01", "01", "10"};
  ASSERT_EQ(w.vector_names, (std::vector<std::string>{"q[1:0]", "r[1:0]"}));
  for (std::size_t k = 0; k < w.times.size(); ++k) EXPECT_EQ(w.vector_at(k, "r[1:0]"), registers[k]) << k;

  if (std::system("command -v vcd2fst >/dev/null && command -v fst2vcd >/dev/null") != 0)
    GTEST_SKIP() << "vcd2fst and fst2vcd (package gtkwave) are not installed";
  const std::string convert =
      "cd '" + dir_.string() +
      "' && vcd2fst late.vcd late.fst >convert.txt 2>&1 && fst2vcd late.fst >back.vcd 2>>convert.txt";
  ASSERT_EQ(std::system(convert.c_str()), 0) << read("convert.txt");
  std::ifstream back_in(dir_ / "back.vcd");
  const vcd_file back = read_vcd(back_in);
  ASSERT_EQ(back.error, "") << read("back.vcd");
  EXPECT_EQ(back.timescale, "100ps");
  EXPECT_EQ(back.times, times);
  for (std::size_t k = 0; k < back.times.size(); ++k)
    EXPECT_EQ(back.vector_at(k, "r[1:0]"), registers[k]) << k;
}

// A register loading d when ld is 1, its bits q_i_ also the outputs: a bus
// of inputs d[2:0], and two buses q[2:0], the register and the output.
const char* const load_blif = R"(.model load
.inputs ld d_0_ d_1_ d_2_
.outputs q_0_ q_1_ q_2_ zero
.latch n_0_ q_0_ 0
.latch n_1_ q_1_ 0
.latch n_2_ q_2_ 0
.names ld d_0_ q_0_ n_0_
11- 1
0-1 1
.names ld d_1_ q_1_ n_1_
11- 1
0-1 1
.names ld d_2_ q_2_ n_2_
11- 1
0-1 1
.names q_0_ q_1_ q_2_ zero
000 1
.end
)";

TEST_F(QuilletRunSession, BusesAreOneValueInEveryCommand) {
  write("l.blif", load_blif);
  const std::string script =
      "set d=0x5 ld=1\n"
      "show d ld q\n"
      "step\n"     // the outputs bit by bit, as a batch run prints them
      "watch q\n"  // both buses, in place of the output bits
      "set d[2:0]=0b111\n"
      "step\n"
      "set d_1_=0 ld=0\n"
      "show d q_1_\n"
      "watch q_*\n"  // bits already watched in a bus
      "unwatch q\n"
      "watch q_2_ q[2:0]\n"
      "find d*\n"
      "find q\n"
      "set d=8\n"
      "set d=0x1g\n"
      "set d=2 ld=5\n"  // nothing set
      "set q=0x3\n"     // the name is judged first
      "show d\n"
      "set d=x\n"
      "show d\n";
  const result r = session(script, {}, "l.blif");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            ".\n"
            "input d[2:0]=5\ninput ld=1\nregister q[2:0]=0\noutput q[2:0]=x\n.\n"
            "reaction 1: o:q[2:0]=0 zero=1\n.\n"
            "watching 3 signals\n.\n"
            ".\n"
            "reaction 2: o:q[2:0]=5 zero=0 r:q[2:0]=7\n.\n"
            ".\n"
            "input d[2:0]=5\nregister q_1_=1\noutput q_1_=0\n.\n"
            "watching 3 signals\n.\n"
            "watching 1 signal\n.\n"
            "watching 3 signals\n.\n"
            "input d[2:0]\n1 signal\n.\n"
            "register q[2:0]\noutput q[2:0]\n2 signals\n.\n"
            "error: bad value for d: '8' is too wide for 3 bits\n.\n"
            "error: bad value for d: '0x1g' is not a bus value (0x.., 0b.., a decimal number or x)\n.\n"
            "error: bad value 5 for ld (0, 1 or x)\n.\n"
            "error: q is not an input\n.\n"
            "input d[2:0]=5\n.\n"
            ".\n"
            "input d[2:0]=x\n.\n"
            ".\n");
}

// The radix command changes how buses are printed from then on; a bus of
// inputs takes a negative value in two's complement; a long word is quoted
// by its beginning.
TEST_F(QuilletRunSession, RadixCommandAndSignedValues) {
  write("l.blif", load_blif);
  const std::string long_value(5000, '9');
  const std::string script =
      "set d=-3 ld=1\n"
      "show d\n"
      "radix sdec\n"
      "radix\n"
      "show d\n"
      "watch q\n"
      "step\n"
      "radix oct\n"
      "set d=-5\n"
      "set d=" +
      long_value +
      "\n"
      "set " +
      long_value +
      "=1\n"
      "radix dec\n"
      "set d=-4\n"
      "show d\n";
  const result r = session(script, {"--show", "zero"}, "l.blif");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string shown = std::string(48, '9') + "...(5000 bytes)";
  EXPECT_EQ(r.out,
            ".\n"
            "input d[2:0]=5\n.\n"
            ".\n"
            "radix sdec\n.\n"
            "input d[2:0]=-3\n.\n"
            "watching 3 signals\n.\n"
            "reaction 1: zero=1 r:q[2:0]=-3 o:q[2:0]=0\n.\n"
            "error: radix takes hex, bin, dec or sdec, not oct\n.\n"
            "error: bad value for d: '-5' is too wide for 3 bits\n.\n"
            "error: bad value for d: '" +
                shown +
                "' is too wide for 3 bits\n.\n"
                "error: no signal named " +
                shown +
                "\n.\n"
                ".\n"
                ".\n"
                "input d[2:0]=4\n.\n"
                ".\n");
}

// "set" with a pattern given many times sets each input once: memory for
// the inputs, not for every word times the inputs it matches (200,000
// words times 2,000 inputs would need gigabytes). Of several words naming
// a bit, the last one wins, as if each word were applied in turn.
TEST_F(QuilletRunSession, ManyPatternsSetEachInputOnce) {
  std::string wide = ".model wide\n.inputs";
  for (int i = 0; i < 2000; ++i) wide += " i" + std::to_string(i);
  wide += "\n.outputs y\n.names i0 i1 i12 i123 y\n1111 1\n.end\n";
  write("w.blif", wide);
  std::string many = "set";
  for (int k = 0; k < 200000; ++k) many += " *=0";
  struct order_case {
    std::string words;
    std::string shown;  // i0 i1 i12 i123
  };
  const std::vector<order_case> cases = {
      {many + " i1*=1", "0 1 1 1"},
      {"set i1*=1 i12*=0 i1*=1", "0 1 1 1"},
      {"set i1*=1 i12*=0 i1*=1 i12*=0", "0 1 0 0"},
      {"set *=1 i1*=0 i0=x i12=1", "x 0 1 0"},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.words.substr(0, 60));
    write("script.txt", c.words + "\nshow i0 i1 i12 i123\n");
    const std::string limit = memory_limits_work ? "ulimit -v 1000000; " : "";
    const std::string command = "cd '" + dir_.string() + "' && " + limit +
                                "'" QUILLET_RUN_PATH
                                "' w.blif --interactive --quiet <script.txt >out.txt 2>err.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << read("err.txt");
    std::string expected = ".\n";
    const char* names[] = {"i0", "i1", "i12", "i123"};
    for (int k = 0; k < 4; ++k)
      expected += std::string("input ") + names[k] + "=" + c.shown[static_cast<std::size_t>(2 * k)] + "\n";
    EXPECT_EQ(read("out.txt"), expected + ".\n.\n");
  }
}

// A command that runs out of memory ends the session as a signal does: the
// waveform complete up to the last whole reaction and said so, the answers
// given so far kept, status 1. The session waits on a named pipe while its
// address space is limited to what it holds and a little more; then a
// command of two million words needs more than that.
TEST_F(QuilletRunSession, RunningOutOfMemoryEndsTheSessionWithItsWaveformComplete) {
  if (!memory_limits_work) GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a memory limit";
  std::string huge = "set";
  for (int k = 0; k < 2000000; ++k) huge += " en=0";
  write("huge.txt", huge + "\nstep\n");
  const std::string script =
      "cd '" + dir_.string() +
      "' && rm -f cmds && mkfifo cmds && "
      "{ '" QUILLET_RUN_PATH
      "' c.blif --interactive --quiet <cmds >out.txt 2>err.txt & pid=$!; "
      "exec 3>cmds; printf 'vcd rec.vcd\\nset en=1\\nstep 3 quiet\\n' >&3; "
      "n=0; until [ \"$(grep -c '^\\.$' out.txt)\" -ge 3 ] || [ $n -ge 600 ]; do sleep 0.05; n=$((n+1)); "
      "done; "
      "vm=$(sed -n 's/^VmSize:[[:space:]]*\\([0-9]*\\).*/\\1/p' /proc/$pid/status); "
      "prlimit --pid $pid --as=$(((vm + 40000) * 1024)); "
      "cat huge.txt >&3; exec 3>&-; wait $pid; echo $? >status.txt; }";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(read("status.txt"), "1\n");
  EXPECT_EQ(read("out.txt"), "recording rec.vcd\n.\n.\nreaction 3: q0=0 q1=1 carry=0\n.\n");
  EXPECT_EQ(read("err.txt"),
            "quillet-run: out of memory: the session ends; rec.vcd is complete up to reaction 3\n");
  std::ifstream in(dir_ / "rec.vcd");
  const vcd_file w = read_vcd(in);
  EXPECT_EQ(w.error, "");
  ASSERT_FALSE(w.times.empty());
  EXPECT_EQ(w.times.back(), 40);
  EXPECT_EQ(entries(), (std::vector<std::string>{"c.blif", "cmds", "err.txt", "huge.txt", "out.txt",
                                                 "rec.vcd", "status.txt"}));
}

// The signals watched from the start are --show's, in its order, headed as
// a batch run heads them; --radix and --no-buses hold; "run FILE" takes a
// named vector file, its expected values one per watched column.
TEST_F(QuilletRunSession, ShowOrderRadixAndNamedVectorFiles) {
  write("l.blif", load_blif);
  write("n.txt",
        "@ d ld   # any order\n"
        "3 1 | 1 3 0b000 1\n"
        "0x6 0 | 0 0b011 0x3 0\n"
        "6 1 | 0 0b111 - 1\n");
  write("bad.txt", "@ d ld\n3 1\n0x9 0\n");
  write("only_d.txt", "@ d\n1\n");
  const result r = session("run n.txt\nrun bad.txt\nset ld=1\nrun only_d.txt\nshow d\n",
                           {"--show", "zero,q,ld", "--radix", "bin"}, "l.blif");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out,
            "reaction 1: zero=1 r:q[2:0]=011 o:q[2:0]=000 ld=1\n"
            "reaction 2: zero=0 r:q[2:0]=011 o:q[2:0]=011 ld=0\n"
            "reaction 3: zero=0 r:q[2:0]=110 o:q[2:0]=011 ld=1\n"
            "n.txt:4: reaction 3: r:q[2:0] is 110, expected 111\n"
            "run n.txt: 3 reactions; 3 reactions checked, 1 differed\n.\n"
            "error: bad.txt:3:1: '0x9' is too wide for 3 bits\n.\n"
            ".\n"
            "reaction 4: zero=0 r:q[2:0]=001 o:q[2:0]=110 ld=1\n"
            "run only_d.txt: 1 reaction\n.\n"
            "input d[2:0]=001\n.\n"
            ".\n");
  const result bits = session("step\nshow q\n", {"--show", "zero,q_1_,ld", "--no-buses"}, "l.blif");
  EXPECT_EQ(bits.out, "reaction 1: zero=1 r:q_1_=0 o:q_1_=0 ld=0\n.\nerror: no signal matches q\n.\n.\n");
}

TEST_F(QuilletRunSession, RefusedStartsAndFiles) {
  // A file the session may not write is refused and the session goes on.
  write("c.map", "# the circuit's name map\n");
  const result clash = session("vcd c.blif\nvcd c.map\nvcd ./c.log\nvcd .\nstep\n", {"--trace", "c.log"});
  EXPECT_EQ(clash.status, 0);
  EXPECT_EQ(read("c.map"), "# the circuit's name map\n");
  EXPECT_EQ(clash.out,
            "error: vcd c.blif and the circuit c.blif are the same file\n.\n"
            "error: vcd c.map and the name map c.map are the same file\n.\n"
            "error: vcd ./c.log and --trace c.log are the same file\n.\n"
            "error: cannot write .: it is a folder\n.\n"
            "reaction 1: q0=0 q1=0 carry=0\n.\n.\n");
  EXPECT_EQ(session("", {"--show", "nothing*"}).err, "quillet-run: --show: no signal matches nothing*\n");
  const result header = session("", {"--header"});
  EXPECT_EQ(header.status, 1);
  EXPECT_EQ(header.err,
            "quillet-run: --interactive excludes --chrono and --header\n"
            "(quillet-run --help shows the usage)\n");
}

TEST_F(QuilletRunSession, CommandFilesFollowTheBatchRunsRules) {
  // Commands from a file, answers and messages to files: each is an input
  // or an output that "vcd FILE" and "run FILE" must leave alone.
  write("v.vec", "1\n1\n");
  const std::string script =
      "vcd script.txt\n"
      "vcd out.txt\n"
      "vcd err.txt\n"
      "vcd -\n"
      "run out.txt\n"
      "vcd v.vec\n"
      "run v.vec\n"
      "vcd off\n"
      "quit\n";
  write("script.txt", script);
  const std::string command = "cd '" + dir_.string() +
                              "' && '" QUILLET_RUN_PATH
                              "' c --interactive --quiet <script.txt >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(read("out.txt"),
            "error: vcd script.txt and standard input are the same file\n.\n"
            "error: vcd out.txt and standard output are the same file\n.\n"
            "error: vcd err.txt and standard error are the same file\n.\n"
            "error: vcd - and standard output are the same file\n.\n"
            "error: standard output and run out.txt are the same file\n.\n"
            "recording v.vec\n.\n"
            "error: vcd v.vec and run v.vec are the same file\n.\n"
            "v.vec complete\n.\n"
            ".\n");
  EXPECT_EQ(read("script.txt"), script);
  EXPECT_EQ(read("err.txt"), "");

  // The session's first recording, as the batch run refuses it.
  const std::string start = "cd '" + dir_.string() +
                            "' && '" QUILLET_RUN_PATH
                            "' c --interactive --vcd script.txt <script.txt >out.txt 2>err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(start.c_str())), 1);
  EXPECT_EQ(read("err.txt"), "quillet-run: --vcd script.txt and standard input are the same file\n");
  EXPECT_EQ(read("script.txt"), script);
}

// A session fed through a pipe and ended by a signal, during a long step or
// while it waits for a line: the waveform is completed up to the last whole
// reaction and said so, and the program ends with the signal's status.
TEST_F(QuilletRunSession, ASignalEndsTheSessionWithItsWaveformComplete) {
  struct stop_case {
    int sig;
    bool during_step;  // else while waiting for the next line
  };
  const std::vector<stop_case> cases = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, false}, {SIGTERM, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.during_step ? " during a step" : " at the prompt"));
    // The commands go through a FIFO that the shell keeps open, so the
    // session waits for more until the signal comes.
    const std::string script =
        "cd '" + dir_.string() +
        "' && rm -f cmds && mkfifo cmds && "
        "{ '" QUILLET_RUN_PATH
        "' c.blif --interactive --quiet <cmds >out.txt 2>err.txt & pid=$!; "
        "exec 3>cmds; printf 'vcd rec.vcd\\nset en=1\\nstep 2 quiet\\n' >&3; "
        "n=0; until [ \"$(grep -c '^\\.$' out.txt)\" -ge 3 ] || [ $n -ge 600 ]; do sleep 0.05; n=$((n+1)); "
        "done; " +
        (c.during_step ? "printf 'step 100000000000 quiet\\n' >&3; sleep 0.05; " : "") + "kill -" +
        std::to_string(c.sig) + " $pid; wait $pid; echo $? >status.txt; exec 3>&-; }";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(read("status.txt"), std::to_string(128 + c.sig) + "\n");
    const result r{0, read("out.txt"), read("err.txt")};
    const std::string answered = "recording rec.vcd\n.\n.\nreaction 2: q0=1 q1=0 carry=0\n.\n";
    EXPECT_EQ(r.out.substr(0, answered.size()), answered) << r.out;
    if (c.during_step) {
      EXPECT_NE(r.out.find("interrupted after "), std::string::npos) << r.out;
    }
    const std::string said = std::string("quillet-run: ") + strsignal(c.sig) +
                             ": the session ends; rec.vcd is complete up to reaction ";
    ASSERT_EQ(r.err.compare(0, said.size(), said), 0) << r.err;
    const std::int64_t last = std::stoll(r.err.substr(said.size()));
    if (c.during_step) {
      EXPECT_GT(last, 2);
    } else {
      EXPECT_EQ(last, 2);
    }
    std::ifstream in(dir_ / "rec.vcd");
    const vcd_file w = read_vcd(in);
    EXPECT_EQ(w.error, "");
    // Reaction N at time 10N, and the state the last one left at the time
    // of the next.
    ASSERT_FALSE(w.times.empty());
    EXPECT_EQ(w.times.back(), 10 * (last + 1));
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"c.blif", "cmds", "err.txt", "out.txt", "rec.vcd", "status.txt"}));
    for (const auto& name : {"cmds", "err.txt", "out.txt", "rec.vcd", "status.txt"})
      std::filesystem::remove(dir_ / name);
  }
}

}  // namespace
