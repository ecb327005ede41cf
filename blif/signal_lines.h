// Where a circuit's signals are written, for messages that point into the
// file: for each variable index, the line of the .names block that defines
// it, or, for a variable that no block defines, the first line that uses
// it (a .names block reading it, a .latch line loading it, its .outputs
// line). One int per variable, the sign telling which of the two it is:
// circuits have millions of signals.
#pragma once

#include <cstddef>
#include <vector>

class blif_signal_lines {
 public:
  blif_signal_lines() = default;
  explicit blif_signal_lines(long variables)
      : lines_(static_cast<std::size_t>(variables > 0 ? variables : 0), 0) {}

  // The line of the .names block defining the variable; 0 when none does.
  int defining_line(long index) const {
    const int v = at(index);
    return v > 0 ? v : 0;
  }
  // For a variable that no block defines, the first line using it; 0
  // otherwise.
  int first_use_line(long index) const {
    const int v = at(index);
    return v < 0 ? -v : 0;
  }

  // The first definition counts; a definition replaces the uses.
  void defined(long index, int line) {
    int* v = slot(index);
    if (v != nullptr && *v <= 0) *v = line;
  }
  void used(long index, int line) {
    int* v = slot(index);
    if (v != nullptr && *v == 0) *v = -line;
  }

 private:
  int at(long index) const {
    return index >= 0 && static_cast<std::size_t>(index) < lines_.size()
               ? lines_[static_cast<std::size_t>(index)]
               : 0;
  }
  int* slot(long index) {
    return index >= 0 && static_cast<std::size_t>(index) < lines_.size()
               ? &lines_[static_cast<std::size_t>(index)]
               : nullptr;
  }
  std::vector<int> lines_;
};
