/*
 * Writes the reader's refusal, the .names blocks on a combinational loop and the signals nothing
 * defines as located lines in the editors' form. Each line is prefixed by place, and variable
 * indices are turned into names through the BDD manager of the automaton's wood.
 */
#include "app/run/located_errors.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

namespace {

std::string place(const std::string& file, source_location at) {
  std::string text = file;
  // A line of 0 or less drops both numbers, and a column is only shown after a line: {12, 0} gives
  // "f.blif:12: ", and {0, 5} gives "f.blif: ".
  if (at.line > 0) text += ":" + std::to_string(at.line);
  if (at.line > 0 && at.column > 0) text += ":" + std::to_string(at.column);
  return text + ": ";
}

}  // namespace

std::string located_refusal(const std::string& file, const blif_refusal& refusal) {
  if (refusal.message.empty()) return {};
  return place(file, refusal.where) + "error: " + refusal.message + "\n";
}

std::string located_loop(const std::string& file, b_automaton* automaton, const blif_signal_lines& lines,
                         const std::list<long>& loop) {
  Bddexpressionwood* wood = automaton->wood_associee();
  std::vector<std::pair<int, long>> blocks;  // line, variable
  // Variables with no defining line of their own, 0 or less, are skipped, so they produce no
  // message.
  for (long index : wood->on_cycles(loop))
    if (const int line = lines.defining_line(index); line > 0) blocks.push_back({line, index});
  std::sort(blocks.begin(), blocks.end());
  std::string text;
  for (const auto& [line, index] : blocks)
    text += place(file, {line, 0}) + "error: the .names block of " + wood->manager->Name_var_by_index(index) +
            " is on a combinational loop\n";
  return text;
}

std::string located_undefined(const std::string& file, b_automaton* automaton, const blif_signal_lines& lines,
                              const std::list<std::string>& undefined) {
  bddpp_manager* manager = automaton->wood_associee()->manager;
  std::string text;
  // Each undefined name is looked up again by name to find its first use; a line of 0 or less
  // leaves just "FILE: " before the warning.
  for (const std::string& name : undefined)
    text += place(file, {lines.first_use_line(manager->Index_var_by_name(name)), 0}) + "warning: " + name +
            " is used but no .names block defines it\n";
  return text;
}
