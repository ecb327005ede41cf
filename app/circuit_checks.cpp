/*
 * Reports the problems of a freshly read circuit through the wood of expressions and its BDD
 * manager: outputs that lack an equation or have a constant one, the earliest variables of a
 * dependency loop, and the text naming undefined signals. Nothing here changes the circuit.
 */
#include "app/circuit_checks.h"

#include <iostream>

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

void print_constant_outputs(b_automaton* automaton) {
  Bddexpressionwood* wood = automaton->wood_associee();
  for (int i = 0; i < automaton->nb_outputs(); ++i) {
    const long index = automaton->layout().outputs()[i];
    Bddexpression* e = wood->exp_by_index(index);
    if (e == nullptr) {
      std::cerr << "WARNING: Output " << wood->manager->Name_var_by_index(index) << " hasn't equation ..."
                << std::endl;
      continue;
    }
    const bdd definition = e->definition;
    const std::string name(e->name);
    // Each output's definition is tested against false, then against true, and each test warns on
    // its own.
    if (wood->manager->Bdd_is_tautology(definition, 0) != 0)
      std::cerr << "WARNING: Output " << name << " is always false ..." << std::endl;
    if (wood->manager->Bdd_is_tautology(definition, 1) != 0)
      std::cerr << "WARNING: Output " << name << " is always true ..." << std::endl;
  }
}

std::list<long> min_early(Bddexpressionwood* wood, std::list<long> indices) {
  std::list<long> result;
  if (indices.empty()) return result;
  const Bddexpression* first = wood->exp_by_index(indices.front());
  long m = first != nullptr ? first->early_date : 0;
  // Two passes: the first finds the smallest early date, and the second keeps every index with
  // that date in the given order, so ties all stay (dates 3, 1, 1 keep both indices dated 1).
  for (long index : indices) {
    const Bddexpression* e = wood->exp_by_index(index);
    if (e != nullptr && e->early_date < m) m = e->early_date;
  }
  for (long index : indices) {
    const Bddexpression* e = wood->exp_by_index(index);
    if (e != nullptr && e->early_date == m) result.push_back(index);
  }
  return result;
}

void write_loop_report(std::ostream& out, Bddexpressionwood* wood, const std::list<long>& loop) {
  out << "ERROR DEPENDANCE LOOP DETECTED!" << std::endl;
  out << "ABOUT VARIABLES: " << std::endl;
  // Only the earliest-dated loop variables get a dependency tree, and the full wood is printed
  // after them.
  for (long index : min_early(wood, loop)) {
    wood->stat_early_dep(out, index);
    out << std::endl;
  }
  out << "ASSOCIATED WOOD:" << std::endl;
  out << *wood << std::endl;
}

std::string undefined_signals_text(const std::list<std::string>& names) {
  std::string text =
      "   WARNING: \n\n The following list of variables\n are not fixed with a boolean value:\n\n";
  for (const auto& name : names) text += "   - " + name + "\n";
  return text;
}
