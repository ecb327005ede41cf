// How a signal's value (0, 1, or 2 for unknown, as the state arrays hold
// it) is written: "x" for unknown wherever people read values, "2" where a
// script was written for the digits of the shared-block protocol.
#pragma once

enum class unknown_notation : char { x = 'x', two = '2' };

inline char value_character(int value, unknown_notation unknown = unknown_notation::x) {
  return value == 0 ? '0' : value == 1 ? '1' : static_cast<char>(unknown);
}
