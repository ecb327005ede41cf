// The declared names of one circuit in five classes (registers, next-state
// names, inputs, outputs, locals). Creating the declarations creates the BDD
// manager, the wood and one BDD variable per slot of every class; the
// declarations own the manager and the wood. The five name arrays are the
// one copy of the signal names: the manager's variables and the equations
// view them, so they are never changed and go after the manager.
//
// Variable layout (state_layout.h). With n registers, ni inputs, no outputs
// and nl locals the manager gets exactly V = 2n + ni + no + nl variables,
// one per slot:
//   register i     -> index i
//   next-state i   -> index n + i
//   input i        -> index 2n + i
//   output i       -> index 2n + ni + i
//   local i        -> index 2n + ni + no + i
// and the name accessors (nom_input, ...) return the declared names.
//
// Names in several classes. A name may stand in several slots (a register
// that is also an output, a latch loading another register or an input or
// an output, two latches loading one signal). Each such name has one home
// slot, whose variable carries the name itself: its input slot when the name
// is an input, else its register slot when it is a register, else its output
// slot when it is an output, otherwise its first slot in the order above
// (the first latch loading it, or its local slot). Every other slot
// of the name gets a variable of its own, named "<name> (<class> <i>)" (it
// contains a blank, so no BLIF word can take it), defined by an identity
// equation on the home variable: it always carries the home's value. Such a
// copy is the same signal as its home, so an unknown value in it does not
// make a reaction fail by itself (the home's own equation decides that).
// Bdd_var_by_name(name), Index_var_by_name(name) and ident_associe(name)
// give the home variable.
//
// Refused (message on standard error naming the signal, exit status 1):
//   "ERROR in b_autom_dec: signal <name> is both a register and an input"
//   "ERROR in b_autom_dec: register <name> is given by two .latch lines"
//
// How the reader declares a circuit:
//   registers    the second word of every .latch line, in file order;
//   next_states  the first word of every .latch line, in file order, entry i
//                from the same line as registers entry i (repetitions kept);
//   inputs       the words after .inputs; outputs: the words after .outputs;
//   locals       every other signal name: leave out the inputs, outputs,
//                registers and next-state names (a name given there as well
//                would only get a useless copy slot).
// A register or next-state name may also stand in inputs or outputs: pass
// those classes as the file declares them, nothing removed (only a register
// that is also an input is refused).
// Then, for every .names block, build the definition over
// Bdd_var_by_name(...) of the manager and create
//   new Bddexpression(defined_name, wood_associee(),
//                     manager->Bdd_var_by_name(defined_name), f, 0, 0);
// the equation enters the wood by itself. For every .latch line store the
// initial value at initial_values[ident_associe(register name)], which lies in
// 0 .. nb_state_vars - 1 (an array of nb_state_vars ints). Never create
// variables yourself: every name has its variable once the declarations exist.
#pragma once

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "automaton/state_layout.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

class b_autom_dec {
 public:
  std::string* state_vars;       // nb_state_vars names, or null
  std::string* next_state_vars;  // entry i: the next-state name of register i
  std::string* inputs;           // ascending byte order
  std::string* outputs;
  std::string* locals;
  int nb_state_vars;
  int nb_inputs;
  int nb_outputs;
  int nb_locals;
  Bddexpressionwood* wood;  // owned, with its manager
  // Per variable index: 1 for an equation whose unknown result does not fail
  // a reaction (the identity equation of a slot that copies its name's home
  // variable), 0 otherwise.
  std::vector<char> may_stay_unknown;

  b_autom_dec(std::list<std::string>& registers, std::list<std::string>& next_states,
              std::set<std::string>& inputs, std::set<std::string>& outputs, std::set<std::string>& locals);
  // The same with the locals in a set's order (increasing bytes, each
  // once), taken over without copying their text.
  b_autom_dec(std::list<std::string>& registers, std::list<std::string>& next_states,
              std::set<std::string>& inputs, std::set<std::string>& outputs,
              std::vector<std::string>&& locals);
  // Releases the name arrays, the wood (and its equations) and the manager.
  // The simulator never calls it; an automaton built on these declarations
  // must not be used afterwards.
  ~b_autom_dec();
  b_autom_dec(const b_autom_dec&) = delete;
  b_autom_dec& operator=(const b_autom_dec&) = delete;

  state_layout layout() const { return {nb_state_vars, nb_inputs, nb_outputs, nb_locals}; }
  bddpp_manager* manager_associe();
  Bddexpressionwood* wood_associee();
  // The variable index of the name (its home variable); -1 when unknown.
  long ident_associe(const std::string& name);
};

// A new array holding the container's elements in iteration order; null when
// the container is empty. A container given to be consumed gives its
// strings up instead of having them copied.
template <class C>
std::string* array_convert(C&& c) {
  if (c.empty()) return nullptr;
  auto* a = new std::string[c.size()];
  if constexpr (std::is_rvalue_reference_v<C&&>)
    std::move(c.begin(), c.end(), a);
  else
    std::copy(c.begin(), c.end(), a);
  return a;
}
