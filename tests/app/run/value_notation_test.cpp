// The value notations of named vector files, --set and --hold: every
// notation of a bit and of a bus, and every refusal.
#include "app/run/value_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bits as a string, high first, x for unknown.
std::string shown(const std::vector<unsigned char>& bits) {
  std::string s;
  for (unsigned char b : bits) s += b == 2 ? 'x' : static_cast<char>('0' + b);
  return s;
}

TEST(ValueNotation, ReadsEveryNotationOfABitAndOfABus) {
  struct good {
    std::string text;
    int width;
    bool is_bus;
    std::string bits;
  };
  const std::vector<good> cases = {
      {"0", 1, false, "0"},
      {"1", 1, false, "1"},
      {"x", 1, false, "x"},
      {"X", 1, false, "x"},
      {"2", 1, false, "x"},
      {"0x5a", 8, true, "01011010"},
      {"0X5A", 8, true, "01011010"},
      {"0x05a", 8, true, "01011010"},  // a leading zero digit is no width
      {"0xa", 6, true, "001010"},      // widened with 0
      {"0x3f", 6, true, "111111"},
      {"0x1x", 8, true, "0001xxxx"},
      // Widened with x over an x digit, as Verilog does; an x digit may run
      // past the top bits.
      {"0bx0", 4, true, "xxx0"},
      {"0xx", 6, true, "xxxxxx"},
      {"0xxx", 6, true, "xxxxxx"},
      {"0xxf", 6, true, "xx1111"},
      {"0bxx1", 2, true, "x1"},
      {"0b01011010", 8, true, "01011010"},
      {"0b1x0", 4, true, "01x0"},
      {"0b0000_0001", 8, true, "00000001"},
      {"90", 8, true, "01011010"},
      {"0", 3, true, "000"},
      {"255", 8, true, "11111111"},
      {"18446744073709551616", 66, true, "010" + std::string(63, '0')},  // 2^64, past a machine word
      {"x", 5, true, "xxxxx"},
      {"1", 1, true, "1"},  // a one-bit bus
      // Negative numbers in two's complement, down to -2^(width-1).
      {"-583", 16, true, "1111110110111001"},
      {"-1", 8, true, "11111111"},
      {"-128", 8, true, "10000000"},
      {"-0", 4, true, "0000"},
      {"-1", 1, true, "1"},
      {"-18446744073709551616", 66, true, "11" + std::string(64, '0')},  // -2^64
  };
  for (const good& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<unsigned char> bits = {7};
    EXPECT_EQ(parse_value_notation(c.text, c.width, c.is_bus, bits), "");
    EXPECT_EQ(shown(bits), c.bits);
  }
}

TEST(ValueNotation, RefusesBadNotationsAndValuesTooWide) {
  struct bad {
    std::string text;
    int width;
    bool is_bus;
    std::string reason;
  };
  const std::string notations = " is not a bus value (0x.., 0b.., a decimal number or x)";
  const std::vector<bad> cases = {
      {"3", 1, false, "'3' is not a value 0, 1 or x"},
      {"0x1", 1, false, "'0x1' is not a value 0, 1 or x"},
      {"01", 1, false, "'01' is not a value 0, 1 or x"},
      {"0x100", 8, true, "'0x100' is too wide for 8 bits"},
      {"0x40", 6, true, "'0x40' is too wide for 6 bits"},
      {"0b100", 2, true, "'0b100' is too wide for 2 bits"},
      {"256", 8, true, "'256' is too wide for 8 bits"},
      {"2", 1, true, "'2' is too wide for 1 bit"},
      {"0x", 8, true, "'0x'" + notations},
      {"0x_", 8, true, "'0x_'" + notations},
      {"0x1x", 2, true, "'0x1x' is too wide for 2 bits"},  // a 1 past an x top bit
      {"0xx0", 2, true, "'0xx0' is too wide for 2 bits"},  // x past a known top bit
      {"0b12", 8, true, "'0b12'" + notations},
      {"0xg", 8, true, "'0xg'" + notations},
      {"-129", 8, true, "'-129' is too wide for 8 bits"},
      {"-2", 1, true, "'-2' is too wide for 1 bit"},
      {"-", 8, true, "'-'" + notations},
      {"--1", 8, true, "'--1'" + notations},
      {"-0x1", 8, true, "'-0x1'" + notations},
      {"+1", 8, true, "'+1'" + notations},
      {"-1", 1, false, "'-1' is not a value 0, 1 or x"},
      // A long word is quoted by its beginning.
      {std::string(1 << 20, '9'), 8, true,
       "'" + std::string(48, '9') + "...(1048576 bytes)' is too wide for 8 bits"},
      {"-" + std::string(40000, '9'), 8, true,
       "'-" + std::string(47, '9') + "...(40001 bytes)' is too wide for 8 bits"},
      {std::string(100, 'z'), 8, true, "'" + std::string(48, 'z') + "...(100 bytes)'" + notations},
      {"1e3", 8, true, "'1e3'" + notations},
      {"xx", 8, true, "'xx'" + notations},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<unsigned char> bits;
    EXPECT_EQ(parse_value_notation(c.text, c.width, c.is_bus, bits), c.reason);
  }
}

}  // namespace
