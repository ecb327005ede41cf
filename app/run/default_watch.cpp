/*
 * Chooses what a session watches by default. declared_outputs reads the circuit file again for its
 * .outputs names. default_watch_columns puts the output slots in that order, then adds the
 * remaining outputs. It folds each output bus's bits into one column and trims the list to a count
 * and a line width, usually from output_terminal_width. left_out_note reports how many columns
 * were dropped.
 */
#include "app/run/default_watch.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "app/run/signal_table.h"

std::vector<std::string> declared_outputs(const std::string& circuit_file) {
  struct stat info {};
  if (stat(circuit_file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::ifstream in(circuit_file);
  std::vector<std::string> names;
  bool in_outputs = false;
  for (std::string line; std::getline(in, line);) {
    // find gives npos when there is no '#', and min then keeps the whole line.
    line.resize(std::min(line.find('#'), line.size()));
    std::istringstream words(line);
    std::string word;
    bool continued = false;
    bool first = true;
    while (words >> word) {
      // Only the first word of a line can be a directive; any directive other than .outputs, such
      // as .inputs, turns collection off.
      if (first && word[0] == '.') {
        if (word == ".names" || word == ".latch" || word == ".end") return names;
        in_outputs = word == ".outputs";
        first = false;
        continue;
      }
      first = false;
      // Only the last word decides continuation, so a backslash in the middle of a line does not
      // carry over.
      continued = false;
      if (word == "\\") {
        continued = true;
        continue;
      }
      // A backslash attached to a name, as in "sum\", continues the line and is not part of the
      // name.
      if (word.back() == '\\') {
        word.pop_back();
        continued = true;
      }
      if (in_outputs) names.push_back(word);
    }
    // A line not ending in a backslash ends the declaration.
    if (!continued) in_outputs = false;
  }
  return names;
}

namespace {

// The characters of a bus's value in the radix, at most.
std::size_t value_width(const shown_column& column, radix r) {
  if (!column.is_bus) return 1;
  // For 8 bits: 8 characters in binary, 2 in hex, and 8*30103/100000+2 = 4 in decimal.
  const std::size_t bits = column.slots.size();
  if (r == radix::bin) return bits;
  if (r == radix::hex) return (bits + 3) / 4;
  // Decimal digits of 2^bits - 1, and a sign should the radix carry one.
  return bits * 30103 / 100000 + 2;
}

}  // namespace

default_watch default_watch_columns(const signal_table& table, const std::vector<bus>& buses,
                                    const std::vector<std::string>& declared, std::size_t max_columns,
                                    std::size_t width, radix r) {
  const slot_span outputs = table.layout().outputs();
  std::unordered_map<std::string_view, int> output_slot;
  // emplace keeps the first slot when two outputs share a name.
  for (int slot = outputs.first; slot < outputs.end(); ++slot) output_slot.emplace(table.name(slot), slot);
  // The output slots in declaration order, each once.
  std::vector<int> order;
  // placed stops a slot from being listed twice, for example an output declared twice.
  std::vector<char> placed(static_cast<std::size_t>(table.size()), 0);
  const auto place = [&](int slot) {
    if (placed[static_cast<std::size_t>(slot)] != 0) return;
    placed[static_cast<std::size_t>(slot)] = 1;
    order.push_back(slot);
  };
  // Declared names that are not outputs in the table are skipped.
  for (const std::string& name : declared) {
    const auto found = output_slot.find(name);
    if (found != output_slot.end()) place(found->second);
  }
  for (int slot = outputs.first; slot < outputs.end(); ++slot) place(slot);
  // The output bus of each bit, the first such bus standing for it.
  std::vector<int> bus_of(static_cast<std::size_t>(table.size()), -1);
  // Only output buses count, and bits without a slot (negative) are skipped; a bit in two buses
  // goes with the lower-numbered bus.
  for (std::size_t b = 0; b < buses.size(); ++b) {
    if (buses[b].group != static_cast<int>(signal_class::output)) continue;
    for (int slot : buses[b].slots)
      if (slot >= 0 && bus_of[static_cast<std::size_t>(slot)] < 0)
        bus_of[static_cast<std::size_t>(slot)] = static_cast<int>(b);
  }
  std::vector<shown_column> all;
  std::vector<char> bus_done(buses.size(), 0);
  // A bus column takes the place of the first of its bits in the order; its later bits add
  // nothing.
  for (int slot : order) {
    const int b = bus_of[static_cast<std::size_t>(slot)];
    if (b < 0) {
      all.push_back({heading_of(table, slot), table.name(slot), {slot}, false});
    } else if (bus_done[static_cast<std::size_t>(b)] == 0) {
      bus_done[static_cast<std::size_t>(b)] = 1;
      all.push_back(bus_column(table, buses[static_cast<std::size_t>(b)]));
    }
  }
  default_watch watch;
  // "reaction N:" with a number of up to ten digits.
  std::size_t line = 20;
  for (shown_column& column : all) {
    // Each column adds a space, its heading, '=' and its value; a heading "sum" on an 8-bit hex
    // bus adds 1+3+1+2 = 7.
    line += 1 + column.heading.size() + 1 + value_width(column, r);
    // The test follows the addition, so the column that crosses the width is left out and the loop
    // stops there, even if later columns are narrower. The first column enters at any width.
    if (watch.columns.size() == max_columns || (width != 0 && line > width && !watch.columns.empty())) break;
    watch.columns.push_back(std::move(column));
  }
  watch.left_out = all.size() - watch.columns.size();
  return watch;
}

std::string left_out_note(const default_watch& watch) {
  if (watch.left_out == 0) return "";
  const std::size_t shown = watch.columns.size();
  // With 3 shown and 5 left out, the note reads "watching the first 3 of 8 outputs".
  return "watching the first " + std::to_string(shown) + " of " + std::to_string(shown + watch.left_out) +
         " outputs (a bus as one); " + std::to_string(watch.left_out) +
         " more: \"find PATTERN\" lists names, \"watch PATTERN ...\" adds them";
}

std::size_t output_terminal_width() {
  winsize size{};
  // 0 when standard output is not a terminal or the size cannot be read.
  if (isatty(STDOUT_FILENO) == 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}
