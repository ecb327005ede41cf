// The state of a running circuit outside the window: the two state arrays
// the automaton reacts between, as the window's reaction loop keeps them.
// The picture is what the window shows after a reaction: the values it
// computed (registers advanced when it succeeded); a reaction that cannot be
// computed leaves the state as it was.
#pragma once
#include <cstdint>
#include <vector>

#include "automaton/state_layout.h"

class b_automaton;

class simulation {
 public:
  explicit simulation(b_automaton& automaton);
  simulation(const simulation&) = delete;
  simulation& operator=(const simulation&) = delete;

  const state_layout& layout() const { return layout_; }
  // Registers at their initial values, every other signal unknown (2);
  // inputs given by set_input keep their values when keep_inputs is true.
  void init(bool keep_inputs = false);
  // Input i (in input order) for the next reaction: 0, 1 or 2.
  void set_input(int i, int value) { current_[layout_.inputs()[i]] = value; }
  int input(int i) const { return current_[layout_.inputs()[i]]; }
  // One reaction from the state and the inputs as they stand; true when it
  // was computed and the registers advanced.
  bool react();

  // Every slot's value after the last reaction (before the first one, the
  // state itself).
  const int* picture() const { return picture_; }
  // The state the last reaction started from: its registers and inputs.
  const int* before() const { return before_; }
  // The state the next reaction starts from (registers and inputs).
  const int* state() const { return current_; }
  // Reactions computed since the start, failed ones included.
  std::int64_t reactions() const { return reactions_; }

 private:
  b_automaton& automaton_;
  state_layout layout_;
  std::vector<int> first_, second_;
  int* current_;
  int* next_;
  const int* picture_;
  const int* before_;
  std::int64_t reactions_ = 0;
};
