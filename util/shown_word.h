// A word a person gave (a value, a name, a pattern), as an error message
// quotes it. A word may be up to a megabyte long: a message names it by its
// beginning and its length, so that one bad word cannot flood a terminal or
// a log with itself.
#pragma once
#include <string>
#include <string_view>

// Longer words are cut to their beginning.
constexpr std::size_t shown_word_bytes = 64;

// The word itself when it holds at most shown_word_bytes bytes; otherwise
// its first bytes (never part of a UTF-8 character) followed by
// "...(N bytes)".
std::string shown_word(std::string_view word);
