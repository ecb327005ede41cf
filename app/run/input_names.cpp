/*
 * Resolves the names a run is given to input columns, as bit positions counted from the first
 * input slot. It then turns each --set and --hold into fixed values that apply writes into one
 * reaction's input vector. find_input_column tries, in order, a single input, then a bus of inputs
 * by its base or its name, then one bit of a bus by index.
 */
#include "app/run/input_names.h"

#include <algorithm>

#include "app/run/signal_table.h"
#include "app/run/value_notation.h"
#include "util/shown_word.h"

bool find_input_column(const signal_table& table, const std::vector<bus>& buses, const std::string& given,
                       named_column& column) {
  int only = -1;
  const std::string name = without_class(given, only);
  const int input = static_cast<int>(signal_class::input);
  // A class is accepted only when it is the input class.
  if (only >= 0 && only != input) return false;
  const slot_span inputs = table.layout().inputs();
  const int slot = table.find(name);
  if (slot >= 0 && table.class_of(slot) == signal_class::input) {
    column.bits.assign(1, slot - inputs.first);
    column.is_bus = false;
    return true;
  }
  // A negative slot (a missing bit) stays -1 instead of being shifted.
  const auto bit_of = [&inputs](int s) { return s >= 0 ? s - inputs.first : -1; };
  for (const bus& b : buses) {
    if (b.group != input || (b.base != name && b.name() != name)) continue;
    column.bits.clear();
    for (int s : b.slots) column.bits.push_back(bit_of(s));
    column.is_bus = !b.single;
    return true;
  }
  // A bit of a bus of inputs by its index: "a[3]".
  const std::size_t open = name.rfind('[');
  // The name must be a nonempty base followed by '[', one to nine digits, then ']'. For "a[3]",
  // open is 1 and the size is 4: 3 < 4 and 12 ≥ 4, so it passes. The nine-digit limit keeps
  // std::stol in range.
  if (open == std::string::npos || open == 0 || name.back() != ']' || open + 2 >= name.size() ||
      open + 11 < name.size() || name.find_first_not_of("0123456789", open + 1) != name.size() - 1)
    return false;
  const std::string base = name.substr(0, open);
  const long index = std::stol(name.substr(open + 1, name.size() - open - 2));
  for (const bus& b : buses) {
    int s = missing_bit;
    // A bus lacking that index, or whose bit there is missing, is skipped.
    if (b.group != input || b.base != base || !b.bit_at(index, s) || s < 0) continue;
    column.bits.assign(1, bit_of(s));
    column.is_bus = false;
    return true;
  }
  return false;
}

std::vector<named_column> printed_named_columns(const std::vector<shown_column>& columns) {
  std::vector<named_column> named;
  // A constant bit, like a missing one, is given no expected value.
  for (const shown_column& c : columns) {
    named.push_back({c.slots, c.is_bus});
    // Every negative slot becomes -1, which apply skips.
    for (int& slot : named.back().bits) slot = std::max(slot, -1);
  }
  return named;
}

std::string input_settings::read(const signal_table& table, const std::vector<bus>& buses,
                                 const std::vector<input_setting>& settings) {
  for (const input_setting& s : settings) {
    // Long words are quoted by their beginning; the reason quotes the value.
    const std::string given = (s.reactions < 0 ? "--set " : "--hold ") + shown_word(s.name) + "=" +
                              shown_word(s.value) +
                              (s.reactions < 0 ? "" : ":" + std::to_string(s.reactions));
    named_column column;
    if (!find_input_column(table, buses, s.name, column))
      return given + ": no input or bus of inputs is named " + shown_word(s.name);
    // reactions is negative for --set, which lasts the whole run; for --hold it is the number of
    // reactions the value is held for.
    fixed f{column.bits, {}, s.reactions};
    const std::string reason =
        parse_value_notation(s.value, static_cast<int>(column.bits.size()), column.is_bus, f.values);
    if (!reason.empty()) return given + ": " + reason;
    fixed_.push_back(std::move(f));
  }
  return "";
}

void input_settings::apply(std::int64_t r, unsigned char* values) const {
  // The settings, then the holds over them: --hold rst=1:3 --set rst=0 is a
  // reset held, then released, in either order.
  for (const bool holds : {false, true})
    for (const fixed& f : fixed_) {
      // Sets are written in the first pass and holds in the second, so a hold wins while r is
      // below its count. With --hold rst=1:3, reactions 0 to 2 get 1, and from reaction 3 on the
      // --set value shows.
      if ((f.reactions >= 0) != holds || (holds && r >= f.reactions)) continue;
      for (std::size_t b = 0; b < f.bits.size(); ++b)
        if (f.bits[b] >= 0) values[f.bits[b]] = f.values[b];
    }
}
