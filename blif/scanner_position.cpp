/*
 * Tracks the scanner's place in two file-level values: each match moves match_start to the
 * previous position, then advances position over the matched bytes, counting line feeds with
 * memchr.
 */
#include "blif/scanner_position.h"

#include <cstring>

namespace {

// One scanner reads at a time (the reader's passes run one after the other).
source_location match_start{1, 1};
source_location position{1, 1};

}  // namespace

void blif_scanner_position_reset() { match_start = position = source_location{1, 1}; }

void blif_scanner_position_advance(const char* text, int length) {
  match_start = position;
  const char* end = text + length;
  const char* line_start = nullptr;
  for (const char* p = text;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
       ++p) {
    ++position.line;
    line_start = p + 1;
  }
  // The column restarts after the last line feed: at column 5, "ab\ncd" gives 1 + 2 = 3, while
  // "ab" with no line feed gives 5 + 2 = 7.
  if (line_start == nullptr)
    position.column += length;
  else
    position.column = 1 + static_cast<int>(end - line_start);
}

source_location blif_scanner_match_start() { return match_start; }

source_location blif_scanner_position() { return position; }
