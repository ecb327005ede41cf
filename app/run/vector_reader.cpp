/*
 * Reads input vectors one line at a time through a bounded line reader, turning each line into
 * input values and, after a '|', expected values, and locating every refusal by source, line and,
 * for named files, column. vector_source::next drives the reading: it skips blank and comment
 * lines, hands an '@' line once to take_names, then passes each line either to take_named_line
 * (named files) or to parse_vector_line and take_expected. The first refusal is kept in error_,
 * and from then on next returns false. vector_input::open runs check_vector_lines over a regular
 * file and rewinds it, and random_inputs stands in for a file with generated bits.
 */
#include "app/run/vector_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

#include "app/run/value_notation.h"
#include "util/shown_byte.h"
#include "util/shown_word.h"
#include "util/vector_line.h"

// Turns the checker's result into a refusal. A bad byte's index is reported one-based, so a bad
// byte at index 3 reads "at column 4". Any other result, vector or not, gives "".
std::string parse_vector_line(std::string_view line, int width, std::vector<unsigned char>& out,
                              bool& is_vector) {
  const vector_line checked = check_vector_line(line, width, out);
  is_vector = checked.found == vector_line::vector;
  if (checked.found == vector_line::bad_byte) {
    return shown_byte(checked.byte, byte_notation::quoted_or_number) + " at column " +
           std::to_string(checked.index + 1) + " is not a value 0 or 1" +
           (width == 0 ? " (the circuit has no inputs: \"-\" requests a reaction)" : "");
  }
  if (checked.found == vector_line::wrong_count) {
    const int count = checked.values;
    return std::to_string(count) + (count == 1 ? " value" : " values") + " where the circuit has " +
           std::to_string(width) + (width == 1 ? " input" : " inputs");
  }
  return "";
}

vector_source::vector_source(std::istream& in, std::string source, int width, int expected_width,
                             const vector_names* names)
    : names_(names),
      reader_(in, false),
      source_(std::move(source)),
      width_(width),
      expected_width_(expected_width) {
  // Reserving both full widths here lets later assign and push_back calls up to those sizes run
  // without reallocating.
  values_.reserve(static_cast<std::size_t>(width));
  expected_.reserve(static_cast<std::size_t>(expected_width));
}

// Counts one value for each character 0, 1, 2, x or X, or '-', stopping at a comment. Values past
// expected_width_ are counted but not stored, so "0110" against 3 printed columns keeps three
// values and is refused as "4 expected values where 3 values are printed".
std::string vector_source::take_expected(std::string_view text) {
  expected_.clear();
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') continue;
    unsigned char value = 0;
    if (c == '0' || c == '1' || c == '2') {
      value = static_cast<unsigned char>(c - '0');
    } else if (c == 'x' || c == 'X') {
      // An x is stored as 2, the same as a written '2'.
      value = 2;
    } else if (c == '-') {
      value = any_value;
    } else {
      return shown_byte(c, byte_notation::quoted_or_number) +
             " after '|' is not an expected value 0, 1, x or -";
    }
    ++count;
    if (count <= expected_width_) expected_.push_back(value);
  }
  if (count != expected_width_)
    return std::to_string(count) + (count == 1 ? " expected value" : " expected values") + " where " +
           std::to_string(expected_width_) + (expected_width_ == 1 ? " value is" : " values are") +
           " printed";
  return "";
}

bool vector_source::refuse(const std::string& reason) {
  // The line number is that of the line the reader returned last.
  error_ = source_ + ":" + std::to_string(reader_.number()) + ": " + reason;
  return false;
}

// column is a zero-based offset into line_, and it is shown one-based.
bool vector_source::refuse_at(std::size_t column, const std::string& reason) {
  error_ =
      source_ + ":" + std::to_string(reader_.number()) + ":" + std::to_string(column + 1) + ": " + reason;
  return false;
}

namespace {

// The blank-separated words of a line, with where each starts.
struct word {
  std::string_view text;
  std::size_t at;
};

// Splits line[from, to) at spaces, tabs and carriage returns. Each word's at is its offset in the
// whole line, not from from, so it can be passed straight to refuse_at.
std::vector<word> words_of(std::string_view line, std::size_t from, std::size_t to) {
  std::vector<word> words;
  std::size_t i = from;
  while (i < to) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < to && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    words.push_back({line.substr(start, i - start), start});
  }
  return words;
}

std::string values_word(std::size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

}  // namespace

// Words run from just after the '@' up to any comment, and each is looked up through find_input. A
// bit claimed twice, for example by a bus and by one of its own inputs, is refused. Negative bits
// are left out of that check.
bool vector_source::take_names(std::string_view line, std::size_t at) {
  named_ = true;
  const std::size_t end = std::min(line.find('#'), line.size());
  const std::vector<word> words = words_of(line, at + 1, end);
  if (words.empty()) return refuse_at(at, "'@' names no input");
  // find_input must return bits below width_, because they index taken.
  std::vector<char> taken(static_cast<std::size_t>(width_), 0);
  for (const word& w : words) {
    named_column column;
    const std::string name(w.text);
    if (!names_->find_input(name, column))
      return refuse_at(w.at, "no input or bus of inputs is named " + shown_word(name));
    for (int bit : column.bits) {
      if (bit < 0) continue;
      if (taken[static_cast<std::size_t>(bit)] != 0)
        return refuse_at(w.at, shown_word(name) + " is named twice");
      taken[static_cast<std::size_t>(bit)] = 1;
    }
    columns_.push_back(std::move(column));
  }
  return true;
}

bool vector_source::take_named_line() {
  const std::size_t end = std::min(line_.find('#'), line_.size());
  const std::size_t bar = std::min(line_.find('|'), end);
  const std::vector<word> given = words_of(line_, 0, bar);
  // A line with no values and no '|' (blank or a comment) gives false with no error, and next
  // skips it.
  if (given.empty() && bar == end) return false;
  // When the counts differ, the error points at the first extra word, or at the bar or comment
  // when there are too few words.
  if (given.size() != columns_.size())
    return refuse_at(
        given.size() > columns_.size() ? given[columns_.size()].at : bar,
        values_word(given.size()) + " where the first line names " + std::to_string(columns_.size()));
  // Every input is reset to 0 on each line, so the inputs the '@' line does not name are 0 for
  // every reaction.
  values_.assign(static_cast<std::size_t>(width_), 0);
  std::vector<unsigned char> bits;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const named_column& column = columns_[c];
    const std::string reason =
        parse_value_notation(given[c].text, static_cast<int>(column.bits.size()), column.is_bus, bits);
    if (!reason.empty()) return refuse_at(given[c].at, reason);
    // column.bits is high first, matching the order of the parsed bits, and negative entries are
    // skipped.
    for (std::size_t b = 0; b < bits.size(); ++b)
      if (column.bits[b] >= 0) values_[static_cast<std::size_t>(column.bits[b])] = bits[b];
  }
  checks_ = bar != end;
  if (!checks_) return true;
  const std::vector<word> wanted = words_of(line_, bar + 1, end);
  const std::vector<named_column>& printed = names_->printed;
  if (wanted.size() != printed.size())
    return refuse_at(wanted.size() > printed.size() ? wanted[printed.size()].at : end,
                     values_word(wanted.size()) + " after '|' where " + std::to_string(printed.size()) +
                         (printed.size() == 1 ? " column is" : " columns are") + " printed");
  expected_.clear();
  for (std::size_t c = 0; c < printed.size(); ++c) {
    const named_column& column = printed[c];
    // A '-' stands for the whole column and becomes any_value for each of its bits.
    if (wanted[c].text == "-") {
      bits.assign(column.bits.size(), any_value);
    } else {
      const std::string reason =
          parse_value_notation(wanted[c].text, static_cast<int>(column.bits.size()), column.is_bus, bits);
      if (!reason.empty()) return refuse_at(wanted[c].at, reason);
    }
    // Printed bits marked -1, which the circuit lacks, are dropped, so expected_ holds one entry
    // per bit that is present.
    for (std::size_t b = 0; b < bits.size(); ++b)
      if (column.bits[b] >= 0) expected_.push_back(bits[b]);
  }
  return true;
}

// Loops until it returns a vector line, reaches the end, or refuses. Once error_ is set, every
// later call returns false at once.
bool vector_source::next() {
  if (!error_.empty()) return false;
  // Reset first so that a false return does not leave the previous line's flag set.
  checks_ = false;
  try {
    while (true) {
      const bounded_lines::result got = reader_.next(line_);
      if (got == bounded_lines::end) return false;
      if (got != bounded_lines::line) {
        error_ = located_line_failure(source_, reader_);
        return false;
      }
      // The '@' line is the first that holds anything but blanks and a
      // comment: a file may open with a comment on what it tests.
      const std::size_t first = line_.find_first_not_of(" \t\r");
      // '@' is recognised only when names_ is given. Without names_, the line goes to
      // parse_vector_line like any other.
      if (names_ != nullptr && first != std::string::npos && line_[first] == '@') {
        if (named_ || content_seen_)
          return refuse_at(first, "'@' names the columns once, before the first vector");
        content_seen_ = true;
        if (!take_names(line_, first)) return false;
        continue;
      }
      // The first line holding more than blanks and a comment sets content_seen_, and an '@' after
      // that line is refused.
      content_seen_ = content_seen_ || (first != std::string::npos && line_[first] != '#');
      if (named_) {
        checks_ = false;
        const bool taken = take_named_line();
        // take_named_line returns false both when it skips a line and when it refuses one, so
        // error_ tells the two apart.
        if (!error_.empty()) return false;
        if (!taken) continue;
        ++count_;
        any_expected_ = any_expected_ || checks_;
        return true;
      }
      // The expected values start at a '|' that no comment hides.
      const std::size_t bar = line_.find_first_of("|#");
      const bool expects = bar != std::string::npos && line_[bar] == '|';
      const std::string_view given = std::string_view(line_).substr(0, expects ? bar : line_.size());
      values_.clear();
      bool is_vector = false;
      std::string reason = parse_vector_line(given, width_, values_, is_vector);
      if (reason.empty() && expects && !is_vector) reason = "expected values after '|' without a vector";
      if (reason.empty() && expects) reason = take_expected(std::string_view(line_).substr(bar + 1));
      if (!reason.empty()) return refuse(reason);
      // Lines that request no reaction are skipped and not counted.
      if (!is_vector) continue;
      ++count_;
      checks_ = expects;
      any_expected_ = any_expected_ || expects;
      return true;
    }
  } catch (const std::bad_alloc&) {
    // Assigning a new empty string releases the line's buffer, which clear() need not do, before
    // the message is built.
    line_ = std::string();
    error_ = "out of memory while reading " + source_;
    return false;
  }
}

// Runs a full vector_source to its end. On a refusal, count holds the reactions read before the
// refused line.
std::string check_vector_lines(std::istream& in, const std::string& source, int width, int expected_width,
                               std::int64_t& count, const vector_names* names) {
  vector_source vectors(in, source, width, expected_width, names);
  while (vectors.next()) {
  }
  count = vectors.count();
  return vectors.error();
}

// in points at either std::cin or the member file, so the vector_input must outlive every reader
// of in.
std::string vector_input::open(const std::string& path, int width, int expected_width,
                               const vector_names* names) {
  struct stat about {};
  if (path.empty()) {
    in = &std::cin;
    name = "standard input";
    // A regular file redirected to standard input is detected through descriptor 0 and checked
    // like a named one.
    regular = fstat(STDIN_FILENO, &about) == 0 && S_ISREG(about.st_mode);
  } else {
    file.open(path);
    if (!file) return "cannot read vector file " + path + ": " + std::strerror(errno);
    in = &file;
    name = path;
    regular = stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode);
  }
  // Streams that are not regular are not pre-checked, and count stays 0.
  if (!regular) return "";
  // Standard input need not start at the file's beginning.
  const std::streampos start = in->tellg();
  // A stream that cannot report its position cannot be rewound either, so it is read once like a
  // pipe.
  if (start == std::streampos(-1)) {
    regular = false;
    return "";
  }
  std::string refused = check_vector_lines(*in, name, width, expected_width, count, names);
  if (!refused.empty()) return refused;
  // The check read to the end and left eof and fail set, and seekg does nothing on a failed
  // stream, so the flags are cleared first.
  in->clear();
  // Seeks back to where reading began rather than to 0, so standard input that started mid-file
  // resumes at that point.
  in->seekg(start);
  if (!*in) return "cannot read vector file " + name + " again: " + std::strerror(errno);
  return "";
}

// Each call adds a fixed increment to state_ and scrambles the sum with two xor-shift-multiply
// rounds and a final xor-shift. The result depends only on the seed and the number of calls.
std::uint64_t random_inputs::next_word() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Each 64-bit word supplies 64 values, lowest bit first. A width of 70 uses two words: values 64
// to 69 come from the low six bits of the second word. A width of 0 or less writes nothing.
void random_inputs::next(unsigned char* values, int width) {
  std::uint64_t word = 0;
  for (int i = 0; i < width; ++i) {
    if (i % 64 == 0) word = next_word();
    values[i] = static_cast<unsigned char>(word & 1U);
    word >>= 1;
  }
}
