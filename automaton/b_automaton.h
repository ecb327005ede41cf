// The synchronous machine the simulator runs: the declared names (shared with
// the declarations), the registers' initial values and the wood's equations.
// Values of all signals travel as literal arrays, one int per variable index
// (0 false, 1 true, 2 unknown), in the layout of state_layout.h (the
// declarations, b_autom_dec.h, say which name has which slot).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/state_layout.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

class b_reaction_program;

class b_automaton {
 public:
  std::string* state_vars;  // the declarations' arrays, not copied
  std::string* next_state_vars;
  std::string* inputs;
  std::string* outputs;
  std::string* locals;
  // The four counts (the accessors nb_state_vars() ... read them).
  int nb_state_vars_;
  int nb_inputs_;
  int nb_outputs_;
  int nb_locals_;
  int nb_level;  // the wood's nb_level after sort
  Bddexpressionwood* wood;
  int* initial_values;                 // owned: one per register, in register order
  std::vector<char> may_stay_unknown;  // the declarations' (b_autom_dec.h)
  // Whether variable k's equation may give unknown without failing a reaction.
  bool unknown_allowed(long k) const {
    return k >= 0 && static_cast<std::size_t>(k) < may_stay_unknown.size() &&
           may_stay_unknown[static_cast<std::size_t>(k)] != 0;
  }
  bdd assertion;
  bdd invariant;

  // initial: register i's initial value at entry i (nb_state_vars entries).
  b_automaton(b_autom_dec* declarations, int* initial, bdd assertion, bdd invariant);
  ~b_automaton();
  b_automaton(const b_automaton&) = delete;
  b_automaton& operator=(const b_automaton&) = delete;

  // Marks the equations of next-state variables and outputs with usertype 1.
  void keep_outputs_registers_equations();

  int nb_state_vars() const { return nb_state_vars_; }
  int nb_inputs() const { return nb_inputs_; }
  int nb_outputs() const { return nb_outputs_; }
  int nb_locals() const { return nb_locals_; }
  // Where each class lies in a state array.
  state_layout layout() const { return {nb_state_vars_, nb_inputs_, nb_outputs_, nb_locals_}; }
  // The i-th declared name of the class; "?" and a message when i is out of range.
  std::string nom_state_var(int i) const;
  std::string nom_input(int i) const;
  std::string nom_output(int i) const;
  std::string nom_local(int i) const;
  Bddexpressionwood* wood_associee() { return wood; }

  // Dates the equations; returns the loop list (empty: no combinational loop).
  std::list<long> sort();
  // Names of the next-state variables, outputs and locals without equation.
  std::list<std::string> identify_undef_variables();
  // Registers at their initial values, every other entry 2; returns V.
  int etat_init(int* values);
  // One reaction from current into next (both V ints); 1 on success, 0 when
  // some equation stays unknown (registers then not advanced).
  int evaluation_etat_suivant(int* current, int flag, int* next);
  // The same for the reaction driver, which keeps next between reactions:
  // state_changes lists the entries of current changed since the program's
  // last reaction (null when unknown). When *followed is set, the compiled
  // program followed the changes and left next and the registers to the
  // caller (b_reaction_program::run_following); by_program says whether
  // the compiled program ran.
  int react_following(int* current, int* next, const std::vector<int32_t>* state_changes, bool* followed,
                      bool* by_program);

  // The reaction runs the equations compiled into truth tables (see
  // b_reaction_program.h), rebuilt whenever the wood's serial changes
  // (its equations or dates); off, every equation is evaluated by the
  // manager's Bdd_eval_for_literal. Both give the same results; the switch
  // is there to check exactly that. On by default.
  void use_reaction_program(bool on) { fast_evaluation = on; }
  bool uses_reaction_program() const { return fast_evaluation; }
  // The compiled program (null before the first fast reaction).
  const b_reaction_program* reaction_program() const { return program.get(); }
  // The registers take their next values, after a reaction that succeeded
  // (or one whose unknowns are carried).
  void advance_registers(int* values) const;

 private:
  // The reaction program, compiled anew when the wood changed since.
  b_reaction_program& compiled_program(const std::vector<long>& order);

  bool fast_evaluation = true;
  std::unique_ptr<b_reaction_program> program;
};
