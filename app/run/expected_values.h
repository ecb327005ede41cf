// The check of printed values against those a vector line expects: each
// reaction that differs is reported as "FILE:LINE: reaction N: NAME is V,
// expected W; ...", bit by bit, or column by column (a bus as one value)
// for a named vector file, whose expected values were written so; and the counts are kept for the closing
// summary. The batch run and the session's "run FILE" share it; each says where the reports go.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/shown_columns.h"

class vector_source;
class signal_table;

class expectation_check {
 public:
  // columns are the printed slots, in the order the expected values give
  // them; source names the vectors in reports. Both must outlive the check.
  expectation_check(const signal_table& table, const std::vector<int>& columns, std::string source,
                    std::ostream& reports);

  // The printed columns the bits make up, and the radix a bus is written
  // in, for the reports on named vector files; must outlive the check.
  void report_columns(const std::vector<shown_column>& columns, radix r) {
    shown_ = &columns;
    radix_ = r;
  }

  // Compares reaction r's values (picture: every slot) with those of the
  // line vectors has just read; returns false, after reporting the signals
  // that differ, when any does.
  bool compare(const vector_source& vectors, std::int64_t r, const int* picture);

  // "N reactions checked, M differed".
  std::string summary() const;
  std::int64_t checked() const { return checked_; }
  bool any_differed() const { return differed_ != 0; }

 private:
  const signal_table& table_;
  const std::vector<int>& columns_;
  std::string source_;
  std::ostream& reports_;
  const std::vector<shown_column>* shown_ = nullptr;
  radix radix_ = radix::hex;
  std::int64_t checked_ = 0;
  std::int64_t differed_ = 0;
};
