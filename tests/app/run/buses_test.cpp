// Buses built from a name map and from base_i_ names (gaps, one-bit
// buses, classes kept apart, a name both a bit and a base), and a bus's
// value in each radix with unknown bits.
#include "app/run/buses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// names[i] in group groups[i]; a bus written "group:base[hi:lo]=s,s,..."
// with - for a missing bit, for comparing whole results at once.
bus_signals signals_of(const std::vector<std::string>& names, const std::vector<int>& groups) {
  static std::vector<std::string> kept;  // the views must outlive the call
  kept = names;
  bus_signals s;
  for (const auto& n : kept) s.names.emplace_back(n);
  s.groups = groups;
  return s;
}

std::string shown(const std::vector<bus>& buses) {
  std::string text;
  for (const bus& b : buses) {
    text += (text.empty() ? "" : " ") + std::to_string(b.group) + ":" + b.name() + "=";
    for (std::size_t i = 0; i < b.slots.size(); ++i) {
      const int slot = b.slots[i];
      text += (i ? "," : "") + (slot == constant_0   ? std::string("c0")
                                : slot == constant_1 ? std::string("c1")
                                : slot < 0           ? std::string("-")
                                                     : std::to_string(slot));
    }
  }
  return text;
}

TEST(Buses, FromNames) {
  struct names_case {
    std::vector<std::string> names;
    std::vector<int> groups;
    std::string buses;
  };
  const std::vector<names_case> cases = {
      // High bit first, whatever the order of the slots.
      {{"q_0_", "q_2_", "q_1_"}, {0, 0, 0}, "0:q[2:0]=1,2,0"},
      // Byte order puts q_10_ before q_1_; the bus does not care.
      {{"p_10_", "p_1_", "p_9_", "p_8_", "p_7_", "p_6_", "p_5_", "p_4_", "p_3_", "p_2_", "p_0_"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "0:p[10:0]=0,2,3,4,5,6,7,8,9,1,10"},
      // A gap is a missing bit; the range starts at the lowest index.
      {{"d_5_", "d_2_", "d_3_"}, {0, 0, 0}, "0:d[5:2]=0,-,2,1"},
      // More gaps than bits: no bus.
      {{"s_0_", "s_9_"}, {0, 0}, ""},
      // A lone bit is no bus.
      {{"e_0_", "f"}, {0, 0}, ""},
      // An output and a register of the same names: two buses, in order of
      // their first slots.
      {{"q_1_", "q_0_", "q_1_", "q_0_"}, {2, 2, 0, 0}, "2:q[1:0]=0,1 0:q[1:0]=2,3"},
      // A name both a bit (of a) and a base (of a_0_), and a plain name
      // that is a base too: every group stands.
      {{"a_0_", "a_1_", "a_0__0_", "a_0__1_", "a"}, {0, 0, 0, 0, 0}, "0:a[1:0]=1,0 0:a_0_[1:0]=3,2"},
      // Not indices: leading zeros, no digits, no base, no closing '_'.
      {{"b_01_", "b_1_", "c__", "c_x_", "_1_", "_2_", "g_1", "g_2"}, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    EXPECT_EQ(shown(buses_from_names(signals_of(c.names, c.groups))), c.buses);
  }
}

TEST(Buses, FromMap) {
  const std::vector<std::string> names = {"q_0_", "q_1_", "q_0_", "q_1_", "w", "n_1"};
  const std::vector<int> groups = {0, 0, 2, 2, 3, 3};
  struct map_case {
    std::string map;
    std::string buses;
    std::vector<std::string> bad;
    std::vector<std::string> unknown = {};  // "LINE:NAME"
  };
  const std::vector<map_case> cases = {
      // Renamings, .made lines and comments are not buses; one bus per
      // class holding its bits.
      {"# map\nq_0_ q[0]\n.made n_1\n.bus q[1:0] q_1_ q_0_\n", "0:q[1:0]=1,0 2:q[1:0]=3,2", {}},
      // "-", and a name no signal has, are missing bits; the map's width
      // is kept.
      {".bus q[3:0] - q_1_ gone q_0_\n", "0:q[3:0]=-,1,-,0 2:q[3:0]=-,3,-,2", {}, {"1:gone"}},
      // A one-bit bus is a bus when the design said so.
      {".bus w[0:0] w\n", "3:w[0:0]=4", {}},
      // Any index range; blanks and a CR line end are tolerated.
      {".bus  r[9:8]  n_1 w \r\n", "3:r[9:8]=5,4", {}},
      // A vector declared [0:1]: its lowest index is its high bit.
      {".bus q[0:1] q_0_ q_1_\n", "0:q[0:1]=0,1 2:q[0:1]=2,3", {}},
      // A bus of no bit of the circuit is none.
      {".bus z[1:0] - gone\n", "", {}, {"1:gone"}},
      // A base given twice is one bus, from its first line; each unknown
      // name is reported once, at its first line.
      {".bus q[1:0] q_1_ zz\n.bus w[1:0] zz yy\n.bus q[1:0] q_1_ q_0_\n",
       "0:q[1:0]=1,- 2:q[1:0]=3,-",
       {"3: bus q given again (first on line 1)"},
       {"1:zz", "2:yy"}},
      // Lines that cannot be read are skipped and reported.
      {".bus q[0:01] q_0_ q_1_\n.bus q\n.bus q[1:0] q_1_\n.bus w[0:0] w",
       "3:w[0:0]=4",
       {"1: a .bus line needs BASE[HI:LO]", "2: a .bus line needs BASE[HI:LO]",
        "3: 1 bit named where q[1:0] has 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    std::vector<std::string> bad;
    std::vector<unknown_map_name> unknown;
    EXPECT_EQ(shown(buses_from_map(c.map, signals_of(names, groups), bad, unknown)), c.buses);
    EXPECT_EQ(bad, c.bad);
    std::vector<std::string> unknown_lines;
    for (const unknown_map_name& u : unknown) unknown_lines.push_back(std::to_string(u.line) + ":" + u.name);
    EXPECT_EQ(unknown_lines, c.unknown);
  }
}

// A design's map: a bit carried by several signals, constants, further
// names of one signal, invented names, old rename lines read as names.
TEST(Buses, FromTheMapOfADesign) {
  // Groups as quillet-run numbers classes: register 0, next state 1,
  // output 3, local 4; a register and its next state are seen after the
  // clock edge (timing 1), the others during the reaction.
  const std::vector<std::string> names = {"msb", "d6", "dout_7_", "d6", "msb", "l", "_abc_1_new_n2_", "nx"};
  bus_signals signals = signals_of(names, {0, 0, 3, 3, 3, 4, 4, 1});
  signals.timings = {1, 1, 0, 0, 0, 0, 0, 1};
  struct map_case {
    std::string map;
    std::string buses;
    std::vector<std::string> unsignalled;
  };
  const std::vector<map_case> cases = {
      // dout[7]'s register is named msb: each class takes its own signal.
      {".bus dout[7:6] dout_7_,msb d6\n", "3:dout[7:6]=2,3 0:dout[7:6]=0,1", {}},
      // Constant bits stand in every class.
      {".bus k[2:0] 0 l 1\n", "4:k[2:0]=c0,5,c1", {}},
      // A bit without a signal of the class takes one of the same timing
      // (the register for its next state), else it is missing; two classes
      // that come to the same bits make one bus.
      {".bus t[1:0] nx msb\n", "1:t[1:0]=7,0 3:t[1:0]=-,4", {}},
      // A bit the map gives as "-" is named.
      {".bus u[1:0] - l\n", "4:u[1:0]=-,5", {"u[1]"}},
      // Invented names make no bus and no name.
      {".bus _abc_5_x[1:0] l l\n.bus $procmux$3.Y[1:0] l l\n.alias $auto$1 l\n_abc_1_new_n2_ $abc$1$new_n2\n",
       "",
       {}},
      // A further name of one signal, from an .alias line or a rename line
      // (not a bit of a vector, found through the vector).
      {".alias cpu.ctrl.busy l\nl cpu.l\nd6 dout[6]\n", "4:cpu.ctrl.busy=5 4:cpu.l=5", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    std::vector<std::string> bad, unsignalled;
    std::vector<unknown_map_name> unknown;
    EXPECT_EQ(shown(buses_from_map(c.map, signals, bad, unknown, &unsignalled)), c.buses);
    EXPECT_TRUE(bad.empty());
    EXPECT_EQ(unsignalled, c.unsignalled);
  }
}

TEST(Buses, ValueInEachRadix) {
  constexpr int x = 2;
  struct value_case {
    std::vector<int> bits;  // high first
    std::string hex, bin, dec, sdec;
  };
  const std::vector<value_case> cases = {
      {{0, 1, 0, 1, 1, 0, 1, 0}, "5a", "01011010", "90", "90"},
      // The top digit holds what is left over.
      {{1, 0, 0, 0, 0, 0}, "20", "100000", "32", "-32"},
      {{1}, "1", "1", "1", "-1"},
      {{1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1}, "fdb9", "1111110110111001", "64953", "-583"},
      // An unknown bit spoils its hex digit only, every decimal digit.
      {{0, 1, x, 1, 1, 0, 1, 0}, "xa", "01x11010", "x", "x"},
      {{x, 1, 1, 1, 1}, "xf", "x1111", "x", "x"},
      {{x, x, x, x, x}, "xx", "xxxxx", "x", "x"},
      // Wider than any integer: 2^80, or -2^80 when signed.
      {[] {
         std::vector<int> v(81, 0);
         v[0] = 1;
         return v;
       }(),
       "1" + std::string(20, '0'), "1" + std::string(80, '0'), "1208925819614629174706176",
       "-1208925819614629174706176"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bin);
    const int w = static_cast<int>(c.bits.size());
    EXPECT_EQ(bus_value(c.bits.data(), w, radix::hex), c.hex);
    EXPECT_EQ(bus_value(c.bits.data(), w, radix::bin), c.bin);
    EXPECT_EQ(bus_value(c.bits.data(), w, radix::dec), c.dec);
    EXPECT_EQ(bus_value(c.bits.data(), w, radix::sdec), c.sdec);
  }
  radix r = radix::bin;
  EXPECT_TRUE(parse_radix("dec", r));
  EXPECT_EQ(r, radix::dec);
  EXPECT_TRUE(parse_radix("sdec", r));
  EXPECT_EQ(r, radix::sdec);
  for (radix each : {radix::hex, radix::bin, radix::dec, radix::sdec}) {
    EXPECT_TRUE(parse_radix(radix_name(each), r));
    EXPECT_EQ(r, each);
  }
  EXPECT_FALSE(parse_radix("oct", r));
  EXPECT_FALSE(parse_radix("HEX", r));
}

}  // namespace
