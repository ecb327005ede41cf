#include "app/run/signal_table.h"

#include <algorithm>

#include "automaton/b_automaton.h"
#include "blif/import/invented_names.h"
#include "util/split_list.h"

const char* class_word(signal_class c) {
  switch (c) {
    case signal_class::register_:
      return "register";
    case signal_class::next_state:
      return "next-state";
    case signal_class::input:
      return "input";
    case signal_class::output:
      return "output";
    case signal_class::local:
      break;
  }
  return "local";
}

signal_table::signal_table(const b_automaton& automaton)
    : automaton_(automaton), layout_(automaton.layout()) {}

signal_class signal_table::class_of(int slot) const {
  if (layout_.registers().contains(slot)) return signal_class::register_;
  if (layout_.next_registers().contains(slot)) return signal_class::next_state;
  if (layout_.inputs().contains(slot)) return signal_class::input;
  if (layout_.outputs().contains(slot)) return signal_class::output;
  return signal_class::local;
}

const std::string& signal_table::name(int slot) const {
  switch (class_of(slot)) {
    case signal_class::register_:
      return automaton_.state_vars[slot];
    case signal_class::next_state:
      return automaton_.next_state_vars[slot - layout_.next_registers().first];
    case signal_class::input:
      return automaton_.inputs[slot - layout_.inputs().first];
    case signal_class::output:
      return automaton_.outputs[slot - layout_.outputs().first];
    case signal_class::local:
      break;
  }
  return automaton_.locals[slot - layout_.locals().first];
}

bool is_pattern(const std::string& text) { return text.find_first_of("*?[\\") != std::string::npos; }

std::vector<int> signal_table::match(const std::string& pattern, bool invented) const {
  if (!is_pattern(pattern)) {
    // A plain name is every signal of that name: a register and the output
    // it drives are two signals. An input that a register loads is also
    // that register's next-state name: the input stands for both.
    const int slot = find(pattern);
    if (slot < 0) return {};
    if (class_of(slot) == signal_class::input) return {slot};
    // Without special characters fnmatch is equality.
    return by_name().match(pattern);
  }
  std::vector<int> slots = by_name().match(pattern);
  if (!invented)
    slots.erase(
        std::remove_if(slots.begin(), slots.end(), [this](int slot) { return is_invented_name(name(slot)); }),
        slots.end());
  return slots;
}

std::vector<int> signal_table::select(const std::vector<std::string>& patterns,
                                      std::string& unmatched) const {
  std::vector<char> chosen(static_cast<std::size_t>(size()), 0);
  for (const auto& pattern : patterns) {
    const std::vector<int> slots = match(pattern);
    if (slots.empty()) {
      unmatched = pattern;
      return {};
    }
    for (int slot : slots) chosen[static_cast<std::size_t>(slot)] = 1;
  }
  std::vector<int> slots;
  for (int slot = 0; slot < size(); ++slot)
    if (chosen[static_cast<std::size_t>(slot)]) slots.push_back(slot);
  return slots;
}

int signal_table::find(const std::string& name_given) const {
  if (index_.empty() && size() > 0) {
    index_.reserve(static_cast<std::size_t>(size()));
    // A name declared in two classes keeps its first slot, as its variable
    // does, except that an input means its input slot: the one a user sets
    // (an input that is also a next-state name comes after its copy).
    const slot_span inputs = layout_.inputs();
    for (int slot = 0; slot < size(); ++slot) {
      const auto [it, added] = index_.emplace(name(slot), slot);
      if (!added && inputs.contains(slot)) it->second = slot;
    }
  }
  const auto it = index_.find(name_given);
  return it == index_.end() ? -1 : it->second;
}

const sorted_names& signal_table::by_name() const {
  if (!by_name_) {
    std::vector<std::string_view> names;
    names.reserve(static_cast<std::size_t>(size()));
    for (int slot = 0; slot < size(); ++slot) names.emplace_back(name(slot));
    by_name_ = std::make_unique<sorted_names>(std::move(names));
  }
  return *by_name_;
}

std::vector<std::string> split_patterns(const std::string& list) {
  return split_list(list, ',', empty_items::dropped);
}
