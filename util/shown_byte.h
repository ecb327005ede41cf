// A byte a reader refused, as an error message shows it. The two programs
// that read vector lines have always written it their own way, and scripts
// read both forms, so both live here.
#pragma once
#include <string>

enum class byte_notation {
  // 'c' for a visible ASCII character, otherwise "byte N" (N decimal).
  quoted_or_number,
  // 'c' for printable ASCII (a blank included), '\\' for a backslash, and
  // '\xHH' for any other byte (control, or part of a multi-byte character).
  quoted_escape,
};

std::string shown_byte(char c, byte_notation notation);
