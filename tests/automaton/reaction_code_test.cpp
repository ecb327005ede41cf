// The generated machine code against the three-valued rule, equation by
// equation: every function of a table (chosen ones where a sum of some
// implicants only would be wrong, long sums left to the table call, random
// ones over up to six operands) on every combination of 0, 1 and unknown
// operands.
#include <gtest/gtest.h>

#include <random>

#include "automaton/reaction_code.h"

namespace {

// 0, 1 or 2 by the rule: the table over the minterms agreeing with the
// operands (values 0, 1, 2; operand j at bit j of a minterm).
int rule(uint64_t table, const int* values, int operands) {
  int result = -1;
  for (unsigned r = 0; r < (1u << operands); ++r) {
    bool agrees = true;
    for (int j = 0; j < operands; ++j)
      agrees = agrees && (values[j] == 2 || values[j] == static_cast<int>((r >> j) & 1u));
    if (!agrees) continue;
    const int bit = static_cast<int>((table >> r) & 1u);
    if (result == -1) result = bit;
    if (result != bit) return 2;
  }
  return result;
}

uint64_t repeated(uint64_t table, int operands) {
  for (unsigned bits = 1u << operands; bits < 64; bits *= 2) table |= table << bits;
  return table;
}

struct function {
  const char* what;
  uint64_t table;  // over operands (repeated to 64 bits)
  int operands;
};

}  // namespace

TEST(ReactionCode, EveryFunctionExactOnEveryOperandValue) {
  reaction_code::set_enabled(true);
  if (!reaction_code::enabled()) GTEST_SKIP() << "no machine code on this machine";
  std::vector<function> functions = {
      {"constant 0", 0, 0},
      {"constant 1", 1, 0},
      {"buffer", 0b10, 1},
      {"inverter", 0b01, 1},
      {"and", 0b1000, 2},
      {"nor", 0b0001, 2},
      {"xor", 0b0110, 2},
      {"x.y + x.~y (x at bit 0)", 0b1010, 2},
      {"mux", 0b11100100, 3},
      {"majority", 0b11101000, 3},
      {"xor of 4", 0x6996, 4},
      {"xor of 6: a table call", 0x6996966996696996ULL, 6},
      {"and of 6", 0x8000000000000000ULL, 6},
  };
  std::mt19937_64 rng(3);
  for (int k = 1; k <= 6; ++k) {
    const uint64_t rows = k == 6 ? ~uint64_t{0} : (uint64_t{1} << (1u << k)) - 1;
    for (int i = 0; i < 40; ++i) functions.push_back({"random", rng() & rows, k});
  }

  // Per function, one program: an equation per operand combination, each
  // reading its own bytes (operands at 8 * e .. 8 * e + 5, the result at
  // 8 * e + 7), one of its operands through an equation just before it
  // (x AND x at 8 * e + 6), whose result the code may keep in a register.
  std::size_t table_calls = 0;
  for (const function& f : functions) {
    SCOPED_TRACE(f.what);
    std::vector<reaction_code::equation> equations;
    std::vector<int> expected;
    std::vector<uint8_t> bytes;
    int combinations = 1;
    for (int j = 0; j < f.operands; ++j) combinations *= 3;
    for (int c = 0; c < combinations; ++c) {
      int values[reaction_code::max_operands] = {};
      const auto base = static_cast<int32_t>(bytes.size());
      reaction_code::equation e{repeated(f.table, f.operands), base + 7, {-1, -1, -1, -1, -1, -1}};
      bytes.resize(bytes.size() + 8, 0x55);
      for (int j = 0, rest = c; j < f.operands; ++j, rest /= 3) {
        values[j] = rest % 3;
        e.in[j] = base + j;
        bytes[static_cast<std::size_t>(base + j)] = reaction_code::encode(values[j]);
      }
      if (f.operands > 0) {
        const int h = c % f.operands;
        equations.push_back({0x8888888888888888ULL, base + 6, {e.in[h], e.in[h], -1, -1, -1, -1}});
        expected.push_back(values[h]);
        e.in[h] = base + 6;
      }
      equations.push_back(e);
      expected.push_back(rule(f.table, values, f.operands));
    }
    const std::unique_ptr<reaction_code> code = reaction_code::generate(equations);
    ASSERT_NE(code, nullptr);
    table_calls += code->table_calls();
    code->run(bytes.data());
    for (std::size_t e = 0; e < equations.size(); ++e) {
      const auto out = static_cast<std::size_t>(equations[e].out);
      const uint8_t b = bytes[out];
      ASSERT_TRUE(b == reaction_code::zero || b == reaction_code::one || b == reaction_code::unknown)
          << int{b};
      ASSERT_EQ(reaction_code::decode(b, code->complemented(out)), expected[e])
          << "table " << std::hex << f.table << ", equation " << e;
    }
  }
  EXPECT_GT(table_calls, 0u);
}

// The state values as bytes and back: anything but 1 and 2 reads as 0.
TEST(ReactionCode, ValuesAsBytes) {
  const std::pair<int, int> cases[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {255, 0}, {-2147483647 - 1, 0}};
  for (const auto& [value, read] : cases)
    EXPECT_EQ(reaction_code::decode(reaction_code::encode(value)), read);
  // A byte holding its complement reads as the complement of its value.
  for (const int value : {0, 1, 2}) {
    const uint8_t b = reaction_code::encode(value);
    EXPECT_EQ(reaction_code::decode(b, 0), value);
    EXPECT_EQ(reaction_code::decode(reaction_code::complement(b), reaction_code::one), value);
  }
}
