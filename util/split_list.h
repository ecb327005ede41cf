// A list typed as one argument, its items separated by one character
// ("a,b,c"). An empty text is an empty list.
#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class empty_items {
  kept,     // "a,,b" is a, "", b: the caller refuses the empty item
  dropped,  // "a,,b" is a, b
};

std::vector<std::string> split_list(std::string_view text, char separator, empty_items empty);
