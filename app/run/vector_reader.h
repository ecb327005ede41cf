// Input vectors of quillet-run, one line per reaction in quillet-peer's
// line format (util/vector_line.h), with quillet-run's wording of a refused
// line. A line may add, after a '|', the values it expects the reaction to
// print: one character per printed column, 0, 1, x (or 2) for unknown, or
// '-' for any value; blanks between them are ignored.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// Every line of a vector source, checked: values()[r * width + i] is input
// i of reaction r.
class input_vectors {
 public:
  // An expected value that accepts anything ('-').
  static constexpr unsigned char any_value = 3;

  int width() const { return width_; }
  std::int64_t count() const { return count_; }
  const unsigned char* reaction(std::int64_t r) const {
    return values_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width_);
  }

  // Whether reaction r carries expected values, and then its line and the
  // values (expected_width of them: 0, 1, 2 or any_value).
  bool checks(std::int64_t r) const {
    return !lines_.empty() && lines_[static_cast<std::size_t>(r)] != 0;
  }
  std::int64_t line(std::int64_t r) const { return lines_[static_cast<std::size_t>(r)]; }
  const unsigned char* expected(std::int64_t r) const {
    return expected_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(expected_width_);
  }
  bool has_expectations() const { return !lines_.empty(); }

  // Reads the whole stream; expected_width is the number of printed
  // columns. Returns an empty string on success, otherwise
  // "SOURCE:LINE: reason" for the first bad line, a line that memory cannot
  // hold included, or "SOURCE: read error after line N: reason" (nothing is
  // kept then).
  std::string read(std::istream& in, const std::string& source_name, int width, int expected_width = 0);

 private:
  // Checks the part after '|' and keeps it for the reaction just read.
  std::string take_expected(std::string_view text, std::int64_t line);

  int width_ = 0;
  int expected_width_ = 0;
  std::int64_t count_ = 0;
  std::vector<unsigned char> values_;
  // Kept from the first line with expected values on: the line of every
  // reaction (0 for one that expects nothing) and its expected values.
  std::vector<std::int64_t> lines_;
  std::vector<unsigned char> expected_;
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
