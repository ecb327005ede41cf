// The lines of a text stream, read one at a time with the bounds of
// input_limits.h: a line longer than input_max_line_bytes, or (when words
// are bounded) a run of non-blank bytes longer than input_max_word_bytes,
// ends the reading where it passes the bound, so that a stream that never
// ends (/dev/zero, a pipe) costs at most one bound of memory. A line is
// read in time linear in its length and returned as soon as its line end
// arrives, so a program answering a pipe line by line never waits for more.
// Every reader of lines (vectors, session commands, the importer, the peer)
// reads through this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class bounded_lines {
 public:
  enum result { line, end, too_long, read_error };

  // Reads in; words are bounded only when bound_words is true (a vector
  // line's values are no words: a circuit may have more inputs than a word
  // holds bytes).
  explicit bounded_lines(std::istream& in, bool bound_words = true);

  // The next line, without its line end, in text. A std::bad_alloc from
  // growing text goes to the caller.
  result next(std::string& text);

  // The number of the line last returned or refused, from 1.
  std::int64_t number() const { return number_; }
  // After too_long: "a line longer than N bytes" or "a word longer than N
  // bytes"; after read_error: the system's reason.
  const std::string& failure() const { return failure_; }
  bool read_failed() const { return read_failed_; }

 private:
  bool refuse(const char* what, std::size_t limit);

  std::istream& in_;
  bool bound_words_;
  std::int64_t number_ = 0;
  std::vector<char> chunk_;
  std::string failure_;
  bool read_failed_ = false;
};

// "SOURCE:LINE: why" for a line refused by reader, or "SOURCE: read error
// after line N: why", with the source named as the program names it: the
// one wording of every reader.
std::string located_line_failure(const std::string& source, const bounded_lines& reader);
