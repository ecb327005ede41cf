// The names a warning gives: the first ten, then how many more, so that a
// warning about thousands of signals stays one readable line.
#pragma once

#include <string>
#include <vector>

// "a, b, c" or "a, b, ..., j and 5 more".
inline std::string few_names(const std::vector<std::string>& names) {
  const std::size_t shown = 10;
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i) out += (i > 0 ? ", " : "") + names[i];
  if (names.size() > shown) out += " and " + std::to_string(names.size() - shown) + " more";
  return out;
}
