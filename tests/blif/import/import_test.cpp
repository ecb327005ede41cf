// quillet-import's library: each construct it reads, as a table of small
// files with the exact file it writes (read back by our own reader), then
// each refusal with its exact message.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "blif/import/import_blif.h"
#include "blif/import/import_error.h"
#include "blif/import/name_map.h"
#include "blif/import/name_rewriting.h"
#include "tests/blif/blif_reader_fixture.h"

namespace {

// Every message and warning these tests expect names in.blif because that file name is passed
// here. Options default to an empty import_options. An import_error thrown by import_blif is not
// caught, so the refusal test below can catch it.
subset_text run_import(const std::string& text, const import_options& options = {}) {
  std::istringstream in(text);
  return import_blif(in, "in.blif", options);
}

// One accepted input: the BLIF text fed in, the exact text expected back after its first line, the
// count of rewritten names, and the warnings in the order they are expected.
struct accepted_case {
  const char* what;
  const char* in;
  const char* out;  // after the first line, the count of rewritten names
  // Used twice: it builds the expected first line, and it must equal the number of renamed pairs
  // the import reports.
  std::size_t rewritten;
  std::vector<std::string> warnings;
};

// For each table row, four things must hold: the whole written text, the renamed count, the exact
// warnings, and that our own reader accepts the written text. In the first row, clk goes because a
// clock is not written, and a[0], a[1], q[0] and $d are rewritten, which makes the 4 rewritten
// names.
TEST(Import, WritesEachConstructInOurSubset) {
  const std::vector<accepted_case> cases = {
      {"a yosys latch: clock dropped, bracketed names rewritten, INIT kept",
       ".model top\n.inputs clk a[0] a[1]\n.outputs q[0]\n.names a[0] a[1] $d\n11 1\n"
       ".latch $d q[0] re clk 1\n.end\n",
       ".model top\n.inputs a_0_ a_1_\n.outputs q_0_\n.latch _d q_0_ 1\n.names a_0_ a_1_ _d\n11 1\n.end\n",
       4,
       {}},
      {"a clash gets the smallest free number; names read whole are kept",
       ".model m\n.inputs q[3] q_3_\n.outputs y\n.names q[3] q_3_ y\n1- 1\n-1 1\n.end\n",
       ".model m\n.inputs q_3_1 q_3_\n.outputs y\n.names q_3_1 q_3_ y\n1- 1\n-1 1\n.end\n",
       1,
       {}},
      {".conn as a buffer, constants, a cover of rows ending in 0",
       ".model m\n.inputs a b\n.outputs y z one zero\n.conn a y\n.names a b z\n11 0\n.names one\n1\n.names "
       "zero\n.end\n",
       ".model m\n.inputs a b\n.outputs y z one zero\n.names a y\n1 1\n.names a b z\n11 0\n.names one\n1\n"
       ".names zero\n.end\n",
       0,
       {}},
      {"continuations, comments, ignored directives, an .exdc section",
       "# a comment\n.model m # trailing\n.inputs a \\\n b\n.outputs y\n.attr src \"x.v:1\"\n"
       ".default_input_arrival 0 0\n.names a b \\\n y\n1 1 1\n.param W 1\n.cname g1\n.exdc\n.names a y\n1 "
       "1\n.end\n",
       ".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n",
       0,
       {"in.blif:13: the .exdc section (external don't-cares) is ignored"}},
      {"yosys cells: a gate, an enable, an active-low reset to 1",
       ".model m\n.inputs clk a b e r\n.outputs y q s\n.subckt $_AND_ A=a B=b Y=y\n"
       ".subckt $_DFFE_PP_ C=clk D=y E=e Q=q\n.subckt $_SDFF_PN1_ C=clk D=a R=r Q=s\n.end\n",
       ".model m\n.inputs a b e r\n.outputs y q s\n.latch q_next q 0\n.latch s_next s 0\n.names a b y\n11 1\n"
       ".names y e q q_next\n001 1\n101 1\n110 1\n111 1\n.names a r s_next\n00 1\n10 1\n11 1\n.end\n",
       0,
       {"in.blif: 2 registers have no initial value of 0 or 1 and start at 0, the value of --init (0 unless "
        "given; quillet-run --init x starts them unknown): q, s"}},
      {"hierarchy: two instances, their locals prefixed",
       ".model top\n.inputs a b c\n.outputs s1 s2\n.subckt half x=a y=b s=s1\n.subckt half x=s1 y=c "
       "s=s2\n.end\n"
       ".model half\n.inputs x y\n.outputs s\n.names x y t\n11 1\n.names x y t s\n-01 0\n.end\n",
       ".model top\n.inputs a b c\n.outputs s1 s2\n.names a b half_1_t\n11 1\n.names a b half_1_t s1\n-01 0\n"
       ".names s1 c half_2_t\n11 1\n.names s1 c half_2_t s2\n-01 0\n.end\n",
       2,
       {}},
      {"missing initial values; next states that are an input and a register get buffers",
       ".model m\n.inputs d\n.outputs q1 q2\n.latch d q1 2\n.latch q1 q2\n.end\n",
       ".model m\n.inputs d\n.outputs q1 q2\n.latch q1_next q1 0\n.latch q2_next q2 0\n.names d q1_next\n1 "
       "1\n"
       ".names q1 q2_next\n1 1\n.end\n",
       0,
       {"in.blif: 2 registers have no initial value of 0 or 1 and start at 0, the value of --init (0 unless "
        "given; quillet-run --init x starts them unknown): q1, q2"}},
      {"two registers on one next state: the second gets its own",
       ".model m\n.inputs a\n.outputs p q\n.names a n\n0 1\n.latch n p 0\n.latch n q 1\n.end\n",
       ".model m\n.inputs a\n.outputs p q\n.latch n p 0\n.latch q_next q 1\n.names n q_next\n1 1\n"
       ".names a n\n0 1\n.end\n",
       0,
       {}},
      {"what reaches no output is dropped: the clock's alias to a submodule, yosys's constants unmentioned",
       ".model top\n.inputs clk d\n.outputs q\n.names $false\n.names $true\n1\n.names clk s.clk\n1 1\n"
       ".latch d q re clk 0\n.end\n",
       ".model top\n.inputs d\n.outputs q\n.latch q_next q 0\n.names d q_next\n1 1\n.end\n",
       0,
       {"in.blif: dropped, reaching no output: 1 .names block"}},
      {"only yosys's unused constants dropped: nothing said",
       ".model top\n.inputs a\n.outputs y\n.names $false\n.names $true\n1\n.names $undef\n.names a y\n1 "
       "1\n.end\n",
       ".model top\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n",
       0,
       {}},
      {"a constant of the design's own that reaches nothing is counted",
       ".model top\n.inputs a\n.outputs y\n.names $false\n.names k\n1\n.names a y\n1 1\n.end\n",
       ".model top\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n",
       0,
       {"in.blif: dropped, reaching no output: 1 .names block"}},
      {"a register loop reading live signals is dropped; an undriven signal reaching an output is named",
       ".model m\n.inputs c a\n.outputs y\n.names a u y\n11 1\n.names a t n\n1- 1\n.latch n t re c 2\n.end\n",
       ".model m\n.inputs c a\n.outputs y\n.names a u y\n11 1\n.end\n",
       0,
       {"in.blif: dropped, reaching no output: 1 .names block and 1 register",
        "in.blif: 1 signal reaching an output but driven by nothing (of unknown value): u"}},
      {"undriven signals: ten named, nearest the outputs first, then how many more",
       ".model m\n.outputs y\n.names u0 u1 u2 u3 u4 u5 u6 u7 u8 u9 u10 y\n11111111111 1\n.end\n",
       ".model m\n.outputs y\n.names u0 u1 u2 u3 u4 u5 u6 u7 u8 u9 u10 y\n11111111111 1\n.end\n",
       0,
       {"in.blif: 11 signals reaching an output but driven by nothing (of unknown value): u0, u1, u2, u3, "
        "u4, u5, "
        "u6, u7, u8, u9 and 1 more"}},
      {"a model with no ports", ".model $x\n.names k\n1\n.end\n", ".model _x\n.names k\n1\n.end\n", 0, {}},
  };
  // SCOPED_TRACE puts the row's description on any failure inside the loop, so a failing row can
  // be told apart from the others.
  for (const accepted_case& c : cases) {
    SCOPED_TRACE(c.what);
    const subset_text r = run_import(c.in);
    // Singular only for exactly one name. A count of 4 gives "# written by quillet-import: 4 names
    // rewritten\n", a count of 1 gives "... 1 name rewritten\n", and 0 takes the plural.
    const std::string head = "# written by quillet-import: " + std::to_string(c.rewritten) +
                             (c.rewritten == 1 ? " name" : " names") + " rewritten\n";
    EXPECT_EQ(r.text, head + c.out);
    EXPECT_EQ(r.renamed.size(), c.rewritten);
    EXPECT_EQ(r.warnings, c.warnings);
    // The written text must also read back with status 0, so an output that looks right but breaks
    // our reader still fails the test.
    EXPECT_EQ(read_blif_text(r.text, 0).status, 0) << r.text;
  }
}

// Each yosys flip-flop cell is imported alone, and its next-state signal q_next is compared with a
// sixteen-character truth table. The strings agree with reading d as the highest bit and q as the
// lowest. Position 9 is d=1, e=0, r=0, q=1: the cell is not enabled, so it keeps q, and each
// string holds 1 there.
TEST(Import, NextStateOfYosysFlipFlopsComputesEnableAndResetAsTheCellsDo) {
  // Columns D, E, R, Q: the next state over the sixteen points.
  struct flip_flop_case {
    const char* cell;
    const char* next;
  };
  // In the second string, position 3 (r=1, q=1, e=0) holds 1. The reset is ignored while the
  // enable is off, which is what tells it apart from the first cell.
  const std::vector<flip_flop_case> cases = {
      {"$_SDFFE_PP0P_", "0100000001001100"},   // reset wins over enable
      {"$_SDFFCE_PP0P_", "0101000001011100"},  // the reset acts only when enabled
      {"$_SDFFE_PN1N_", "1100110111111101"},   // active-low reset and enable, reset to 1
  };
  for (const flip_flop_case& c : cases) {
    SCOPED_TRACE(c.cell);
    // Every cell gets the same four inputs, c, d, e and r, and output q. Only the cell name
    // changes from case to case.
    const subset_text r = run_import(std::string(".model m\n.inputs c d e r\n.outputs q\n.subckt ") + c.cell +
                                     " C=c D=d E=e R=r Q=q\n.end\n");
    // The table is taken from the written text once our reader has parsed it. ASSERT stops this
    // case if that text does not read.
    const blif_read read = read_blif_text(r.text, 0);
    ASSERT_EQ(read.status, 0) << r.text;
    EXPECT_EQ(truth_table(read.declarations, "q_next", {"d", "e", "r", "q"}), c.next);
  }
}

// The map lists the renamed pairs first, ours then the original. Then come the made next-state
// signals, the register without an initial value, and the clock. The bus lines come last. Only
// d[0] and d[2] exist, so bit 1 of d[2:0] is shown as "-".
TEST(Import, NameMapListsRenamedAndMadeNamesAndBuses) {
  const subset_text r = run_import(
      ".model m\n.inputs clk e d[0] d[2]\n.outputs q[1] q[0] o\n.subckt $_DFFE_PP_ C=clk D=d[0] E=e "
      "Q=q[1]\n.latch d[2] q[0] re clk 1\n.names o\n1\n.end\n");
  EXPECT_EQ(name_map_text(r),
            "# quillet-import name map: \"ours original\", \".made ours\", \".bus base[hi:lo] bit...\", "
            "\".alias name bit\"; a bit is ours, ours,ours... carrying it, 0, 1 or -\n"
            "d_0_ d[0]\nd_2_ d[2]\nq_1_ q[1]\nq_0_ q[0]\n.made q_1__next\n.made q_0__next\n.uninit q_1_\n"
            ".clock clk\n"
            ".bus d[2:0] d_2_ - d_0_\n.bus q[1:0] q_1_ q_0_\n");
  // A vector declared [0:2] starts from its lowest index, its high bit.
  subset_text ascending = r;
  // The change is made on a copy, so r stays as it was. Only the rendering of bus d is meant to
  // reverse, while q keeps its descending order.
  ascending.ascending = {"d"};
  const std::string text = name_map_text(ascending);
  EXPECT_NE(text.find(".bus d[0:2] d_0_ - d_2_\n.bus q[1:0] q_1_ q_0_\n"), std::string::npos) << text;
}

// Model b is written although a comes first in the file. Its register's initial value 3 is neither
// 0 nor 1, so it takes the --init value '1'. Its next state d is an input, so it is given the
// buffer q_next.
TEST(Import, TopModelAndInitialValueAreChosenByOptions) {
  const std::string two = ".model a\n.names x\n.end\n.model b\n.inputs d\n.outputs q\n.latch d q 3\n.end\n";
  import_options options;
  options.top = "b";
  options.init = '1';
  EXPECT_EQ(run_import(two, options).text,
            "# written by quillet-import: 0 names rewritten\n.model b\n.inputs d\n.outputs q\n"
            ".latch q_next q 1\n.names d q_next\n1 1\n.end\n");
}

// A declaration spread over lines must end in a backslash for our scanner,
// which makes other BLIF readers join the next directive to it.
TEST(Import, LongDeclarationsStayOnOneLineThatEveryReaderReadsAlike) {
  // Forty bracketed names are used, so the declaration is long enough that it would tempt a line
  // break.
  std::string names, row;
  for (int i = 0; i < 40; ++i) names += " i[" + std::to_string(i) + "]";
  // names.substr(0, 0) is empty, so the outputs are just y, while the inputs and the cover both
  // carry all forty names.
  const subset_text r = run_import(".model m\n.inputs" + names + "\n.outputs" + names.substr(0, 0) +
                                   " y\n.names" + names + " y\n" + std::string(40, '1') + " 1\n.end\n");
  // The first and the last of the forty inputs must sit on the one .inputs line, which the
  // .outputs line follows directly.
  EXPECT_NE(r.text.find(".inputs i_0_ i_1_"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find(" i_39_\n.outputs y\n"), std::string::npos) << r.text;
  // No backslash may appear anywhere in the output, which rules out continuation lines.
  EXPECT_EQ(r.text.find('\\'), std::string::npos) << r.text;
  EXPECT_EQ(read_blif_text(r.text, 0).status, 0) << r.text;
  // Each of the forty bracketed names is rewritten, and y is not. The first pair is the first
  // input, with our name before the original.
  EXPECT_EQ(r.renamed.size(), 40u);
  EXPECT_EQ(r.renamed.front(), (std::pair<std::string, std::string>{"i_0_", "i[0]"}));
}

// Brackets, '$', '.' and ':' each become '_'. A leading digit gets '_' put in front ("3x" becomes
// "_3x"). '@' and '_' are kept, and a name made only of these is returned unchanged.
TEST(Import, NamesKeepOnlyTheCharactersOurScannerReads) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"q[3]", "q_3_"}, {"$abc$1$n2", "_abc_1_n2"}, {"3x", "_3x"}, {"a.b:c", "a_b_c"}, {"@ok_9", "@ok_9"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(name_characters_only(in), out) << in;
}

// message is compared with e.what() in full, including the "in.blif:N:" prefix. That prefix gives
// the line the import blames, which in the table is usually that of the later of two clashing
// lines.
struct refused_case {
  const char* what;
  const char* in;
  const char* message;
};

TEST(Import, RefusesWhatOurSubsetCannotCarryNamingFileAndLine) {
  const std::vector<refused_case> cases = {
      {"two clocks", ".model m\n.inputs c1 c2 d\n.latch d q re c1 0\n.latch d p re c2 0\n.end\n",
       "in.blif:4: register p is clocked by c2, register q by c1: a reaction is one edge of one clock; use "
       "one "
       "clock for the whole design (or two edges of one as separate designs)"},
      {"two edges", ".model m\n.inputs c d\n.latch d q re c 0\n.latch d p fe c 0\n.end\n",
       "in.blif:4: register p is clocked on the falling edge of c, register q on the rising edge: a reaction "
       "is "
       "one edge of one clock"},
      {"a level-sensitive latch", ".model m\n.inputs c d\n.latch d q ah c 0\n.end\n",
       "in.blif:3: register q is a level-sensitive latch (ah): only registers clocked on an edge can be "
       "simulated "
       "one clock edge per reaction"},
      {"an asynchronous latch", ".model m\n.inputs c d\n.latch d q as c 0\n.end\n",
       "in.blif:3: register q is asynchronous (as): a reaction is one clock edge, with nothing in between; "
       "run "
       "yosys's async2sync to make it synchronous"},
      {"an asynchronous reset cell", ".model m\n.inputs c d r\n.subckt $_DFF_PP0_ C=c D=d R=r Q=q\n.end\n",
       "in.blif:3: register q is the cell $_DFF_PP0_, with an asynchronous control: a reaction is one clock "
       "edge, with nothing in between; run yosys's async2sync (before dffunmap) to make it synchronous"},
      {"a latch cell", ".model m\n.inputs e d\n.subckt $_DLATCH_P_ E=e D=d Q=q\n.end\n",
       "in.blif:3: register q is the level-sensitive latch $_DLATCH_P_: only registers clocked on an edge "
       "can be "
       "simulated one clock edge per reaction; change the design so that no latch is inferred"},
      {"a cell we do not know", ".model m\n.inputs a\n.subckt $_TBUF_ A=a E=a Y=y\n.end\n",
       "in.blif:3: the cell $_TBUF_ is not supported: map the design to simple gates or LUTs (yosys: abc -g "
       "AND,NAND,OR,NOR,XOR,XNOR,ANDNOT,ORNOT,MUX, or abc -lut 4)"},
      {"a cell without a port", ".model m\n.inputs a\n.subckt $_AND_ A=a Y=y\n.end\n",
       "in.blif:3: the cell $_AND_ has no connection for its port B"},
      {"an unknown model", ".model m\n.inputs a\n.subckt adder x=a\n.end\n",
       "in.blif:3: the .subckt of the model adder, which is not defined in this file"},
      {"a black box", ".model m\n.subckt bb x=a\n.end\n.model bb\n.inputs x\n.blackbox\n.end\n",
       "in.blif:2: the .subckt of the black box bb, which has no logic"},
      {"an unknown port", ".model m\n.inputs a\n.subckt sub x=a\n.end\n.model sub\n.inputs b\n.end\n",
       "in.blif:3: the model sub has no port x"},
      {"a recursion", ".model m\n.subckt m\n.end\n", "in.blif:2: the model m instantiates itself"},
      {"an output that is an input", ".model m\n.inputs a\n.outputs a\n.end\n",
       "in.blif:3: the output a is also an input: inputs and outputs are kept apart; give the output a name "
       "of "
       "its own"},
      {"a signal driven twice", ".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.names a y\n0 1\n.end\n",
       "in.blif:6: the signal y is driven twice (also at line 4)"},
      {"a register that is an input", ".model m\n.inputs a\n.latch a a 0\n.end\n",
       "in.blif:3: the signal a is driven twice (also at line 2)"},
      {"a mixed cover", ".model m\n.inputs a b\n.names a b y\n11 1\n00 0\n.end\n",
       "in.blif:5: the cover of y mixes rows ending in 1 with rows ending in 0"},
      {"a short row", ".model m\n.inputs a b\n.names a b y\n1 1\n.end\n",
       "in.blif:4: a row of the cover of y has 2 values where 3 are expected"},
      {"a row of other characters", ".model m\n.names a y\nx 1\n.end\n",
       "in.blif:3: a row of the cover of y holds 'x' (0, 1 or - expected)"},
      {"a row outside a cover", ".model m\n.inputs a\n11 1\n.end\n",
       "in.blif:3: a cover row outside a .names block: 11"},
      {"a derived clock", ".model m\n.inputs d\n.names d g\n1 1\n.latch d q re g 0\n.end\n",
       "in.blif:5: register q is clocked by g, which is not an input of the circuit: a derived or gated "
       "clock "
       "cannot be simulated one edge per reaction; clock every register from one input"},
      {"a clock that drives logic", ".model m\n.inputs c d\n.names c d y\n11 1\n.latch d q re c 0\n.end\n",
       "in.blif:3: the clock c also drives logic: a reaction is a clock edge, so the clock has no value to "
       "read"},
      {"a bad initial value", ".model m\n.latch d q 5\n.end\n",
       "in.blif:2: register q has the initial value 5 (0, 1, 2 or 3 expected)"},
      {"an unknown directive", ".model m\n.inputs a\n.mlatch a b\n.end\n",
       "in.blif:3: the directive .mlatch is not supported"},
      {"no .model", "# nothing\n", "in.blif:0: no .model in the file"},
      {"a line before .model", ".inputs a\n", "in.blif:1: .inputs before any .model"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The returned text is thrown away, because only whether the call throws matters here.
      run_import(c.in);
      // This is reached only if run_import returned, so an input that should have been refused is
      // recorded as a failure, and the loop goes on.
      ADD_FAILURE() << "accepted";
    } catch (const import_error& e) {
      // The message must match character for character, so any rewording of a refusal has to
      // change this table too.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A top model named in the options but absent from the file is refused as well. Here only the
  // exception type is checked, not its message.
  import_options options;
  options.top = "nowhere";
  EXPECT_THROW(run_import(".model m\n.end\n", options), import_error);
}

}  // namespace
