#include "app/run/located_errors.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "app/run/import_hint.h"
#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

namespace {

std::string place(const std::string& file, source_location at) {
  std::string text = file;
  if (at.line > 0) text += ":" + std::to_string(at.line);
  if (at.line > 0 && at.column > 0) text += ":" + std::to_string(at.column);
  return text + ": ";
}

// The variables of `loop` that lie on a cycle of the dependencies among
// them: the strongly connected components with more than one variable, or
// one that reads itself (Tarjan's, without recursion: loops can be long).
std::vector<long> on_cycles(Bddexpressionwood* wood, const std::list<long>& loop) {
  const std::vector<long> vertices(loop.begin(), loop.end());
  std::vector<int> vertex_of(static_cast<std::size_t>(wood->Nb_bdd_vars()), -1);
  for (std::size_t v = 0; v < vertices.size(); ++v)
    vertex_of[static_cast<std::size_t>(vertices[v])] = static_cast<int>(v);
  std::vector<std::vector<int>> reads(vertices.size());
  std::vector<bool> reads_itself(vertices.size(), false);
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const Bddexpression* e = wood->exp_by_index(vertices[v]);
    if (e == nullptr) continue;
    for (long d : e->dependances) {
      if (d < 0 || static_cast<std::size_t>(d) >= vertex_of.size() ||
          vertex_of[static_cast<std::size_t>(d)] < 0)
        continue;
      reads[v].push_back(vertex_of[static_cast<std::size_t>(d)]);
      if (d == vertices[v]) reads_itself[v] = true;
    }
  }

  const int n = static_cast<int>(vertices.size());
  std::vector<int> number(vertices.size(), -1), low(vertices.size(), 0);
  std::vector<bool> on_stack(vertices.size(), false);
  std::vector<int> stack;
  std::vector<std::pair<int, std::size_t>> walk;  // vertex, next edge
  std::vector<long> found;
  int next_number = 0;
  for (int root = 0; root < n; ++root) {
    if (number[static_cast<std::size_t>(root)] >= 0) continue;
    walk.push_back({root, 0});
    while (!walk.empty()) {
      auto& [v, edge] = walk.back();
      const auto sv = static_cast<std::size_t>(v);
      if (edge == 0 && number[sv] < 0) {
        number[sv] = low[sv] = next_number++;
        stack.push_back(v);
        on_stack[sv] = true;
      }
      if (edge < reads[sv].size()) {
        const int w = reads[sv][edge++];
        const auto sw = static_cast<std::size_t>(w);
        if (number[sw] < 0)
          walk.push_back({w, 0});
        else if (on_stack[sw])
          low[sv] = std::min(low[sv], number[sw]);
        continue;
      }
      if (low[sv] == number[sv]) {
        std::vector<int> component;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(w)] = false;
          component.push_back(w);
        } while (w != v);
        if (component.size() > 1 || reads_itself[sv])
          for (int c : component) found.push_back(vertices[static_cast<std::size_t>(c)]);
      }
      const int done = v;
      walk.pop_back();
      if (!walk.empty()) {
        const auto parent = static_cast<std::size_t>(walk.back().first);
        low[parent] = std::min(low[parent], low[static_cast<std::size_t>(done)]);
      }
    }
  }
  return found;
}

}  // namespace

std::string located_refusal(const std::string& file, const blif_refusal& refusal) {
  if (refusal.message.empty()) return {};
  return place(file, refusal.where) + "error: " + refusal.message + "\n";
}

blif_refusal_handler print_located_refusals(const std::string& file) {
  // Several refusals can end one reading (a clash of names): the hint about
  // the importer is said once, after the first refusal it follows.
  return [file, hinted = false](const blif_refusal& refusal) mutable {
    std::cerr << located_refusal(file, refusal);
    if (!hinted) {
      const std::string hint = import_hint(file, refusal);
      std::cerr << hint;
      hinted = !hint.empty();
    }
    std::cerr << std::flush;
  };
}

std::string located_loop(const std::string& file, b_automaton* automaton, const blif_signal_lines& lines,
                         const std::list<long>& loop) {
  Bddexpressionwood* wood = automaton->wood_associee();
  std::vector<std::pair<int, long>> blocks;  // line, variable
  for (long index : on_cycles(wood, loop))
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
  for (const std::string& name : undefined)
    text += place(file, {lines.first_use_line(manager->Index_var_by_name(name)), 0}) + "warning: " + name +
            " is used but no .names block defines it\n";
  return text;
}
