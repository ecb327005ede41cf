/*
 * Renders a refused byte in either of the two notations.
 */
#include "util/shown_byte.h"

#include <cstdio>

std::string shown_byte(char c, byte_notation notation) {
  const auto byte = static_cast<unsigned char>(c);
  if (notation == byte_notation::quoted_or_number) {
    // A blank (0x20) falls outside this range, so it shows as "byte 32".
    if (byte >= 0x21 && byte <= 0x7e) return std::string("'") + c + "'";
    return "byte " + std::to_string(byte);
  }
  if (byte == '\\') return "'\\\\'";
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  char text[7];
  // Byte 0xc3 becomes '\xc3': six characters plus the terminator fill the buffer of seven.
  std::snprintf(text, sizeof text, "'\\x%02x'", byte);
  return text;
}
