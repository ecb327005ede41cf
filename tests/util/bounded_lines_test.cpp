// The shared line reader: lines as std::getline gives them, across the
// reader's chunk boundaries, and the bounds on a line and a word.
#include "util/bounded_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "util/input_limits.h"

namespace {

// Every line of text, then "<end>" or "LINE: failure".
std::vector<std::string> lines_of(const std::string& text, bool bound_words = true) {
  std::istringstream in(text);
  bounded_lines reader(in, bound_words);
  std::vector<std::string> seen;
  std::string line;
  // got is declared in the loop head so each call's result is tested once. end stops the loop and
  // line is kept. Anything else is recorded, with the reader's line number and failure text, as
  // the last entry.
  for (bounded_lines::result got; (got = reader.next(line)) != bounded_lines::end;) {
    if (got != bounded_lines::line) {
      seen.push_back(std::to_string(reader.number()) + ": " + reader.failure());
      return seen;
    }
    seen.push_back(line);
  }
  seen.push_back("<end>");
  return seen;
}

TEST(BoundedLines, GivesTheLinesGetlineGivesAcrossChunks) {
  // This size must match the reader's own chunk size. The lengths below then put a line end just
  // before, at and just after a boundary, and the last one lets a line span three chunks.
  const std::size_t chunk = std::size_t{64} << 10;  // the reader's own
  for (const std::size_t length : {chunk - 2, chunk - 1, chunk, chunk + 1, 3 * chunk}) {
    SCOPED_TRACE(length);
    const std::string a(length, 'a');
    // b is all spaces, so a long line of empty words is read as well as one long word.
    const std::string b(length, ' ');
    EXPECT_EQ(lines_of(a + "\n" + b + "\n\nz"), (std::vector<std::string>{a, b, "", "z", "<end>"}));
    EXPECT_EQ(lines_of(a), (std::vector<std::string>{a, "<end>"}));
  }
  EXPECT_EQ(lines_of(""), (std::vector<std::string>{"<end>"}));
  EXPECT_EQ(lines_of("\n"), (std::vector<std::string>{"", "<end>"}));
  // The carriage return stays in the line, as it does with std::getline.
  EXPECT_EQ(lines_of("x\r\n"), (std::vector<std::string>{"x\r", "<end>"}));
}

TEST(BoundedLines, StopsWhereALineOrAWordPassesItsBound) {
  // Each text is built from the limits themselves, so a case lands exactly on a bound or one byte
  // past it.
  const std::string word(input_max_word_bytes, 'w');
  const std::string line(input_max_line_bytes, ' ');
  struct bound_case {
    const char* what;
    std::string text;
    bool bound_words;
    std::vector<std::string> lines;
  };
  const std::vector<bound_case> cases = {
      {"a word at the bound", "1\n" + word + " x\n", true, {"1", word + " x", "<end>"}},
      {"a word past it", "1\n" + word + "w\n", true, {"1", "2: a word longer than 1048576 bytes"}},
      {"words split by tabs", word + "\t" + word + "\n", true, {word + "\t" + word, "<end>"}},
      {"words not bounded", word + "w\n", false, {word + "w", "<end>"}},
      {"a line at the bound", line + "\n", true, {line, "<end>"}},
      {"a line past it", "\n" + line + " ", true, {"", "2: a line longer than 16777216 bytes"}},
  };
  for (const bound_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines_of(c.text, c.bound_words), c.lines);
  }
}

}  // namespace
