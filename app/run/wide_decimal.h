// Decimal numbers of any width, to and from the bits of a bus: a bus may be
// wider than any integer type (tens of thousands of bits, a word of a
// megabyte of digits). GMP's conversions do the work, in little more than
// linear time, so that neither a wide bus printed at every reaction nor a
// long decimal word costs time that grows with the square of its length.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Reads digits (one or more of '0' to '9', nothing else) as a number of
// width bits into bits, high bit first, each 0 or 1; negative makes it the
// number's negation in two's complement. False when it does not fit: from
// -2^(width-1) to 2^width-1 fit. A number too wide is told by its count of
// digits, before any conversion, when that count alone says so.
bool decimal_to_bits(std::string_view digits, bool negative, int width, std::vector<unsigned char>& bits);

// The number that values (width bits, high first, each 0 or 1) hold, in
// decimal: unsigned, or as two's complement when is_signed ("-1" for all
// ones).
std::string decimal_text(const int* values, int width, bool is_signed);
