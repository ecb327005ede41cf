// Flattening in its plain form, kept as the oracle of blif/import/flatten:
// one recursive call per instance, the prefix of every level held as a
// string, the models found by a walk over the file. Its output is the
// output flattening must keep, cover for cover and latch for latch; it is
// fit only for small hierarchies (its depth is the C++ call stack's).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "blif/import/flatten.h"
#include "blif/import/import_error.h"
#include "blif/import/yosys_cells.h"

namespace plain {

// Searches the file's models in order and returns the first whose name matches, or nullptr when
// none does.
inline const model* find(const netlist_file& file, const std::string& name) {
  for (const model& m : file.models)
    if (m.name == name) return &m;
  return nullptr;
}

// Expands a model recursively, appending its covers and latches, and those of every model it
// instantiates, to out_.top with their signals renamed. stack_ holds the models now being
// expanded, from the top model down, so a model that is already on it is caught as a cycle.
class flattener {
 public:
  // The top model is pushed here so that an instance of the top model anywhere below it is refused
  // as instantiating itself.
  flattener(const netlist_file& file, const model& top, flat_circuit& out) : file_(file), out_(out) {
    stack_.push_back(&top);
  }

  // prefix is the chain of instance names that leads down to m, each one followed by "/". ports
  // maps m's formal port names to the caller's signals. m must be the last entry of stack_.
  void expand(const model& m, const std::string& prefix, const std::map<std::string, std::string>& ports) {
    // A connected port takes its caller's signal. Every other name becomes local to the instance:
    // t inside instance u1 of the top model becomes "u1/t". Unconnected ports are prefixed the
    // same way.
    auto actual = [&](const std::string& name) {
      const auto p = ports.find(name);
      return p != ports.end() ? p->second : prefix + name;
    };
    // Covers, latches and instances are copied by value, so the models held in the file stay
    // unchanged.
    for (cover c : m.covers) {
      for (std::string& n : c.names) n = actual(n);
      out_.top.covers.push_back(std::move(c));
    }
    for (latch l : m.latches) {
      l.d = actual(l.d);
      l.q = actual(l.q);
      // An empty control stays empty instead of turning into a prefixed name.
      if (!l.control.empty()) l.control = actual(l.control);
      out_.top.latches.push_back(std::move(l));
    }
    // k is counted for every instance of a model, named or not. So a named instance of add
    // followed by an unnamed one gives the unnamed one the name add_2.
    std::map<std::string, int> count_by_model;
    for (instance i : m.instances) {
      // Connections are renamed to this level's signals first, so a cell or a child's port map
      // already holds flat names.
      for (auto& connection : i.connections) connection.second = actual(connection.second);
      const int k = ++count_by_model[i.model];
      // A built-in cell name is expanded in place only when the file defines no model of that
      // name. A model defined in the file takes precedence.
      if (is_yosys_cell(i.model) && find(file_, i.model) == nullptr) {
        // next is the signal of the last Q connection with "$next" appended, or "?" when the cell
        // has no Q connection.
        std::string next = "?";
        for (const auto& [formal, signal] : i.connections)
          if (formal == "Q") next = signal + "$next";
        cell_expansion e = expand_yosys_cell(i, next, file_.file);
        // next is recorded as generated only when the expansion's first latch reads it as d.
        if (!e.latches.empty() && e.latches.front().d == next) out_.generated.insert(next);
        for (cover& c : e.covers) out_.top.covers.push_back(std::move(c));
        for (latch& l : e.latches) out_.top.latches.push_back(std::move(l));
        continue;
      }
      const model* child = find(file_, i.model);
      if (child == nullptr)
        throw import_error(file_.file, i.line,
                           "the .subckt of the model " + i.model + ", which is not defined in this file");
      if (child->black_box)
        throw import_error(file_.file, i.line,
                           "the .subckt of the black box " + i.model + ", which has no logic");
      // Walking the whole stack catches indirect cycles as well as direct ones, such as a
      // instantiating b, which instantiates a.
      for (const model* open : stack_)
        if (open == child)
          throw import_error(file_.file, i.line, "the model " + i.model + " instantiates itself");
      std::map<std::string, std::string> child_ports;
      for (const auto& [formal, signal] : i.connections) {
        // Each formal must be one of the child's inputs or outputs. If a formal is connected
        // twice, the later signal replaces the earlier one in child_ports.
        const bool is_port = contains(child->inputs, formal) || contains(child->outputs, formal);
        if (!is_port)
          throw import_error(file_.file, i.line, "the model " + i.model + " has no port " + formal);
        child_ports[formal] = signal;
      }
      // For example, the first unnamed instance of add under prefix "u1/" expands with prefix
      // "u1/add_1/".
      const std::string name = i.name.empty() ? i.model + "_" + std::to_string(k) : i.name;
      stack_.push_back(child);
      expand(*child, prefix + name + "/", child_ports);
      stack_.pop_back();
    }
  }

 private:
  static bool contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  }

  const netlist_file& file_;
  flat_circuit& out_;
  std::vector<const model*> stack_;
};

// An empty top selects the first model of the file. The top model's ports keep their plain names
// because it is expanded with an empty prefix and an empty port map.
inline flat_circuit flatten(const netlist_file& file, const std::string& top) {
  const model* m = top.empty() ? &file.models.front() : find(file, top);
  if (m == nullptr) throw import_error(file.file, 0, "no model named " + top + " (--top)");
  if (m->black_box) throw import_error(file.file, m->line, "the top model " + m->name + " is a black box");
  flat_circuit out;
  out.top.name = m->name;
  out.top.line = m->line;
  out.top.inputs = m->inputs;
  out.top.outputs = m->outputs;
  out.top.inputs_line = m->inputs_line;
  out.top.outputs_line = m->outputs_line;
  flattener f(file, *m, out);
  f.expand(*m, "", {});
  return out;
}

}  // namespace plain
