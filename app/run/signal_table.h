// Every signal of a circuit by name: its class and its slot in the state
// array, found by shell-style patterns (fnmatch: '*', '?', '[...]'). The
// table is the state layout itself: entry i is slot i, so it costs nothing
// beyond the automaton's own names, and "index order" is slot order
// (registers, next-state names, inputs, outputs, locals).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/run/sorted_names.h"
#include "automaton/state_layout.h"

class b_automaton;

enum class signal_class { register_, next_state, input, output, local };

// The word a listing shows for the class: "register", "next-state", ...
const char* class_word(signal_class c);

class signal_table {
 public:
  explicit signal_table(const b_automaton& automaton);

  int size() const { return layout_.size(); }
  const state_layout& layout() const { return layout_; }
  const std::string& name(int slot) const;
  signal_class class_of(int slot) const;

  // The slots whose names match the pattern, in slot order; a plain name
  // gives every signal of that name (the register q and the output q),
  // or only the input when an input has it. A pattern with special
  // characters matches names a tool invented (blif/import/invented_names.h)
  // only when invented is set; a plain name finds its signal whatever it is.
  std::vector<int> match(const std::string& pattern, bool invented = false) const;
  // The slots matching any of the patterns, each once, in slot order. A
  // pattern that matches nothing makes the result empty and is returned in
  // unmatched.
  std::vector<int> select(const std::vector<std::string>& patterns, std::string& unmatched) const;
  // The slot of a name given whole, or -1: for a name of two classes its
  // input slot if it is an input, otherwise its first. The first call builds
  // an index.
  int find(const std::string& name) const;
  // The names for searches and completion; built on the first call, put in
  // byte order on the first prefix look-up or sort().
  const sorted_names& by_name() const;

 private:
  const b_automaton& automaton_;
  state_layout layout_;
  mutable std::unordered_map<std::string_view, int> index_;
  mutable std::unique_ptr<sorted_names> by_name_;
};

// Splits "a,b,c" into its non-empty parts.
std::vector<std::string> split_patterns(const std::string& list);

// Whether the text holds any of fnmatch's special characters.
bool is_pattern(const std::string& text);
