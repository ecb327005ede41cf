/*
 * Chooses which signals go into a waveform, and how each is named and placed in scopes.
 * waveform_signals picks one of three ways: chosen_signals for the columns that patterns match,
 * named_signals when a name map supplies design names, and every_signal otherwise. design_names
 * reads the map into one design name per slot, and split_hierarchy turns a dotted name into scopes
 * and a leaf. every_signal and named_signals walk inputs, outputs, registers and locals in that
 * order, chosen_signals follows the columns, and all three drop a later signal whose name or path
 * repeats an earlier one.
 */
#include "app/run/waveform_signals.h"

#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "app/run/checked_circuit.h"
#include "blif/import/invented_names.h"
#include "app/run/run_options.h"
#include "app/run/shown_columns.h"
#include "app/run/signal_table.h"

// Lines with fewer than two words or starting with '#' are skipped, ".made NAME" marks NAME as
// made, and other lines starting with '.' are ignored. For "n12 a b", n12 takes a unless
// is_invented_name accepts it, then b. A name already found is kept over later lines. A slot whose
// map entry has only invented names gets "", even if its own name is not invented.
std::vector<std::string> design_names(const signal_table& table, std::string_view map_text) {
  // Our name -> the design's ("" once only invented ones were seen).
  std::unordered_map<std::string_view, std::string_view> original;
  std::unordered_set<std::string_view> made;
  std::size_t start = 0;
  while (start < map_text.size()) {
    std::size_t end = map_text.find('\n', start);
    if (end == std::string_view::npos) end = map_text.size();
    const std::string_view line = map_text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> words;
    for (std::size_t w = 0; w < line.size();) {
      const std::size_t stop = std::min(line.find(' ', w), line.size());
      if (stop > w) words.push_back(line.substr(w, stop - w));
      w = stop + 1;
    }
    if (words.size() < 2 || words[0].front() == '#') continue;
    if (words[0] == ".made") {
      made.insert(words[1]);
      continue;
    }
    if (words[0].front() == '.') continue;
    std::string_view& name = original.try_emplace(words[0]).first->second;
    for (std::size_t w = 1; w < words.size() && name.empty(); ++w)
      if (!is_invented_name(words[w])) name = words[w];
  }
  // Each slot takes its mapped design name, else its own name when that is neither made nor
  // invented, else "".
  std::vector<std::string> names(static_cast<std::size_t>(table.size()));
  for (int slot = 0; slot < table.size(); ++slot) {
    const std::string& ours = table.name(slot);
    const auto renamed = original.find(ours);
    if (renamed != original.end())
      names[static_cast<std::size_t>(slot)] = renamed->second;
    else if (made.count(ours) == 0 && !is_invented_name(ours))
      names[static_cast<std::size_t>(slot)] = ours;
  }
  return names;
}

// Dots inside brackets do not split the name, so "a.b[1.2].c" gives the scopes a and b[1.2] and
// the leaf c.
void split_hierarchy(const std::string& name, std::vector<std::string>& scopes, std::string& leaf) {
  scopes.clear();
  int depth = 0;
  std::size_t part = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '[') ++depth;
    if (name[i] == ']' && depth > 0) --depth;
    if (name[i] != '.' || depth != 0) continue;
    // An empty part ("a..b", a leading dot) is no scope.
    if (i > part) scopes.push_back(name.substr(part, i - part));
    part = i + 1;
  }
  leaf = name.substr(part);
  // A name ending in a dot keeps it whole rather than be left nameless.
  if (leaf.empty()) {
    scopes.clear();
    leaf = name;
  }
}

namespace {

// This order sets the order in which signals are listed.
const signal_class recorded_classes[] = {signal_class::input, signal_class::output, signal_class::register_,
                                         signal_class::local};

slot_span slots_of_class(const signal_table& table, signal_class c) {
  const state_layout& l = table.layout();
  switch (c) {
    case signal_class::input:
      return l.inputs();
    case signal_class::output:
      return l.outputs();
    case signal_class::register_:
      return l.registers();
    default:
      return l.locals();
  }
}

std::string range_of(const bus& b) {
  return "[" + std::to_string(b.high) + ":" + std::to_string(b.low) + "]";
}

// The wire's whole name, for telling recorded names apart.
std::string path_of(const vcd_variable& v) {
  std::string path;
  for (const std::string& s : v.scopes) path += s + '.';
  return path + v.name + v.range;
}

vcd_variable placed(const std::string& name, const std::string& range, int width) {
  vcd_variable v;
  split_hierarchy(name, v.scopes, v.name);
  v.range = range;
  v.width = width;
  return v;
}

int first_bit(const bus& b) {
  int first = -1;
  for (int slot : b.slots)
    if (slot >= 0 && (first < 0 || slot < first)) first = slot;
  return first;
}

}  // namespace

// Lists one one-bit wire per slot, in class order, keeping the first of any repeated name. It then
// adds the multi-bit buses grouped by class, each bus once by name. Every wire goes in the top
// scope.
std::vector<recorded_signal> every_signal(const signal_table& table, const std::vector<bus>& buses) {
  std::vector<recorded_signal> signals;
  std::set<std::string> seen;
  for (const signal_class c : recorded_classes) {
    const slot_span span = slots_of_class(table, c);
    for (int slot = span.first; slot < span.end(); ++slot)
      if (seen.insert(table.name(slot)).second)
        signals.push_back({{{}, table.name(slot), "", 1}, {slot}, c == signal_class::register_});
  }
  std::set<std::string> seen_buses;
  for (const signal_class c : recorded_classes)
    for (const bus& b : buses)
      if (!b.single && b.group == static_cast<int>(c) && seen_buses.insert(b.name()).second)
        signals.push_back({{{}, b.base, range_of(b), b.width()}, b.slots, c == signal_class::register_});
  return signals;
}

// Buses claim their bits first. A bus that shares a bit with a bus already claimed is skipped, so
// the earlier bus in the list wins. The bus is then listed when the walk reaches its lowest
// present slot, and its other slots are passed over. A slot with no bus and no design name is left
// out.
std::vector<recorded_signal> named_signals(const signal_table& table, const std::vector<bus>& buses,
                                           const std::vector<std::string>& names) {
  // Per slot, the named bus that records it, and the slot where that bus
  // stands.
  std::vector<int> bus_of(static_cast<std::size_t>(table.size()), -1);
  std::vector<int> bus_at(static_cast<std::size_t>(table.size()), -1);
  for (std::size_t b = 0; b < buses.size(); ++b) {
    // A further name of one bit (single) is found through the design
    // names, as the bit itself.
    if (buses[b].single || is_invented_name(buses[b].base) || first_bit(buses[b]) < 0) continue;
    bool taken = false;
    for (int slot : buses[b].slots)
      taken = taken || (slot >= 0 && bus_of[static_cast<std::size_t>(slot)] >= 0);
    if (taken) continue;  // its bits are in a bus already
    for (int slot : buses[b].slots)
      if (slot >= 0) bus_of[static_cast<std::size_t>(slot)] = static_cast<int>(b);
    bus_at[static_cast<std::size_t>(first_bit(buses[b]))] = static_cast<int>(b);
  }
  std::vector<recorded_signal> signals;
  std::set<std::string> seen;
  for (const signal_class c : recorded_classes) {
    const slot_span span = slots_of_class(table, c);
    for (int slot = span.first; slot < span.end(); ++slot) {
      const auto s = static_cast<std::size_t>(slot);
      recorded_signal r;
      if (bus_at[s] >= 0) {
        const bus& b = buses[static_cast<std::size_t>(bus_at[s])];
        r = {placed(b.base, range_of(b), b.width()), b.slots, c == signal_class::register_};
      } else if (bus_of[s] < 0 && !names[s].empty()) {
        r = {placed(names[s], "", 1), {slot}, c == signal_class::register_};
      } else {
        continue;
      }
      if (seen.insert(path_of(r.wire)).second) signals.push_back(std::move(r));
    }
  }
  return signals;
}

// For each column, its lowest present slot decides whether it is a register and supplies its
// design name. A column with no present slot is dropped.
std::vector<recorded_signal> chosen_signals(const signal_table& table,
                                            const std::vector<shown_column>& columns,
                                            const std::vector<std::string>& names) {
  std::vector<recorded_signal> signals;
  std::set<std::string> seen;
  for (const shown_column& column : columns) {
    int first = -1;
    for (int slot : column.slots)
      if (slot >= 0) first = first < 0 ? slot : std::min(first, slot);
    if (first < 0) continue;
    recorded_signal r;
    r.slots = column.slots;
    r.is_register = table.class_of(first) == signal_class::register_;
    // A bus is named base[hi:lo]; a signal by its design name, if any.
    std::string name = column.name, range;
    if (column.is_bus) {
      // A bus column's name ends in its range, so "q[7:0]" splits into "q" and "[7:0]". A bus
      // column's name must contain a '['.
      const std::size_t open = name.rfind('[');
      range = name.substr(open);
      name.resize(open);
    } else if (!names.empty() && !names[static_cast<std::size_t>(first)].empty()) {
      name = names[static_cast<std::size_t>(first)];
    }
    const int width = static_cast<int>(column.slots.size());
    // Without design names, or for an invented name, the whole name stays in the top scope with no
    // split at dots.
    const bool in_hierarchy = !names.empty() && !is_invented_name(name);
    r.wire = in_hierarchy ? placed(name, range, width) : vcd_variable{{}, name, range, width};
    // The class prefix of a name an earlier class has too (r:q beside the
    // output q), as the column's heading carries it.
    r.wire.name.insert(0, column.heading.substr(0, column.heading.size() - column.name.size()));
    if (!seen.insert(path_of(r.wire)).second) continue;
    signals.push_back(std::move(r));
  }
  return signals;
}

std::vector<recorded_signal> waveform_signals(const signal_table& table, const std::vector<bus>& buses,
                                              const run_options& options, const std::string& patterns,
                                              std::string& unmatched) {
  bool named = false;
  const std::string text = map_text(options, named);
  // names stays empty when no map is given, and chosen_signals then keeps each column's own name.
  const std::vector<std::string> names = named ? design_names(table, text) : std::vector<std::string>{};
  if (!patterns.empty()) {
    const std::vector<shown_column> columns =
        shown_columns(table, buses, split_patterns(patterns), unmatched);
    // If any pattern matched nothing, the result is empty and unmatched says which patterns
    // failed.
    if (!unmatched.empty()) return {};
    return chosen_signals(table, columns, names);
  }
  return named ? named_signals(table, buses, names) : every_signal(table, buses);
}
