// Declarations: the five name classes, the manager, the wood and one
// variable per slot (see b_autom_dec.h for the layout and shared names).
#include "automaton/b_autom_dec.h"

#include <iostream>
#include <vector>

#include "util/fatal.h"
#include "util/name_index.h"

namespace {

struct slot {
  const std::string* name;
  const char* class_name;
  int position;  // within its class
};

}  // namespace

b_autom_dec::b_autom_dec(std::list<std::string>& registers, std::list<std::string>& next_states,
                         std::set<std::string>& inputs_, std::set<std::string>& outputs_,
                         std::set<std::string>& locals_)
    : state_vars(nullptr),
      next_state_vars(nullptr),
      inputs(nullptr),
      outputs(nullptr),
      locals(nullptr),
      nb_state_vars(static_cast<int>(registers.size())),
      nb_inputs(0),
      nb_outputs(0),
      nb_locals(0),
      wood(nullptr) {
  if (next_states.size() != registers.size()) {
    std::cerr << "Parameters error in b_autom_dec::b_autom_dec(sets)" << std::endl;
    fatal_exit(1);
  }
  // A register has one driver: its latch.
  std::set<std::string> seen;
  for (const std::string& r : registers) {
    if (inputs_.count(r) != 0) {
      std::cerr << "ERROR in b_autom_dec: signal " << r << " is both a register and an input" << std::endl;
      fatal_exit(1);
    }
    if (!seen.insert(r).second) {
      std::cerr << "ERROR in b_autom_dec: register " << r << " is given by two .latch lines" << std::endl;
      fatal_exit(1);
    }
  }
  nb_inputs = static_cast<int>(inputs_.size());
  nb_outputs = static_cast<int>(outputs_.size());
  nb_locals = static_cast<int>(locals_.size());
  state_vars = array_convert(registers);
  next_state_vars = array_convert(next_states);
  inputs = array_convert(inputs_);
  outputs = array_convert(outputs_);
  locals = array_convert(locals_);

  // Every slot in layout order.
  const state_layout l = layout();
  std::vector<slot> slots;
  slots.reserve(static_cast<std::size_t>(l.size()));
  for (int i = 0; i < nb_state_vars; ++i) slots.push_back(slot{&state_vars[i], "register", i});
  for (int i = 0; i < nb_state_vars; ++i) slots.push_back(slot{&next_state_vars[i], "next-state", i});
  for (int i = 0; i < nb_inputs; ++i) slots.push_back(slot{&inputs[i], "input", i});
  for (int i = 0; i < nb_outputs; ++i) slots.push_back(slot{&outputs[i], "output", i});
  for (int i = 0; i < nb_locals; ++i) slots.push_back(slot{&locals[i], "local", i});

  // The home slot of each name, where its value is made: its input slot for
  // an input (the value comes from outside), its register slot for a
  // register, its output slot for an output (so the output's own equation is
  // the cover, as the checks of constant outputs expect), otherwise its first
  // slot.
  const std::size_t n = static_cast<std::size_t>(nb_state_vars);
  const auto first_input = static_cast<std::size_t>(l.inputs().first);
  const auto first_output = static_cast<std::size_t>(l.outputs().first);
  // Each distinct name gets a number in order of first slot; home[number]
  // starts as that first slot. The locals come last and are distinct from
  // one another: only the names of the other classes enter the index.
  const auto first_local = static_cast<std::size_t>(l.locals().first);
  name_index numbers;
  std::vector<const std::string*> name_of_number;
  std::vector<std::size_t> home;
  std::vector<std::size_t> number_of_slot(slots.size());
  auto name_of = [&name_of_number](long id) -> const std::string& {
    return *name_of_number[static_cast<std::size_t>(id)];
  };
  for (std::size_t k = 0; k < slots.size(); ++k) {
    long id = numbers.find(*slots[k].name, name_of);
    if (id < 0) {
      id = static_cast<long>(home.size());
      if (k < first_local) numbers.insert(*slots[k].name, id);
      name_of_number.push_back(slots[k].name);
      home.push_back(k);
    }
    number_of_slot[k] = static_cast<std::size_t>(id);
  }
  auto home_of = [&](const std::string& name) -> std::size_t& {
    return home[static_cast<std::size_t>(numbers.find(name, name_of))];
  };
  for (int i = 0; i < nb_outputs; ++i) {
    std::size_t& h = home_of(outputs[i]);
    if (h >= n) h = first_output + static_cast<std::size_t>(i);
  }
  for (int i = 0; i < nb_inputs; ++i) home_of(inputs[i]) = first_input + static_cast<std::size_t>(i);

  auto* manager = new bddpp_manager();
  wood = new Bddexpressionwood(manager);
  manager->reserve_variables(static_cast<long>(slots.size()));
  wood->reserve_bdd_vars(static_cast<long>(slots.size()));
  std::vector<std::size_t> aliases;
  copy_slots.assign(slots.size(), 0);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const slot& s = slots[k];
    if (home[number_of_slot[k]] == k) {
      wood->New_var_last(*s.name);
    } else {
      wood->New_var_last(*s.name + " (" + s.class_name + " " + std::to_string(s.position) + ")");
      aliases.push_back(k);
      copy_slots[k] = 1;
    }
  }
  for (std::size_t k : aliases) {
    const std::string& name = *slots[k].name;
    new Bddexpression(name, wood, manager->Bdd_var_by_index(static_cast<long>(k)),
                      manager->Bdd_var_by_index(static_cast<long>(home[number_of_slot[k]])), 0, 0);
  }
}

b_autom_dec::~b_autom_dec() {
  bddpp_manager* manager = wood->manager;
  delete wood;
  delete manager;
  delete[] state_vars;
  delete[] next_state_vars;
  delete[] inputs;
  delete[] outputs;
  delete[] locals;
}

bddpp_manager* b_autom_dec::manager_associe() { return wood->manager; }

Bddexpressionwood* b_autom_dec::wood_associee() { return wood; }

long b_autom_dec::ident_associe(const std::string& name) { return wood->manager->Index_var_by_name(name); }
