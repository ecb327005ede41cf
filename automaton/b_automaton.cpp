// The automaton: names, initial state, ordering and one reaction.
#include "automaton/b_automaton.h"

#include "automaton/b_reaction_program.h"

#include <algorithm>
#include <iostream>
#include <vector>

// The names, counts and wood are the declarations' own pointers, so the declarations must outlive
// the automaton. initial_values always has room for at least one int, so a circuit without
// registers still gets an array, and it starts at all zeros.
b_automaton::b_automaton(b_autom_dec* declarations, int* initial, bdd assertion_, bdd invariant_)
    : state_vars(declarations->state_vars),
      next_state_vars(declarations->next_state_vars),
      inputs(declarations->inputs),
      outputs(declarations->outputs),
      locals(declarations->locals),
      nb_state_vars_(declarations->nb_state_vars),
      nb_inputs_(declarations->nb_inputs),
      nb_outputs_(declarations->nb_outputs),
      nb_locals_(declarations->nb_locals),
      nb_level(0),
      wood(declarations->wood),
      initial_values(new int[static_cast<std::size_t>(std::max(nb_state_vars_, 1))]()),
      may_stay_unknown(declarations->may_stay_unknown),
      assertion(assertion_),
      invariant(invariant_) {
  // When initial is given it must hold nb_state_vars_ ints; when it is null, every register keeps
  // its initial value of 0.
  if (initial != nullptr) std::copy(initial, initial + nb_state_vars_, initial_values);
  keep_outputs_registers_equations();
}

b_automaton::~b_automaton() { delete[] initial_values; }

void b_automaton::keep_outputs_registers_equations() {
  // Gives user type 1 to each equation defined at a next-state or output slot. A slot without an
  // equation is skipped.
  Bddexpression** table = wood->Exp_table();
  const state_layout state_slots = layout();
  for (const slot_span span : {state_slots.next_registers(), state_slots.outputs()})
    for (int k = span.first; k < span.end(); ++k)
      if (table[k] != nullptr) table[k]->setUserType(1);
}

namespace {

// An index out of range prints the message and returns "?" instead of ending the program. A class
// with no names, whose array is null, always takes this path.
std::string name_in(const std::string* names, int count, int i, const char* message) {
  if (i >= 0 && i < count) return names[i];
  std::cerr << message << std::endl;
  return "?";
}

}  // namespace

std::string b_automaton::nom_state_var(int i) const {
  return name_in(state_vars, nb_state_vars_, i, "dans b_automaton::nom_state_var() : indice hors limite !");
}

std::string b_automaton::nom_input(int i) const {
  return name_in(inputs, nb_inputs_, i, "dans b_automaton::nom_input() : indice hors limite !");
}

std::string b_automaton::nom_output(int i) const {
  return name_in(outputs, nb_outputs_, i, "dans b_automaton::nom_output() : indice hors limite !");
}

std::string b_automaton::nom_local(int i) const {
  return name_in(locals, nb_locals_, i, "dans b_automaton::nom_local() : indice hors limite !");
}

// Dates the wood from scratch, keeps the date count as nb_level, and returns the list that
// loop_detection reports.
std::list<long> b_automaton::sort() {
  wood->reset_dates();
  nb_level = static_cast<int>(wood->compute_dates());
  return wood->loop_detection();
}

// Checks the next-state slots and every slot from the first output to the last variable, which
// covers outputs and locals. Register and input slots are not checked here.
std::list<std::string> b_automaton::identify_undef_variables() {
  std::list<std::string> undefined;
  bddpp_manager* m = wood->manager;
  const state_layout state_slots = layout();
  const long v = m->variables_number;
  auto check = [&](long i) {
    if (wood->exp_by_bdd(m->Bdd_var_by_index(i)) == nullptr) undefined.push_back(m->Name_var_by_index(i));
  };
  for (long i = state_slots.next_registers().first; i < state_slots.next_registers().end(); ++i) check(i);
  for (long i = state_slots.outputs().first; i < v; ++i) check(i);
  return undefined;
}

// Registers take their initial values and every other variable starts at 2, the unknown value. For
// example, with 2 registers and 8 variables, values[0..1] are initial and values[2..7] are 2.
// values must hold Nb_bdd_vars() ints.
int b_automaton::etat_init(int* values) {
  const long v = wood->Nb_bdd_vars();
  const long n = std::min<long>(nb_state_vars_, v);
  for (long i = 0; i < n; ++i) values[i] = initial_values[i];
  for (long i = n; i < v; ++i) values[i] = 2;
  return static_cast<int>(v);
}

// Next-state i sits at n + i and register i at i. With n = 3, next[3..5] is copied onto
// next[0..2].
void b_automaton::advance_registers(int* values) const {
  const state_layout state_slots = layout();
  std::copy(values + state_slots.next_registers().first, values + state_slots.next_registers().end(),
            values + state_slots.registers().first);
}

b_reaction_program& b_automaton::compiled_program(const std::vector<long>& order) {
  // The program is built on first use and compiled again whenever it no longer matches the wood.
  if (program == nullptr) program = std::make_unique<b_reaction_program>();
  if (!program->matches(*wood)) program->compile(wood->manager, wood, order, may_stay_unknown);
  return *program;
}

int b_automaton::react_following(int* current, int* next, const std::vector<int32_t>* state_changes,
                                 bool* followed, bool* by_program) {
  *followed = false;
  *by_program = false;
  const std::vector<long>& order = wood->earliest_order();
  // Without an order, or with fast evaluation off, this takes the plain path and leaves both flags
  // false.
  if (order.empty() || !fast_evaluation) return evaluation_etat_suivant(current, 0, next);
  bddpp_manager* m = wood->manager;
  b_reaction_program& p = compiled_program(order);
  *by_program = true;
  // A true result means the reaction failed, so 0 is returned. When the reaction was followed, the
  // registers are not advanced here.
  if (p.run_following(m, wood->exp_table, current, m->variables_number, next, state_changes, followed))
    return 0;
  if (!*followed) advance_registers(next);
  return 1;
}

int b_automaton::evaluation_etat_suivant(int* current, int /*flag*/, int* next) {
  bddpp_manager* m = wood->manager;
  const long v = m->variables_number;
  // The order never changes once the wood is dated: it is kept by the wood
  // and rebuilt only when its serial changes.
  const std::vector<long>& order = wood->earliest_order();
  // Slots that no equation writes, such as inputs and registers, carry over their current values.
  // With an empty order, next is just current and the result is 0.
  if (order.empty() || !fast_evaluation) std::copy(current, current + v, next);
  if (order.empty()) return 0;
  if (fast_evaluation) {
    // The program copies current into next as it stores its results.
    if (compiled_program(order).run(m, wood->exp_table, current, v, next)) return 0;
    advance_registers(next);
    return 1;
  }
  bool unknown = false;
  Bddexpression** table = wood->exp_table;
  const std::size_t count = order.size();
  constexpr std::size_t ahead = 8;  // equations are scattered in memory: fetch early
  // Equations are fetched 8 ahead, both the object and its next 64 bytes, and each definition's
  // BDD node 4 ahead, once its equation has arrived.
  for (std::size_t j = 0; j < count; ++j) {
    if (j + ahead < count) {
      const Bddexpression* later = table[order[j + ahead]];
      __builtin_prefetch(later);
      __builtin_prefetch(reinterpret_cast<const char*>(later) + 64);
    }
    if (j + ahead / 2 < count) __builtin_prefetch(table[order[j + ahead / 2]]->definition.node);
    const long k = order[j];
    const Bddexpression* e = table[k];
    // Evaluation reads next, which already holds the results of the equations earlier in the
    // order.
    const int b = m->Bdd_eval_for_literal(e->definition, next);
    next[k] = b;  // an equation is stored at its left member's index
    // An unknown result is only recorded, so every equation is still computed. Copy slots are
    // exempt through unknown_allowed.
    if (b == 2 && !unknown_allowed(k)) unknown = true;
  }
  // On failure the registers keep their old values.
  if (unknown) return 0;
  advance_registers(next);
  return 1;
}
