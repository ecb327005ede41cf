#include "app/run/shown_columns.h"

#include <fnmatch.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <sstream>

#include "app/run/checked_circuit.h"
#include "app/run/name_map_file.h"
#include "automaton/b_automaton.h"
#include "app/run/run_options.h"
#include "app/run/signal_table.h"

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
  const name_map_read map = read_name_map(map_path, warnings);
  if (map.state == name_map_read::absent) return buses_from_names(signals);
  if (map.state == name_map_read::refused) return {};
  std::vector<std::string> bad;
  std::vector<unknown_map_name> unknown;
  std::vector<bus> buses;
  try {
    buses = buses_from_map(map.text, signals, bad, unknown);
  } catch (const std::bad_alloc&) {
    run_failure("out of memory while reading " + map_path);
  }
  // "LINE: reason" as "MAP:LINE: warning: reason; line skipped".
  for (const std::string& line : bad) {
    const std::size_t colon = line.find(": ");
    warnings << map_path << ":" << line.substr(0, colon) << ": warning: " << line.substr(colon + 2)
             << "; line skipped\n";
  }
  if (!unknown.empty()) {
    std::vector<std::string> names;
    for (const unknown_map_name& u : unknown) names.push_back(u.name);
    warnings << unknown_names_warning(map_path, unknown.front().line, names);
  }
  return buses;
}

std::string map_text(const run_options& options, bool& has_map) {
  std::ostringstream unsaid;
  name_map_read map = read_name_map(map_path_of(circuit_file_name(options)), unsaid);
  has_map = map.state == name_map_read::whole;
  return std::move(map.text);
}

std::vector<bus> circuit_buses(const signal_table& table, const run_options& options) {
  return circuit_buses(table, map_path_of(circuit_file_name(options)), options.buses, std::cerr);
}

namespace {

// The map's text, read again without a word: what it holds wrong was said
// when its buses were read.
std::string quiet_map_text(const run_options& options) {
  bool has_map = false;
  return map_text(options, has_map);
}

}  // namespace

std::vector<clock_wave> circuit_clock_waves(const b_automaton& automaton, const run_options& options) {
  std::vector<clock_wave> waves;
  const std::vector<std::string> inputs(automaton.inputs, automaton.inputs + automaton.nb_inputs());
  if (const std::string refused = clock_waves(inputs, quiet_map_text(options), options.clocks, waves);
      !refused.empty())
    run_failure(refused);
  return waves;
}

std::string waveform_clock(const b_automaton& automaton, const run_options& options) {
  const std::string text = quiet_map_text(options);
  for (const std::string& clock : clocks_from_map(text))
    if (std::find(automaton.inputs, automaton.inputs + automaton.nb_inputs(), clock) !=
        automaton.inputs + automaton.nb_inputs())
      return "";
  const std::string clock = clock_from_map(text);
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
