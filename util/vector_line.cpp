/*
 * Scans one line byte by byte, appending its 0/1 values to out, and on a refusal shrinks out back
 * to its size at entry, so many lines can be checked into one shared vector.
 */
#include "util/vector_line.h"

vector_line check_vector_line(std::string_view line, int width, std::vector<unsigned char>& out) {
  const std::size_t start = out.size();
  vector_line result;
  int count = 0;
  bool dash = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') continue;
    // Only a first dash, and only when width is 0, is allowed; a second dash falls through to
    // bad_byte.
    if (c == '-' && width == 0 && !dash) {
      dash = true;
      continue;
    }
    if (c != '0' && c != '1') {
      out.resize(start);
      result.found = vector_line::bad_byte;
      result.byte = c;
      result.index = i;
      return result;
    }
    // Values past the width are counted for the refusal, not kept: a long
    // line costs no memory.
    ++count;
    if (count <= width) out.push_back(static_cast<unsigned char>(c - '0'));
  }
  if (count == 0 && !dash) return result;
  // For example, width 3 and "0101" count 4 values, keep 3, then drop them again and report 4.
  if (count != width) {
    out.resize(start);
    result.found = vector_line::wrong_count;
    result.values = count;
    return result;
  }
  result.found = vector_line::vector;
  return result;
}
