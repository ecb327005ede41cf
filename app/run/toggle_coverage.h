// Toggle coverage of a run: for every signal, whether it was seen 0, seen
// 1, rose (0 in one reaction, 1 in the next) and fell. Written as a plain
// text table, one signal a line ("NAME 0 1 rise fall" with yes/no, buses
// first as words, counting their bits, then bit by bit), closed by the
// share of register and output bits that rose and fell.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/run/buses.h"

class signal_table;

class toggle_coverage {
 public:
  toggle_coverage(const signal_table& table, const std::vector<bus>& buses);

  // The values after one reaction, every slot.
  void record(const int* values);
  // The table; the closing line is returned as well, for standard error.
  std::string write(std::ostream& out) const;

 private:
  enum : unsigned char { seen0 = 1, seen1 = 2, rose = 4, fell = 8 };
  const signal_table& table_;
  const std::vector<bus>& buses_;
  std::vector<unsigned char> seen_;  // per slot
  std::vector<int> last_;
  bool first_ = true;
};
