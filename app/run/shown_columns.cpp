#include "app/run/shown_columns.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/run/checked_circuit.h"
#include "app/run/run_options.h"
#include "app/run/signal_table.h"

std::string map_path_of(const std::string& circuit_file) {
  const std::size_t slash = circuit_file.rfind('/');
  const std::size_t dot = circuit_file.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? circuit_file.substr(0, dot) : circuit_file) + ".map";
}

std::vector<bus> circuit_buses(const signal_table& table, const std::string& map_path, bool grouping,
                               std::ostream& warnings) {
  if (!grouping) return {};
  bus_signals signals;
  signals.names.reserve(static_cast<std::size_t>(table.size()));
  signals.groups.reserve(static_cast<std::size_t>(table.size()));
  for (int slot = 0; slot < table.size(); ++slot) {
    signals.names.emplace_back(table.name(slot));
    signals.groups.push_back(static_cast<int>(table.class_of(slot)));
  }
  std::ifstream map(map_path);
  if (!map) return buses_from_names(signals);
  std::ostringstream text;
  text << map.rdbuf();
  if (map.bad()) {
    warnings << map_path << ": warning: cannot be read; no buses\n";
    return {};
  }
  std::vector<std::string> bad;
  std::vector<bus> buses = buses_from_map(text.str(), signals, bad);
  // "LINE: reason" as "MAP:LINE: warning: reason; line skipped".
  for (const std::string& line : bad) {
    const std::size_t colon = line.find(": ");
    warnings << map_path << ":" << line.substr(0, colon) << ": warning: " << line.substr(colon + 2)
             << "; line skipped\n";
  }
  return buses;
}

std::vector<bus> circuit_buses(const signal_table& table, const run_options& options) {
  return circuit_buses(table, map_path_of(circuit_file_name(options)), options.buses, std::cerr);
}

std::string waveform_clock(const run_options& options) {
  std::ifstream map(map_path_of(circuit_file_name(options)));
  std::ostringstream text;
  if (map) text << map.rdbuf();
  const std::string clock = clock_from_map(text.str());
  return clock.empty() ? "clk" : clock;
}

std::string heading_of(const signal_table& table, int slot) {
  const std::string& name = table.name(slot);
  // Classes in the order of their precedence for a plain name.
  static const signal_class order[] = {signal_class::input, signal_class::output, signal_class::register_,
                                       signal_class::next_state, signal_class::local};
  auto rank = [](signal_class c) {
    return std::find(std::begin(order), std::end(order), c) - std::begin(order);
  };
  const signal_class own = table.class_of(slot);
  const sorted_names::range same = table.by_name().with_prefix(name);
  bool shadowed = false;
  for (const int* other = same.first; other != same.last; ++other)
    if (table.name(*other) == name && rank(table.class_of(*other)) < rank(own)) shadowed = true;
  if (!shadowed) return name;
  switch (own) {
    case signal_class::output:
      return "o:" + name;
    case signal_class::register_:
      return "r:" + name;
    case signal_class::next_state:
      return "n:" + name;
    default:
      return "l:" + name;
  }
}

namespace {

int first_bit(const bus& b) {
  int first = -1;
  for (int slot : b.slots)
    if (slot >= 0 && (first < 0 || slot < first)) first = slot;
  return first;
}

}  // namespace

shown_column bus_column(const signal_table& table, const bus& b) {
  shown_column c;
  const std::string bit_heading = heading_of(table, first_bit(b));
  const std::string& bit_name = table.name(first_bit(b));
  // The class prefix of its bits, if they carry one.
  c.name = b.name();
  c.heading = bit_heading.substr(0, bit_heading.size() - bit_name.size()) + c.name;
  c.slots = b.slots;
  c.is_bus = true;
  return c;
}

bool bus_matches(const std::string& pattern, const bus& b) {
  if (is_pattern(pattern) ? fnmatch(pattern.c_str(), b.base.c_str(), 0) == 0 : pattern == b.base) return true;
  return !pattern.empty() && pattern.back() == ']' && pattern == b.name();
}

std::vector<shown_column> shown_columns(const signal_table& table, const std::vector<bus>& buses,
                                        const std::vector<std::string>& patterns, std::string& unmatched) {
  std::vector<char> slot_shown(static_cast<std::size_t>(table.size()), 0);
  std::vector<char> bus_shown(buses.size(), 0);
  std::vector<shown_column> columns;
  // The bits of the buses the current pattern matches; cleared after each
  // pattern through those buses, so that many patterns cost no pass over
  // every slot each.
  std::vector<char> in_matched_bus(static_cast<std::size_t>(table.size()), 0);
  for (const std::string& pattern : patterns) {
    // (first slot, bus index or -1 for the slot alone)
    std::vector<std::pair<int, int>> found;
    bool whole_bus_name = false;
    for (std::size_t b = 0; b < buses.size(); ++b) {
      if (!bus_matches(pattern, buses[b])) continue;
      whole_bus_name = whole_bus_name || pattern == buses[b].name();
      found.emplace_back(first_bit(buses[b]), static_cast<int>(b));
      for (int slot : buses[b].slots)
        if (slot >= 0) in_matched_bus[static_cast<std::size_t>(slot)] = 1;
    }
    if (!whole_bus_name)
      for (int slot : table.match(pattern))
        if (in_matched_bus[static_cast<std::size_t>(slot)] == 0) found.emplace_back(slot, -1);
    for (const auto& [first, b] : found)
      if (b >= 0)
        for (int slot : buses[static_cast<std::size_t>(b)].slots)
          if (slot >= 0) in_matched_bus[static_cast<std::size_t>(slot)] = 0;
    if (found.empty()) {
      unmatched = pattern;
      return {};
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [slot, b] : found) {
      if (b >= 0) {
        if (bus_shown[static_cast<std::size_t>(b)] != 0) continue;
        bus_shown[static_cast<std::size_t>(b)] = 1;
        columns.push_back(bus_column(table, buses[static_cast<std::size_t>(b)]));
        for (int bit : buses[static_cast<std::size_t>(b)].slots)
          if (bit >= 0) slot_shown[static_cast<std::size_t>(bit)] = 1;
      } else if (slot_shown[static_cast<std::size_t>(slot)] == 0) {
        slot_shown[static_cast<std::size_t>(slot)] = 1;
        columns.push_back({heading_of(table, slot), table.name(slot), {slot}, false});
      }
    }
  }
  return columns;
}

std::vector<shown_column> output_columns(const signal_table& table) {
  std::vector<shown_column> columns;
  const slot_span outputs = table.layout().outputs();
  for (int slot = outputs.first; slot < outputs.end(); ++slot)
    columns.push_back({table.name(slot), table.name(slot), {slot}, false});
  return columns;
}

std::vector<int> column_bits(const std::vector<shown_column>& columns) {
  std::vector<int> bits;
  for (const shown_column& c : columns)
    for (int slot : c.slots)
      if (slot >= 0) bits.push_back(slot);
  return bits;
}
