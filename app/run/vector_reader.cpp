#include "app/run/vector_reader.h"

#include <ios>
#include <new>
#include <system_error>

#include "util/vector_line.h"

std::string parse_vector_line(std::string_view line, int width, std::vector<unsigned char>& out,
                              bool& is_vector) {
  const vector_line checked = check_vector_line(line, width, out);
  is_vector = checked.found == vector_line::vector;
  if (checked.found == vector_line::bad_byte) {
    const char c = checked.byte;
    std::string shown = (c >= 0x21 && c <= 0x7e) ? std::string("'") + c + "'"
                                                 : "byte " + std::to_string(static_cast<unsigned char>(c));
    return shown + " at column " + std::to_string(checked.index + 1) + " is not a value 0 or 1" +
           (width == 0 ? " (the circuit has no inputs: \"-\" requests a reaction)" : "");
  }
  if (checked.found == vector_line::wrong_count) {
    const int count = checked.values;
    return std::to_string(count) + (count == 1 ? " value" : " values") + " where the circuit has " +
           std::to_string(width) + (width == 1 ? " input" : " inputs");
  }
  return "";
}

std::string input_vectors::take_expected(std::string_view text, std::int64_t line) {
  const auto ew = static_cast<std::size_t>(expected_width_);
  if (lines_.empty()) {
    // Reactions before the first expectation expect nothing.
    lines_.assign(static_cast<std::size_t>(count_), 0);
    expected_.assign(static_cast<std::size_t>(count_) * ew, any_value);
  }
  const std::size_t start = expected_.size();
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') continue;
    unsigned char value = 0;
    if (c == '0' || c == '1' || c == '2') {
      value = static_cast<unsigned char>(c - '0');
    } else if (c == 'x' || c == 'X') {
      value = 2;
    } else if (c == '-') {
      value = any_value;
    } else {
      expected_.resize(start);
      const std::string shown = (c >= 0x21 && c <= 0x7e) ? std::string("'") + c + "'"
                                                         : "byte " + std::to_string(static_cast<unsigned char>(c));
      return shown + " after '|' is not an expected value 0, 1, x or -";
    }
    ++count;
    if (count <= expected_width_) expected_.push_back(value);
  }
  if (count != expected_width_) {
    expected_.resize(start);
    return std::to_string(count) + (count == 1 ? " expected value" : " expected values") + " where " +
           std::to_string(expected_width_) + (expected_width_ == 1 ? " value is" : " values are") + " printed";
  }
  lines_.push_back(line);
  return "";
}

std::string input_vectors::read(std::istream& in, const std::string& source_name, int width,
                                int expected_width) {
  width_ = width;
  expected_width_ = expected_width;
  count_ = 0;
  values_.clear();
  lines_.clear();
  expected_.clear();
  std::string line;
  std::int64_t number = 0;
  auto refuse = [&](const std::string& reason) {
    values_.clear();
    values_.shrink_to_fit();
    lines_.clear();
    expected_.clear();
    count_ = 0;
    return source_name + ":" + std::to_string(number) + ": " + reason;
  };
  // The stream rethrows what stopped it, so that running out of memory on
  // a long line and a failing read are told apart from a line that ends.
  const auto mask = in.exceptions();
  in.exceptions(std::ios::badbit);
  try {
    while (std::getline(in, line)) {
      ++number;
      bool is_vector = false;
      // The expected values start at a '|' that no comment hides.
      const std::size_t bar = line.find_first_of("|#");
      const bool expects = bar != std::string::npos && line[bar] == '|';
      const std::string_view given = std::string_view(line).substr(0, expects ? bar : line.size());
      std::string reason = parse_vector_line(given, width, values_, is_vector);
      if (reason.empty() && expects && !is_vector) reason = "expected values after '|' without a vector";
      if (reason.empty() && expects) reason = take_expected(std::string_view(line).substr(bar + 1), number);
      if (!reason.empty()) {
        in.exceptions(mask);
        return refuse(reason);
      }
      if (is_vector) {
        ++count_;
        if (!expects && !lines_.empty()) {
          lines_.push_back(0);
          expected_.insert(expected_.end(), static_cast<std::size_t>(expected_width_), any_value);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    ++number;
    const std::size_t reached = line.size();
    line = std::string();
    in.clear();
    in.exceptions(mask);
    return refuse("out of memory reading this line (" + std::to_string(reached) + " bytes read)");
  } catch (const std::ios_base::failure& e) {
    in.clear();
    in.exceptions(mask);
    const std::string cause =
        e.code().category() == std::generic_category() || e.code().category() == std::system_category()
            ? e.code().message()
            : std::string("read error");
    return source_name + ": read error after line " + std::to_string(number) + ": " + cause;
  }
  in.exceptions(mask);
  return "";
}

std::uint64_t random_inputs::next_word() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void random_inputs::next(unsigned char* values, int width) {
  std::uint64_t word = 0;
  for (int i = 0; i < width; ++i) {
    if (i % 64 == 0) word = next_word();
    values[i] = static_cast<unsigned char>(word & 1U);
    word >>= 1;
  }
}
