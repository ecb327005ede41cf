// The command line of quillet-run: accepted forms and every refusal.
#include "app/run/run_options.h"

#include <gtest/gtest.h>

namespace {

// Parses into fresh options and fails the test on any message, but still returns what was parsed
// so the caller's checks run too; an empty string is success.
run_options parse_ok(const std::vector<std::string>& args) {
  run_options o;
  const std::string error = parse_run_options(args, o);
  EXPECT_EQ(error, "");
  return o;
}

// Each valued option is taken both as two words and as "--name=value", in any order around the
// single operand that names the circuit.
TEST(RunOptions, AcceptsEveryOptionInBothForms) {
  const run_options o = parse_ok(
      {"c.blif", "--random", "100", "--seed=7", "--vcd", "w.vcd", "--chrono=r.log", "--trace", "t.log"});
  EXPECT_EQ(o.circuit, "c.blif");
  EXPECT_TRUE(o.random);
  EXPECT_EQ(o.random_reactions, 100);
  EXPECT_EQ(o.seed, 7U);
  EXPECT_EQ(o.vcd_file, "w.vcd");
  EXPECT_EQ(o.chrono_file, "r.log");
  EXPECT_EQ(o.trace_file, "t.log");
  EXPECT_FALSE(o.list_signals);

  // An option may come before the circuit, and giving --vectors leaves random off.
  const run_options v = parse_ok({"--vectors", "in.txt", "c"});
  EXPECT_EQ(v.vectors_file, "in.txt");
  EXPECT_FALSE(v.random);
  EXPECT_EQ(parse_ok({"c", "--vectors", "-"}).vectors_file, "-");
  // With no --vectors the name stays empty, which stands for standard input, while an explicit "-"
  // is kept as given.
  EXPECT_EQ(parse_ok({"c"}).vectors_file, "");  // standard input
  // The seed defaults to 1 when --random doesn't set one.
  EXPECT_EQ(parse_ok({"c"}).seed, 1U);
  EXPECT_TRUE(parse_ok({"c", "--list-signals"}).list_signals);
  // Zero reactions is a valid count, not a refusal.
  EXPECT_EQ(parse_ok({"c", "--random", "0"}).random_reactions, 0);
  EXPECT_EQ(parse_ok({"c", "--vcd", "w.vcd", "--vcd-signals=cpu.*,q"}).vcd_signals, "cpu.*,q");
  // A session may record later, with "vcd FILE".
  EXPECT_EQ(parse_ok({"c", "--interactive", "--vcd-signals", "q"}).vcd_signals, "q");
}

// Pattern lists are kept as raw text here; splitting on commas and matching happen elsewhere.
TEST(RunOptions, ChoosingWhatIsPrintedAndAListingPattern) {
  const run_options o = parse_ok({"c", "--show", "r*,q?", "--header", "--quiet", "--stop-at-first-mismatch"});
  EXPECT_EQ(o.show, "r*,q?");
  EXPECT_TRUE(o.header && o.quiet && o.stop_at_first_mismatch);
  EXPECT_FALSE(o.interactive);
  EXPECT_TRUE(parse_ok({"c", "--interactive"}).interactive);
  // Buses: hex unless --radix says otherwise, grouped unless --no-buses.
  EXPECT_EQ(o.bus_radix, radix::hex);
  EXPECT_TRUE(o.buses);
  EXPECT_EQ(parse_ok({"c", "--radix=dec"}).bus_radix, radix::dec);
  EXPECT_EQ(parse_ok({"c", "--radix", "bin", "--no-buses"}).bus_radix, radix::bin);
  EXPECT_EQ(parse_ok({"c", "--radix", "sdec"}).bus_radix, radix::sdec);
  EXPECT_FALSE(parse_ok({"c", "--no-buses"}).buses);
  // The pattern of --list-signals: attached, or the operand right after it
  // when the circuit is given too, before or after.
  struct listing {
    std::vector<std::string> args;
    std::string circuit, pattern;
  };
  for (const auto& c : std::vector<listing>{{{"c", "--list-signals"}, "c", ""},
                                            {{"--list-signals", "c"}, "c", ""},
                                            {{"c", "--list-signals", "r*"}, "c", "r*"},
                                            {{"--list-signals", "r*", "c"}, "c", "r*"},
                                            {{"--list-signals=r*", "c"}, "c", "r*"}}) {
    const run_options l = parse_ok(c.args);
    EXPECT_TRUE(l.list_signals);
    EXPECT_EQ(l.circuit, c.circuit) << testing::PrintToString(c.args);
    EXPECT_EQ(l.list_pattern, c.pattern) << testing::PrintToString(c.args);
  }
}

// Help and version return no error even beside an unknown option or a missing value. In the last
// case --version is still seen where --show would have taken it as its value.
TEST(RunOptions, HelpWinsOverEverythingElseAndThenTheVersion) {
  struct wins_case {
    std::vector<std::string> args;
    bool help, version;
  };
  const wins_case cases[] = {
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"--bogus", "--help"}, true, false},
      {{"--version", "--help"}, true, false},
      {{"--version"}, false, true},
      {{"c", "--bogus", "--version"}, false, true},
      {{"c", "--show", "--version"}, false, true},
  };
  for (const wins_case& c : cases) {
    run_options o;
    EXPECT_EQ(parse_run_options(c.args, o), "") << testing::PrintToString(c.args);
    EXPECT_EQ(o.help, c.help) << testing::PrintToString(c.args);
    EXPECT_EQ(o.version, c.version) << testing::PrintToString(c.args);
  }
}

// --set and --hold share one list in command-line order. --set stores -1 reactions, --hold its N,
// so "rst=1:3" gives name rst, value 1, 3 reactions.
TEST(RunOptions, SetAndHoldKeepTheirInputsInOrder) {
  run_options o;
  ASSERT_EQ(
      parse_run_options({"c", "--set", "d=0x1f", "--hold=rst=1:3", "--set", "e[1:0]=x", "--random", "9"}, o),
      "");
  ASSERT_EQ(o.settings.size(), 3U);
  EXPECT_EQ(o.settings[0].name + "=" + o.settings[0].value, "d=0x1f");
  EXPECT_EQ(o.settings[0].reactions, -1);
  EXPECT_EQ(o.settings[1].name + "=" + o.settings[1].value, "rst=1");
  EXPECT_EQ(o.settings[1].reactions, 3);
  EXPECT_EQ(o.settings[2].name + "=" + o.settings[2].value, "e[1:0]=x");
}

// Each bad line must give exactly this message, so changing the wording of a refusal means
// changing it here.
TEST(RunOptions, RefusesBadCommandLines) {
  struct bad {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<bad> cases = {
      {{}, "no circuit given"},
      {{"--vcd", "w.vcd"}, "no circuit given"},
      {{"c", "--frobnicate"}, "unknown option --frobnicate"},
      {{"c", "--interactive", "--unknown-as-2"}, "--unknown-as-2 goes with a batch run"},
      {{"c", "-chrono"}, "unknown option -chrono"},
      {{"c", "d"}, "more than one circuit given: c and d"},
      {{"c", "--vcd"}, "option --vcd needs a value"},
      {{"c", "--vcd="}, "option --vcd needs a value"},
      {{"c", "--random", "ten"}, "--random needs a number of reactions (0 or more), not ten"},
      {{"c", "--random", "-3"}, "--random needs a number of reactions (0 or more), not -3"},
      {{"c", "--random", "9223372036854775808"},
       "--random needs a number of reactions (0 or more), not 9223372036854775808"},
      {{"c", "--random", "5", "--seed", "1x"}, "--seed needs an unsigned decimal number, not 1x"},
      {{"c", "--seed", "3"}, "--seed goes with --random"},
      {{"c", "--random", "5", "--vectors", "v"}, "--vectors and --random exclude each other"},
      // Only full names, and "--" is no end of options.
      {{"c", "--vec", "v"}, "unknown option --vec"},
      {{"c", "--header=1"}, "unknown option --header=1"},
      {{"c", "--show", ",,"}, "--show needs at least one pattern"},
      {{"c", "--vcd", "w.vcd", "--vcd-signals", ","}, "--vcd-signals needs at least one pattern"},
      {{"c", "--random", "3", "--vcd-signals", "q*"}, "--vcd-signals goes with --vcd"},
      {{"c", "--radix", "oct"}, "--radix needs hex, bin, dec or sdec, not oct"},
      {{"c", "--radix"}, "option --radix needs a value"},
      {{"c", "--interactive", "--random", "3"},
       "--interactive excludes --vectors, --random and --list-signals"},
      {{"c", "--list-signals", "p", "q"}, "more than one circuit given: c and p"},
      {{"c", "--", "d"}, "unknown option --"},
      {{"c", "-x"}, "unknown option -x"},
      {{"c", "--set", "a"}, "--set needs NAME=VALUE, not a"},
      {{"c", "--set", "=1"}, "--set needs NAME=VALUE, not =1"},
      {{"c", "--set", "a="}, "--set a=: no value given"},
      {{"c", "--hold", "a=1"}, "--hold needs NAME=VALUE:N, not a=1"},
      {{"c", "--hold", "a=1:"}, "--hold a=1:: N must be a number of reactions (0 or more)"},
      {{"c", "--hold", "a=1:-2"}, "--hold a=1:-2: N must be a number of reactions (0 or more)"},
      // A long word is quoted by its beginning.
      {{"c", "--hold", "a=" + std::string(100, '9')},
       "--hold needs NAME=VALUE:N, not a=" + std::string(46, '9') + "...(102 bytes)"},
      {{"c", "--set", "a=1", "--set", "a=0"}, "a is given to --set twice"},
      {{"c", "--hold", "a=1:2", "--hold", "a=0:3"}, "a is given to --hold twice"},
      {{"c", "--interactive", "--set", "a=1"}, "--set and --hold go with a batch run"},
      {{"c", "--list-signals", "--hold", "a=1:2"}, "--set and --hold go with a batch run"},
  };
  // Fresh options for each case, so nothing carries over from the previous one.
  for (const auto& c : cases) {
    run_options o;
    EXPECT_EQ(parse_run_options(c.args, o), c.reason) << testing::PrintToString(c.args);
  }
}

// Only checks that each word appears somewhere in the text; order and layout are not tested.
TEST(RunOptions, HelpDocumentsTheInputOrderAndEveryOption) {
  const std::string help = run_help_text();
  for (const char* word : {"--vectors",
                           "--random",
                           "--seed",
                           "--vcd",
                           "--chrono",
                           "--trace",
                           "--list-signals",
                           "--help",
                           "input order",
                           "x for\nunknown",
                           "--unknown-as-2",
                           "--version",
                           "state kept",
                           "--show",
                           "--header",
                           "--quiet",
                           "--stop-at-first-mismatch",
                           "--interactive",
                           "expected",
                           "--radix",
                           "--no-buses",
                           "buses:",
                           "--set",
                           "--hold",
                           "named vector files"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
