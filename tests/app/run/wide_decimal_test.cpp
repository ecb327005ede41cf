// Decimal numbers of any width against a plain digit-by-digit oracle, on
// both sides of the machine word and of GMP's limbs, and the exact edges of
// what a width holds, signed and unsigned.
#include "app/run/wide_decimal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The unsigned number of bits (high first), doubled and added to digit by
// digit: slow, and plainly right.
std::string oracle(const std::vector<int>& bits) {
  std::string low_first = "0";
  for (int bit : bits) {
    int carry = bit;
    for (char& d : low_first) {
      const int v = (d - '0') * 2 + carry;
      d = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    if (carry != 0) low_first.push_back(static_cast<char>('0' + carry));
  }
  return {low_first.rbegin(), low_first.rend()};
}

// 2^n in decimal.
std::string power_of_two(int n) {
  std::vector<int> bits(static_cast<std::size_t>(n) + 1, 0);
  bits[0] = 1;
  return oracle(bits);
}

// One more than a decimal number.
std::string plus_one(std::string digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

std::vector<int> as_ints(const std::vector<unsigned char>& bits) { return {bits.begin(), bits.end()}; }

TEST(WideDecimal, AgreesWithTheOracleBothWaysAtEveryWidth) {
  std::mt19937 random(7);
  for (int width : {1, 2, 8, 19, 63, 64, 65, 127, 128, 129, 200, 1000, 4099}) {
    std::vector<std::vector<int>> patterns;
    patterns.emplace_back(width, 0);
    patterns.emplace_back(width, 1);
    std::vector<int> top(static_cast<std::size_t>(width), 0);
    top[0] = 1;
    patterns.push_back(top);
    for (int k = 0; k < 6; ++k) {
      std::vector<int> bits(static_cast<std::size_t>(width));
      for (int& b : bits) b = static_cast<int>(random() & 1);
      patterns.push_back(bits);
    }
    for (const std::vector<int>& bits : patterns) {
      SCOPED_TRACE(std::to_string(width) + " bits, " + oracle(bits));
      const std::string text = decimal_text(bits.data(), width, false);
      EXPECT_EQ(text, oracle(bits));
      std::vector<unsigned char> back;
      ASSERT_TRUE(decimal_to_bits(text, false, width, back));
      EXPECT_EQ(as_ints(back), bits);
      // Signed: the same bits, a negative number when the top one is set.
      const std::string signed_text = decimal_text(bits.data(), width, true);
      if (bits[0] == 0) {
        EXPECT_EQ(signed_text, text);
      } else {
        ASSERT_EQ(signed_text[0], '-');
        std::vector<int> magnitude(bits.size());
        // Two's complement by hand: invert, add one.
        int carry = 1;
        for (std::size_t i = bits.size(); i-- > 0;) {
          const int v = (1 - bits[i]) + carry;
          magnitude[i] = v & 1;
          carry = v >> 1;
        }
        // All ones but the top: -2^(w-1), whose magnitude keeps the top bit.
        EXPECT_EQ(signed_text.substr(1), oracle(magnitude));
      }
      ASSERT_TRUE(decimal_to_bits(signed_text[0] == '-' ? signed_text.substr(1) : signed_text,
                                  signed_text[0] == '-', width, back));
      EXPECT_EQ(as_ints(back), bits);
    }
  }
}

TEST(WideDecimal, AWidthHoldsFromMinusTwoToTheWidthLessOneToTwoToTheWidthLessOne) {
  for (int width : {1, 2, 8, 63, 64, 65, 128, 200}) {
    SCOPED_TRACE(width);
    const std::string top = power_of_two(width);       // 2^w: one past the largest
    const std::string half = power_of_two(width - 1);  // 2^(w-1): the most negative's magnitude
    const std::string largest = oracle(std::vector<int>(static_cast<std::size_t>(width), 1));
    std::vector<unsigned char> bits;
    EXPECT_TRUE(decimal_to_bits(largest, false, width, bits));
    EXPECT_EQ(bits, std::vector<unsigned char>(static_cast<std::size_t>(width), 1));
    EXPECT_FALSE(decimal_to_bits(top, false, width, bits));
    EXPECT_TRUE(decimal_to_bits(half, true, width, bits));
    std::vector<unsigned char> most_negative(static_cast<std::size_t>(width), 0);
    most_negative[0] = 1;
    EXPECT_EQ(bits, most_negative);
    EXPECT_FALSE(decimal_to_bits(plus_one(half), true, width, bits));
    EXPECT_TRUE(decimal_to_bits("1", true, width, bits));
    EXPECT_EQ(bits, std::vector<unsigned char>(static_cast<std::size_t>(width), 1));
  }
}

TEST(WideDecimal, LongWordsAreReadByTheirSignificantDigits) {
  std::vector<unsigned char> bits;
  // A megabyte of nines is refused for eight bits by its length.
  EXPECT_FALSE(decimal_to_bits(std::string(1 << 20, '9'), false, 8, bits));
  EXPECT_FALSE(decimal_to_bits(std::string(1 << 20, '9'), true, 8, bits));
  // Leading zeros are no width.
  const std::string five = std::string(1 << 20, '0') + "5";
  EXPECT_TRUE(decimal_to_bits(five, false, 3, bits));
  EXPECT_EQ(bits, (std::vector<unsigned char>{1, 0, 1}));
  EXPECT_TRUE(decimal_to_bits(std::string(1000, '0'), true, 2, bits));  // -0
  EXPECT_EQ(bits, (std::vector<unsigned char>{0, 0}));
  // A number of many digits that fits a wide bus: 10^5000 - 1 needs 16610
  // bits, and the last of them matters.
  const std::string nines(5000, '9');
  EXPECT_FALSE(decimal_to_bits(nines, false, 16609, bits));
  ASSERT_TRUE(decimal_to_bits(nines, false, 16610, bits));
  std::vector<int> ints = as_ints(bits);
  EXPECT_EQ(decimal_text(ints.data(), 16610, false), nines);
}

}  // namespace
