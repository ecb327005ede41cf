// Inputs by the names a person gives them on the command line (--set,
// --hold) and in a named vector file's first line: a single input, or a
// bus of inputs as "base" or "base[hi:lo]". A name that is an input and
// the base of a bus of inputs is the input; "base[hi:lo]" names the bus.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/run_options.h"
#include "app/run/shown_columns.h"
#include "app/run/vector_reader.h"

class signal_table;

// Fills column (bits as input indices, high first); false when no input
// or bus of inputs has the name.
bool find_input_column(const signal_table& table, const std::vector<bus>& buses, const std::string& name,
                       named_column& column);

// The printed columns as a named vector file's expected values follow them.
std::vector<named_column> printed_named_columns(const std::vector<shown_column>& columns);

// The inputs --set and --hold give, read once their widths are known.
class input_settings {
 public:
  // "" or why a setting is refused ("--set NAME=VALUE: reason").
  std::string read(const signal_table& table, const std::vector<bus>& buses,
                   const std::vector<input_setting>& settings);
  bool empty() const { return fixed_.empty(); }
  // Puts the values that hold at reaction r (counted from 0) over values,
  // the inputs in input order: every --set, then the --hold still on over
  // them; of two that give one bit, the later.
  void apply(std::int64_t r, unsigned char* values) const;

 private:
  struct fixed {
    std::vector<int> bits;
    std::vector<unsigned char> values;
    std::int64_t reactions;  // -1: the whole run
  };
  std::vector<fixed> fixed_;
};
