// The two state arrays a running circuit reacts between, and their swap
// after a reaction that succeeded. The window's loop, the batch run and the
// session drive their circuit through it. Every write into the state goes
// through the driver (set_input, inputs_for_writing, init), so that it
// knows what changed between two reactions: where the compiled program
// follows the changes, a reaction then writes only the entries in which
// the two arrays differ, and costs what the changes reach.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "automaton/state_layout.h"

class b_automaton;

class reaction_driver {
 public:
  // Starts at the automaton's initial state (etat_init).
  explicit reaction_driver(b_automaton& automaton);
  reaction_driver(const reaction_driver&) = delete;
  reaction_driver& operator=(const reaction_driver&) = delete;

  const state_layout& layout() const { return layout_; }
  // Registers at their initial values, every other signal unknown (2);
  // the inputs keep their values when keep_inputs is true.
  void init(bool keep_inputs = false);
  // Input i (in input order) for the next reaction: 0, 1 or 2.
  void set_input(int i, int value);
  int input(int i) const { return current_[layout_.inputs()[i]]; }
  // The inputs of the next reaction, for a caller that writes them in
  // place (nb_inputs entries); valid until the next call to the driver.
  int* inputs_for_writing();
  // One reaction from the state and the inputs as they stand; true when it
  // was computed and the registers advanced (the state is then its
  // result), false when some value stayed unknown (the state is kept).
  // With unknowns carried, every reaction advances the registers to their
  // next values, unknown or not, and returns true.
  bool react();
  // Whether reactions carry unknown values into the registers rather than
  // keep the state (by default they keep it).
  void carry_unknowns(bool carry) { carry_ = carry; }
  // Whether the last reaction met a value that stayed unknown where the
  // keeping rule would have kept the state.
  bool last_met_unknown() const { return last_met_unknown_; }
  // Sets register r (in register order) of the state the next reaction
  // starts from: 0, 1 or 2.
  void set_register(int r, int value);

  // Every slot's value after the last reaction, failed or not (before the
  // first one, the state itself).
  const int* after_last_reaction() const { return after_; }
  // The state the last reaction started from: its registers and inputs.
  const int* before_last_reaction() const { return before_; }
  // The state the next reaction starts from.
  const int* state() const { return current_; }
  // Reactions computed since the start, failed ones included.
  std::int64_t reactions() const { return reactions_; }

 private:
  b_automaton& automaton_;
  state_layout layout_;
  std::vector<int> first_, second_;
  int* current_;
  int* next_;
  const int* after_;
  const int* before_;
  std::int64_t reactions_ = 0;
  bool carry_ = false;
  bool last_met_unknown_ = false;

  // A list of state entries, or every entry (all).
  struct entries {
    std::vector<int32_t> list;
    bool all = true;
    void set_all() {
      all = true;
      list.clear();
    }
    void set_none() {
      all = false;
      list.clear();
    }
  };
  // Entries of current written since the last reaction (and the registers
  // it advanced).
  entries written_;
  // Entries where next may differ from current.
  entries apart_;
  // Entries where the results of the reactions failed since current was
  // made may differ from it.
  entries since_made_;
  // The compiled program's reactions after the driver's last one, -1 when
  // that one did not run it: the program's loads then hold current.
  std::int64_t program_reactions_ = -1;
  // Whether no register is defined by an equation, for the compilation
  // numbered registers_checked_for_.
  bool registers_free_ = false;
  std::size_t registers_checked_for_ = 0;
  std::vector<int32_t> changes_;  // the last reaction's, reused
  // The entries a reaction advanced, reused; and every register, copied
  // into it after a reaction that wrote next whole.
  entries advanced_;
  std::vector<int32_t> every_register_;

  // After a reaction that followed the changes: next written where it
  // differs, the registers advanced when computed (advanced: those that
  // moved). Returns whether changes_ holds every entry where next and
  // current may differ.
  bool write_followed(bool computed, entries& advanced);
};
