/*
 * Checks each reaction against the values its vector line expects, reporting differences and
 * keeping the counts for summary. With report_columns set and a named vector file, compare walks
 * the shown columns, matching expected bits to the columns' present slots in order. Otherwise it
 * compares columns_ slot by slot with the expected array.
 */
#include "app/run/expected_values.h"

#include "app/run/signal_table.h"
#include "app/run/vector_reader.h"
#include "util/value_text.h"

expectation_check::expectation_check(const signal_table& table, const std::vector<int>& columns,
                                     std::string source, std::ostream& reports)
    : table_(table), columns_(columns), source_(std::move(source)), reports_(reports) {}

bool expectation_check::compare(const vector_source& vectors, std::int64_t r, const int* picture) {
  // A line without expectations is neither counted nor reported.
  if (!vectors.checks()) return true;
  ++checked_;
  const unsigned char* expected = vectors.expected();
  std::string report;
  if (shown_ != nullptr && vectors.named()) {
    // Bit c of the expected values is the c-th present bit of the columns.
    std::size_t c = 0;
    std::vector<int> got, want;
    for (const shown_column& column : *shown_) {
      got.clear();
      want.clear();
      bool differs = false;
      for (int slot : column.slots) {
        // A bit with no slot has no expected value, so c does not advance. Its own value stands
        // for both got and want, so it never differs.
        if (slot < 0) {
          got.push_back(bus_bit_value(slot, picture));
          want.push_back(got.back());
          continue;
        }
        const int w = expected[c++];
        got.push_back(picture[slot]);
        // A bit that accepts any value shows its actual value, so a bus's expected word differs
        // only in the bits that were really given.
        want.push_back(w == vector_source::any_value ? picture[slot] : w);
        differs = differs || (w != vector_source::any_value && w != picture[slot]);
      }
      if (!differs) continue;
      const int width = static_cast<int>(got.size());
      // ": " comes before the first difference and "; " before each later one.
      report += report.empty() ? ": " : "; ";
      report +=
          column.heading + " is " +
          (column.is_bus ? bus_value(got.data(), width, radix_) : std::string(1, value_character(got[0]))) +
          ", expected " +
          (column.is_bus ? bus_value(want.data(), width, radix_) : std::string(1, value_character(want[0])));
    }
  } else {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const int want = expected[c];
      const int got = picture[columns_[c]];
      if (want == vector_source::any_value || want == got) continue;
      report += report.empty() ? ": " : "; ";
      report +=
          table_.name(columns_[c]) + " is " + value_character(got) + ", expected " + value_character(want);
    }
  }
  if (report.empty()) return true;
  ++differed_;
  // r counts from 0 and reports from 1: r = 0 is written "reaction 1".
  reports_ << source_ << ':' << vectors.line() << ": reaction " << r + 1 << report << std::endl;
  return false;
}

std::string expectation_check::summary() const {
  // For example, "1 reaction checked, 0 differed".
  return std::to_string(checked_) + (checked_ == 1 ? " reaction" : " reactions") + " checked, " +
         std::to_string(differed_) + " differed";
}
