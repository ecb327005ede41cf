/*
 * Applies each init in turn to the driver's registers, so a later init overrides an earlier one.
 * Register numbers passed to set_register are counted from the first register slot. The function
 * stops at the first NAME=V that reaches no register; the inits before it stay applied.
 */
#include "app/run/initial_values.h"

#include <sstream>

#include "app/run/shown_columns.h"
#include "app/run/signal_table.h"
#include "automaton/reaction_driver.h"

namespace {

// "0" gives 0 and "1" gives 1; anything else, such as "x", gives 2, the same value the "x" init
// sets.
int value_of(const std::string& text) { return text == "0" ? 0 : text == "1" ? 1 : 2; }

}  // namespace

std::string apply_initial_values(reaction_driver& driver, const signal_table& table,
                                 const std::vector<bus>& buses, bool has_map, const std::string& map_text,
                                 const std::vector<std::string>& inits) {
  const slot_span registers = table.layout().registers();
  for (const std::string& init : inits) {
    if (init == "x") {
      if (!has_map) {
        for (int r = 0; r < registers.count; ++r) driver.set_register(r, 2);
        continue;
      }
      std::istringstream lines(map_text);
      for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name;
        // Map lines with fewer than two words, or whose first word is not ".uninit", are skipped.
        if (!(words >> kind >> name) || kind != ".uninit") continue;
        for (int slot : table.match(name))
          if (registers.contains(slot)) driver.set_register(slot - registers.first, 2);
      }
      continue;
    }
    // rfind takes the last '=', so with "a=b=1" the name is "a=b" and the value is "1".
    const std::size_t equals = init.rfind('=');
    const std::string name = init.substr(0, equals);
    const int value = value_of(init.substr(equals + 1));
    bool matched = false;
    auto set = [&](int slot) {
      // A negative slot is a bus's missing bit and sets nothing.
      if (slot < 0 || !registers.contains(slot)) return;
      driver.set_register(slot - registers.first, value);
      matched = true;
    };
    for (const bus& b : buses)
      if (b.group == static_cast<int>(signal_class::register_) && bus_matches(name, b))
        for (int slot : b.slots) set(slot);
    for (int slot : table.match(name)) set(slot);
    if (!matched) return "--init " + init + ": no register is named " + name + " or matches it";
  }
  return "";
}
