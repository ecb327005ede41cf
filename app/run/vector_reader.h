// Input vectors of quillet-run, one line per reaction in quillet-peer's
// line format (util/vector_line.h), with quillet-run's wording of a refused
// line. A line may add, after a '|', the values it expects the reaction to
// print: one character per printed column, 0, 1, x (or 2) for unknown, or
// '-' for any value; blanks between them are ignored.
//
// A source whose first line is "@ NAME NAME ..." names its columns instead
// (blank and comment lines may come before it):
// inputs or buses of inputs, in any order, each following line giving one
// value per column in the notations of app/run/value_notation.h, separated
// by blanks, and after a '|' one value (or '-') per printed column. Inputs
// it does not name are 0. Its refusals give the column as well.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "util/bounded_lines.h"

// One column of a named vector file: the bits it stands for, high first
// (inputs: input indices; printed columns: -1 for a bit the circuit
// lacks, anything else for a bit present).
struct named_column {
  std::vector<int> bits;
  bool is_bus = false;
};

// What a named vector file may refer to: its input columns by name, and the
// printed columns its expected values follow.
struct vector_names {
  // Fills column for an input or a bus of inputs; false when there is none.
  std::function<bool(const std::string& name, named_column& column)> find_input;
  std::vector<named_column> printed;
};

// The vector lines of a source, read one reaction at a time: memory stays
// that of one line whatever the length of the source, and each reaction can
// be answered as soon as its line has arrived. Lines are bounded as every
// reader's are (util/bounded_lines.h).
class vector_source {
 public:
  // An expected value that accepts anything ('-').
  static constexpr unsigned char any_value = 3;

  // width inputs; expected_width is the number of printed columns; source
  // names the vectors in messages. in must outlive the source.
  // names, when given, lets the source be a named vector file; it must
  // outlive the source.
  vector_source(std::istream& in, std::string source, int width, int expected_width = 0,
                const vector_names* names = nullptr);

  // Reads on to the next vector line; false at the end of the input or at
  // a line that is refused, when error() says why: "SOURCE:LINE: reason",
  // "SOURCE: read error after line N: reason", or "out of memory while
  // reading SOURCE".
  bool next();
  const std::string& error() const { return error_; }

  int width() const { return width_; }
  // The inputs of the reaction just read.
  const unsigned char* values() const { return values_.data(); }
  // Reactions read so far.
  std::int64_t count() const { return count_; }
  // Whether the reaction just read carries expected values, and then its
  // line and the values (expected_width of them: 0, 1, 2 or any_value).
  bool checks() const { return checks_; }
  std::int64_t line() const { return reader_.number(); }
  const unsigned char* expected() const { return expected_.data(); }
  // Whether some line read so far carried expected values.
  bool has_expectations() const { return any_expected_; }
  // Whether the source names its columns: its expected values were given
  // one per printed column.
  bool named() const { return named_; }
  // The input columns a named source's first line names, in its order.
  const std::vector<named_column>& columns() const { return columns_; }

 private:
  // Checks the part after '|' and keeps it for the reaction just read.
  std::string take_expected(std::string_view text);
  bool refuse(const std::string& reason);
  // A named file: its first line, and each line after it.
  bool take_names(std::string_view line, std::size_t at);
  bool take_named_line();
  bool refuse_at(std::size_t column, const std::string& reason);

  const vector_names* names_;
  bool named_ = false;
  bool content_seen_ = false;  // a line holding more than blanks and a comment
  std::vector<named_column> columns_;

  bounded_lines reader_;
  std::string source_;
  int width_;
  int expected_width_;
  std::string line_;
  std::vector<unsigned char> values_;
  std::vector<unsigned char> expected_;
  std::int64_t count_ = 0;
  bool checks_ = false;
  bool any_expected_ = false;
  std::string error_;
};

// Reads every line of in as a vector_source does, keeping none of them:
// "" and the number of reactions in count, or the first refusal.
std::string check_vector_lines(std::istream& in, const std::string& source, int width, int expected_width,
                               std::int64_t& count, const vector_names* names = nullptr);

// Where a run's vectors come from. A regular file is read twice: every
// line is checked before the first reaction, so that a bad line costs no
// output, and the count is known. Anything else (a pipe, a terminal, a
// device) is read line by line as it comes, a bad line refused when it is
// reached: a program that writes vectors and waits for the answers gets
// each at once, and a stream that never ends costs no more than one line.
struct vector_input {
  std::ifstream file;
  std::istream* in = nullptr;
  std::string name;
  bool regular = false;
  std::int64_t count = 0;  // known for a regular file only

  // Opens the file named path ("" for standard input, named "standard
  // input" in messages) and checks it when it is regular: "" or why it
  // cannot be used.
  std::string open(const std::string& path, int width, int expected_width,
                   const vector_names* names = nullptr);
};

// Checks one line (without its line end) and appends its values to out;
// is_vector tells whether the line requests a reaction at all. Returns an
// empty string or the reason the line is refused, as quillet-run words it.
std::string parse_vector_line(std::string_view line, int width, std::vector<unsigned char>& out,
                              bool& is_vector);

// Pseudo-random input bits for --random: a fixed generator (splitmix64), so
// a seed gives the same vectors on every machine and with every library.
class random_inputs {
 public:
  explicit random_inputs(std::uint64_t seed) : state_(seed) {}
  // Fills width values of 0 or 1.
  void next(unsigned char* values, int width);

 private:
  std::uint64_t next_word();
  std::uint64_t state_;
};
