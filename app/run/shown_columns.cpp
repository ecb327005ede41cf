#include "app/run/shown_columns.h"

#include <fnmatch.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <set>
#include <unordered_map>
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
  signals.timings.reserve(static_cast<std::size_t>(table.size()));
  for (int slot = 0; slot < table.size(); ++slot) {
    signals.names.emplace_back(table.name(slot));
    const signal_class c = table.class_of(slot);
    signals.groups.push_back(static_cast<int>(c));
    // A register, like its next state, is seen after the clock edge.
    signals.timings.push_back(c == signal_class::register_ || c == signal_class::next_state ? 1 : 0);
  }
  const name_map_read map = read_name_map(map_path, warnings);
  if (map.state == name_map_read::absent) return buses_from_names(signals);
  if (map.state == name_map_read::refused) return {};
  std::vector<std::string> bad, unsignalled;
  std::vector<unknown_map_name> unknown;
  std::vector<bus> buses;
  try {
    buses = buses_from_map(map.text, signals, bad, unknown, &unsignalled);
  } catch (const std::bad_alloc&) {
    run_failure("out of memory while reading " + map_path);
  }
  if (!unsignalled.empty()) {
    warnings << map_path << ": warning: " << unsignalled.size()
             << (unsignalled.size() == 1 ? " bit" : " bits")
             << " of the design's vectors carried by no signal of the circuit, shown as unknown:";
    for (std::size_t i = 0; i < unsignalled.size() && i < 8; ++i) warnings << ' ' << unsignalled[i];
    if (unsignalled.size() > 8) warnings << " and " << unsignalled.size() - 8 << " more";
    warnings << '\n';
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

std::vector<clock_wave> circuit_clock_waves(const b_automaton& automaton, const run_options& options) {
  std::vector<clock_wave> waves;
  const std::vector<std::string> inputs(automaton.inputs, automaton.inputs + automaton.nb_inputs());
  bool has_map = false;
  if (const std::string refused = clock_waves(inputs, map_text(options, has_map), options.clocks, waves);
      !refused.empty())
    run_failure(refused);
  return waves;
}

std::string waveform_clock(const b_automaton& automaton, const run_options& options) {
  bool has_map = false;
  const std::string text = map_text(options, has_map);
  for (const std::string& clock : clocks_from_map(text))
    if (std::find(automaton.inputs, automaton.inputs + automaton.nb_inputs(), clock) !=
        automaton.inputs + automaton.nb_inputs())
      return "";
  const std::string clock = clock_from_map(text);
  return clock.empty() ? "clk" : clock;
}

namespace {

// Whether a name of class own needs its class in a heading when a signal
// or bus of class other has that name too: when other comes first in the
// order inputs, outputs, registers, next-state names, locals, and for the
// output that a register of its name drives (o:, beside r:).
bool shadowed_by(signal_class own, signal_class other) {
  static const signal_class order[] = {signal_class::input, signal_class::output, signal_class::register_,
                                       signal_class::next_state, signal_class::local};
  auto rank = [](signal_class c) {
    return std::find(std::begin(order), std::end(order), c) - std::begin(order);
  };
  return rank(other) < rank(own) || (own == signal_class::output && other == signal_class::register_);
}

std::string class_prefix(signal_class c) {
  switch (c) {
    case signal_class::input:
      return "i:";
    case signal_class::output:
      return "o:";
    case signal_class::register_:
      return "r:";
    case signal_class::next_state:
      return "n:";
    case signal_class::local:
      break;
  }
  return "l:";
}

}  // namespace

std::string heading_of(const signal_table& table, int slot) {
  const std::string& name = table.name(slot);
  const signal_class own = table.class_of(slot);
  const sorted_names::range same = table.by_name().with_prefix(name);
  for (const int* other = same.first; other != same.last; ++other)
    if (table.name(*other) == name && shadowed_by(own, table.class_of(*other)))
      return class_prefix(own) + name;
  return name;
}

namespace {

int first_bit(const bus& b) {
  int first = -1;
  for (int slot : b.slots)
    if (slot >= 0 && (first < 0 || slot < first)) first = slot;
  return first;
}

// The class prefix a slot's heading carries ("r:"), if any.
std::string prefix_of(const signal_table& table, int slot) {
  if (slot < 0) return "";
  const std::string heading = heading_of(table, slot);
  return heading.substr(0, heading.size() - table.name(slot).size());
}

// A bus's column, headed by its class when its bits' names need theirs or
// a bus of another class has its name (groups holds the classes of the
// buses of its name).
shown_column bus_column(const signal_table& table, const bus& b, const std::vector<int>& groups) {
  shown_column c;
  c.name = b.name();
  const auto own = static_cast<signal_class>(b.group);
  const bool shadowed = std::any_of(groups.begin(), groups.end(),
                                    [own](int g) { return shadowed_by(own, static_cast<signal_class>(g)); });
  const std::string bits_prefix = prefix_of(table, first_bit(b));
  c.heading = (shadowed ? class_prefix(own) : bits_prefix) + c.name;
  c.slots = b.slots;
  // A further name of one signal is that signal, unless it is a constant
  // or missing, which only a bus's value can show.
  c.is_bus = !b.single || b.slots[0] < 0;
  return c;
}

// The column of the bit base[index] of a bus, named so.
shown_column bit_column(const signal_table& table, const bus& b, int slot, const std::string& name) {
  shown_column c;
  c.name = name;
  c.heading = prefix_of(table, first_bit(b)) + name;
  c.slots = {slot};
  c.is_bus = slot < 0;
  return c;
}

// "q[12]" as ("q", 12).
bool indexed_name(const std::string& name, std::string& base, long& index) {
  if (name.size() < 4 || name.back() != ']') return false;
  const std::size_t open = name.rfind('[');
  if (open == std::string::npos || open == 0 || open + 2 == name.size() || open + 11 < name.size())
    return false;
  index = 0;
  for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    index = index * 10 + (name[i] - '0');
  }
  base = name.substr(0, open);
  return true;
}

}  // namespace

std::string without_class(const std::string& pattern, int& group) {
  group = -1;
  if (pattern.size() < 3 || pattern[1] != ':') return pattern;
  switch (pattern[0]) {
    case 'i':
      group = static_cast<int>(signal_class::input);
      break;
    case 'o':
      group = static_cast<int>(signal_class::output);
      break;
    case 'r':
      group = static_cast<int>(signal_class::register_);
      break;
    case 'n':
      group = static_cast<int>(signal_class::next_state);
      break;
    case 'l':
      group = static_cast<int>(signal_class::local);
      break;
    default:
      return pattern;
  }
  return pattern.substr(2);
}

shown_column bus_column(const signal_table& table, const bus& b) { return bus_column(table, b, {}); }

bool bus_matches(const std::string& pattern, const bus& b) {
  if (pattern == b.base) return true;  // a name given whole, brackets and all
  if (is_pattern(pattern) ? fnmatch(pattern.c_str(), b.base.c_str(), 0) == 0 : pattern == b.base) return true;
  return !pattern.empty() && pattern.back() == ']' && pattern == b.name();
}

namespace {

// The columns of shown_columns, pattern after pattern.
class column_chooser {
 public:
  column_chooser(const signal_table& table, const std::vector<bus>& buses, bool every_name)
      : table_(table),
        buses_(buses),
        every_name_(every_name),
        slot_shown_(static_cast<std::size_t>(table.size()), 0),
        bus_shown_(buses.size(), 0),
        in_matched_bus_(static_cast<std::size_t>(table.size()), 0),
        matched_alone_(static_cast<std::size_t>(table.size()), 0) {}

  // The columns of one more pattern; false when it matches nothing.
  bool add(const std::string& given) {
    int only = -1;
    const std::string pattern = without_class(given, only);
    const std::vector<match> found = find(pattern, only);
    if (found.empty()) return false;
    for (const match& m : found)
      if (m.bus_index < 0 && m.of == nullptr) matched_alone_[static_cast<std::size_t>(m.slot)] = 1;
    shown_here_.clear();
    for (const match& m : found) show(m, pattern);
    for (const match& m : found)
      if (m.bus_index < 0 && m.of == nullptr) matched_alone_[static_cast<std::size_t>(m.slot)] = 0;
    return true;
  }

  std::vector<shown_column>& columns() { return columns_; }

 private:
  // What a pattern finds: a bus (bus_index >= 0), a bit of one named by its
  // index (of the bus it is a bit of), or a signal alone.
  struct match {
    int first;
    int bus_index;
    int slot;
    const bus* of;
  };

  std::vector<match> find(const std::string& pattern, int only) {
    const auto in_class = [only](int group) { return only < 0 || group == only; };
    std::vector<match> found;
    // A name of a bus, of one of its bits or of a signal, given whole, is
    // that, before any pattern reading: "xv[3]" is the bus or bit xv[3],
    // not xv3.
    for (std::size_t b = 0; b < buses_.size(); ++b)
      if (in_class(buses_[b].group) && (pattern == buses_[b].base || pattern == buses_[b].name()))
        found.push_back({first_bit(buses_[b]), static_cast<int>(b), -1, nullptr});
    std::string base;
    long index = 0;
    if (found.empty() && indexed_name(pattern, base, index))
      for (const bus& b : buses_) {
        int slot = missing_bit;
        if (in_class(b.group) && b.base == base && b.bit_at(index, slot))
          found.push_back({slot >= 0 ? slot : first_bit(b), -1, slot, &b});
      }
    const bool literal = !found.empty() || (!is_pattern(pattern) && table_.find(pattern) >= 0);
    if (!literal)
      for (std::size_t b = 0; b < buses_.size(); ++b)
        if (in_class(buses_[b].group) && bus_matches(pattern, buses_[b]))
          found.push_back({first_bit(buses_[b]), static_cast<int>(b), -1, nullptr});
    // The bits of a vector found are not shown again alone; a further name
    // of one signal leaves the signal's own name to find it.
    mark_bus_bits(found, 1);
    if (!literal || !is_pattern(pattern))
      for (int slot : table_.match(pattern))
        if (in_class(static_cast<int>(table_.class_of(slot))) &&
            in_matched_bus_[static_cast<std::size_t>(slot)] == 0)
          found.push_back({slot, -1, slot, nullptr});
    mark_bus_bits(found, 0);
    std::stable_sort(found.begin(), found.end(), [](const match& a, const match& b) {
      // A signal before a further name of it at the same slot.
      return a.first < b.first || (a.first == b.first && a.bus_index < 0 && b.bus_index >= 0);
    });
    return found;
  }

  // Marks the bits of the vectors found, then clears them: many patterns
  // cost no pass over every slot each.
  void mark_bus_bits(const std::vector<match>& found, char mark) {
    for (const match& m : found)
      if (m.bus_index >= 0 && !buses_[static_cast<std::size_t>(m.bus_index)].single)
        for (int slot : buses_[static_cast<std::size_t>(m.bus_index)].slots)
          if (slot >= 0) in_matched_bus_[static_cast<std::size_t>(slot)] = mark;
  }

  void show(const match& m, const std::string& pattern) {
    if (m.bus_index >= 0) return show_bus(m.bus_index);
    if (m.of != nullptr) {
      const auto same = [&](const shown_column& c) { return c.name == pattern && c.slots[0] == m.slot; };
      if (std::none_of(columns_.begin(), columns_.end(), same)) {
        columns_.push_back(bit_column(table_, *m.of, m.slot, pattern));
        if (m.slot >= 0) slot_shown_[static_cast<std::size_t>(m.slot)] = 1;
      }
      return;
    }
    if (slot_shown_[static_cast<std::size_t>(m.slot)] != 0) return;
    slot_shown_[static_cast<std::size_t>(m.slot)] = 1;
    columns_.push_back({heading_of(table_, m.slot), table_.name(m.slot), {m.slot}, false});
  }

  void show_bus(int index) {
    const bus& b = buses_[static_cast<std::size_t>(index)];
    if (bus_shown_[static_cast<std::size_t>(index)] != 0) return;
    const bool named_alike = b.single && b.slots[0] >= 0 && table_.name(b.slots[0]) == b.base;
    // Another name of what the pattern has shown already, or a further
    // name of a signal it also matches by its own, is left out unless every
    // name is asked for.
    const bool again = shown_here_.count({b.group, b.slots}) != 0;
    const bool signal_found =
        b.single && b.slots[0] >= 0 && matched_alone_[static_cast<std::size_t>(b.slots[0])] != 0;
    if (named_alike || (!every_name_ && (again || signal_found))) return;
    bus_shown_[static_cast<std::size_t>(index)] = 1;
    if (!every_name_) shown_here_.emplace(b.group, b.slots);
    if (groups_of_name_.empty())
      for (const bus& other : buses_) groups_of_name_[other.name()].push_back(other.group);
    columns_.push_back(bus_column(table_, b, groups_of_name_[b.name()]));
    // A single signal keeps its own name to be shown by.
    if (b.single) return;
    for (int bit : b.slots)
      if (bit >= 0) slot_shown_[static_cast<std::size_t>(bit)] = 1;
  }

  const signal_table& table_;
  const std::vector<bus>& buses_;
  const bool every_name_;
  std::vector<char> slot_shown_;
  std::vector<char> bus_shown_;
  std::vector<char> in_matched_bus_;
  std::vector<char> matched_alone_;  // the slots the current pattern matches by their own names
  std::set<std::pair<int, std::vector<int>>> shown_here_;  // (group, slots) of the current pattern
  std::vector<shown_column> columns_;
  std::unordered_map<std::string, std::vector<int>> groups_of_name_;  // built on the first bus shown
};

}  // namespace

std::vector<shown_column> shown_columns(const signal_table& table, const std::vector<bus>& buses,
                                        const std::vector<std::string>& patterns, std::string& unmatched,
                                        bool every_name) {
  column_chooser chooser(table, buses, every_name);
  for (const std::string& pattern : patterns)
    if (!chooser.add(pattern)) {
      unmatched = pattern;
      return {};
    }
  return std::move(chooser.columns());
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
