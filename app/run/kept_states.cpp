/*
 * Turns an unknown_cause into a sentence naming the blocked signal and where its unknown value
 * comes from, and counts the reactions that kept their state. kept explains only the first such
 * reaction, so a long run writes the explanation once, and closing_line then gives the total
 * against the reactions run. Signal names come from the variable indices through the BDD manager
 * of the circuit's automaton.
 */
#include "app/run/kept_states.h"

#include "app/run/checked_circuit.h"
#include "automaton/b_automaton.h"
#include "automaton/unknown_cause.h"
#include "bdd/bddpp.h"

namespace {

// Where a signal that nothing defines is first used, as the located
// warning of the reading gave it.
std::string first_use(const checked_circuit& circuit, long variable) {
  // A line of 0 or less means no use was located, and then the suffix is left out entirely.
  const int line = circuit.lines.first_use_line(variable);
  return line > 0 ? " (used at " + circuit.file + ":" + std::to_string(line) + ")" : std::string();
}

}  // namespace

std::string unknown_explanation(const checked_circuit& circuit, const unknown_cause& cause) {
  bddpp_manager* m = circuit.automaton->wood_associee()->manager;
  auto name = [m](long variable) { return m->Name_var_by_index(variable); };
  // A negative blocked index means the walk reached no single signal, so only the general sentence
  // can be given.
  if (cause.blocked < 0) return "some value is unknown";
  std::string text = name(cause.blocked) + " is unknown";
  switch (cause.source_kind) {
    case unknown_cause::kind::input:
      return text + " because input " + name(cause.source) + " is unknown";
    case unknown_cause::kind::register_:
      return text + " because register " + name(cause.source) + " is unknown";
    case unknown_cause::kind::undefined:
      // A register index here means the undefined signal reaches the blocked one through what that
      // register loads, so the register is named before the undefined signal.
      if (cause.through_register >= 0)
        return text + " because register " + name(cause.through_register) +
               " is unknown: no .names block defines what it loads, " + name(cause.source) +
               first_use(circuit, cause.source);
      return text + " because no .names block defines " + name(cause.source) +
             first_use(circuit, cause.source);
    case unknown_cause::kind::none:
      break;
  }
  return text;
}

std::string kept_states::kept(std::int64_t reaction, const int* values) {
  // The post-increment counts every call, but only the first one, made while count_ was still 0,
  // goes on to build an explanation.
  if (count_++ != 0) return {};
  const unknown_cause cause = find_unknown_cause(*circuit_.automaton, values);
  return "quillet-run: reaction " + std::to_string(reaction) +
         " kept its state: " + unknown_explanation(circuit_, cause) + "\n";
}

std::string kept_states::closing_line(std::int64_t reactions) const {
  if (count_ == 0) return {};
  return "quillet-run: reactions that kept their state: " + std::to_string(count_) + " of " +
         std::to_string(reactions) + "\n";
}
