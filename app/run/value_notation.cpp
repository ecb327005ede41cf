#include "app/run/value_notation.h"

#include <algorithm>

#include "app/run/wide_decimal.h"
#include "util/shown_word.h"

namespace {

std::string quoted(std::string_view text) { return "'" + shown_word(text) + "'"; }

std::string too_wide(std::string_view text, int width) {
  return quoted(text) + " is too wide for " + std::to_string(width) + (width == 1 ? " bit" : " bits");
}

// Low bits first, as they are built. A bit beyond width must be 0, or x
// over a top bit that is x: the digit that holds the bus's top bits may
// run past them (0xx for six bits, as Verilog extends x). Anything else
// makes the value too wide.
std::string fit(std::vector<unsigned char>& low_first, int width, std::string_view text,
                std::vector<unsigned char>& bits) {
  const auto w = static_cast<std::size_t>(width);
  const bool top_unknown = w > 0 && w <= low_first.size() && low_first[w - 1] == 2;
  for (std::size_t i = w; i < low_first.size(); ++i)
    if (low_first[i] != 0 && !(low_first[i] == 2 && top_unknown)) return too_wide(text, width);
  // Widened as Verilog widens: with x when the leftmost digit is x.
  low_first.resize(w, !low_first.empty() && low_first.back() == 2 ? 2 : 0);
  bits.assign(low_first.rbegin(), low_first.rend());
  return "";
}

}  // namespace

std::string parse_value_notation(std::string_view text, int width, bool is_bus,
                                 std::vector<unsigned char>& bits) {
  if (!is_bus) {
    if (text == "0" || text == "1" || text == "2") {
      bits.assign(1, static_cast<unsigned char>(text[0] - '0'));
      return "";
    }
    if (text == "x" || text == "X") {
      bits.assign(1, 2);
      return "";
    }
    return quoted(text) + " is not a value 0, 1 or x";
  }
  const std::string notations = " is not a bus value (0x.., 0b.., a decimal number or x)";
  if (text == "x" || text == "X") {
    bits.assign(static_cast<std::size_t>(width), 2);
    return "";
  }
  std::vector<unsigned char> low_first;
  if (text.size() > 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X' || text[1] == 'b' || text[1] == 'B')) {
    const bool hex = text[1] == 'x' || text[1] == 'X';
    for (std::size_t i = text.size(); i-- > 2;) {
      const char c = text[i];
      if (c == '_') continue;
      int digit = -1;
      if (c == 'x' || c == 'X') {
        low_first.insert(low_first.end(), hex ? 4 : 1, 2);
        continue;
      }
      if (c >= '0' && c <= '9') digit = c - '0';
      if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0 || digit >= (hex ? 16 : 2)) return quoted(text) + notations;
      for (int b = 0; b < (hex ? 4 : 1); ++b)
        low_first.push_back(static_cast<unsigned char>((digit >> b) & 1));
    }
    // "0x_" holds no digit.
    if (low_first.empty()) return quoted(text) + notations;
    return fit(low_first, width, text, bits);
  }
  // A decimal number, negative ones in two's complement.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return quoted(text) + notations;
  if (!decimal_to_bits(digits, negative, width, bits)) return too_wide(text, width);
  return "";
}
