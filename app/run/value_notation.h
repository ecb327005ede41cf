// The notations a person writes a value in, in named vector files and in
// --set and --hold: 0, 1 or x (2 too, the older form) for a single signal;
// for a bus 0xHEX, 0bBIN, a decimal number (a negative one in two's
// complement), or x for every bit unknown.
// One parser, so that a file and the command line cannot disagree.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Reads text as a value of width bits (a bus when is_bus) into bits, high
// bit first (0, 1, 2 for unknown). Hex and binary digits may be x, that
// digit's bits unknown; a value narrower than the bus is widened with 0,
// or with x when its leftmost bit is x (0xx is every bit unknown). A
// decimal number fits from -2^(width-1) to 2^width-1. Returns "" or why
// the text is refused, quoting at most the beginning of a long text.
std::string parse_value_notation(std::string_view text, int width, bool is_bus,
                                 std::vector<unsigned char>& bits);
