// One line of input vectors, as quillet-peer reads them from its input and
// quillet-run from --vectors: one value 0 or 1 per input, in input order;
// blanks, tabs and carriage returns are ignored, '#' starts a comment, a line
// without values requests nothing, and where there are no inputs a line
// holding "-" requests a reaction. The checks live here; each program words
// its own refusals from what they found.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

struct vector_line {
  enum kind { no_vector, vector, bad_byte, wrong_count };
  kind found = no_vector;
  // bad_byte: the first byte that is no value, and its index in the line.
  char byte = 0;
  std::size_t index = 0;
  // wrong_count: how many values the line holds.
  int values = 0;
};

// Checks one line (without its line end) for width inputs. A vector's values
// are appended to out; any other line leaves out as it was.
vector_line check_vector_line(std::string_view line, int width, std::vector<unsigned char>& out);
