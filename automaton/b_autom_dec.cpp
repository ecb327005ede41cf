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

// For each slot, the slot of its name's home (see b_autom_dec.h).
using home_slots = std::vector<std::size_t>;

void check_lengths(const std::list<std::string>& registers, const std::list<std::string>& next_states) {
  if (next_states.size() != registers.size()) {
    std::cerr << "Parameters error in b_autom_dec::b_autom_dec(sets)" << std::endl;
    fatal_exit(1);
  }
}

// A register has one driver, its latch: it may be neither an input nor
// loaded by two latches.
void refuse_shared_registers(const std::list<std::string>& registers, const std::set<std::string>& inputs) {
  std::set<std::string> seen;
  for (const std::string& r : registers) {
    if (inputs.count(r) != 0) {
      std::cerr << "ERROR in b_autom_dec: signal " << r << " is both a register and an input" << std::endl;
      fatal_exit(1);
    }
    if (!seen.insert(r).second) {
      std::cerr << "ERROR in b_autom_dec: register " << r << " is given by two .latch lines" << std::endl;
      fatal_exit(1);
    }
  }
}

// Every slot of the declarations, in layout order.
std::vector<slot> slots_in_layout_order(const b_autom_dec& d) {
  std::vector<slot> slots;
  slots.reserve(static_cast<std::size_t>(d.layout().size()));
  for (int i = 0; i < d.nb_state_vars; ++i) slots.push_back(slot{&d.state_vars[i], "register", i});
  for (int i = 0; i < d.nb_state_vars; ++i) slots.push_back(slot{&d.next_state_vars[i], "next-state", i});
  for (int i = 0; i < d.nb_inputs; ++i) slots.push_back(slot{&d.inputs[i], "input", i});
  for (int i = 0; i < d.nb_outputs; ++i) slots.push_back(slot{&d.outputs[i], "output", i});
  for (int i = 0; i < d.nb_locals; ++i) slots.push_back(slot{&d.locals[i], "local", i});
  return slots;
}

// The home slot of each slot's name, where its value is made: its input slot
// for an input (the value comes from outside), its register slot for a
// register, its output slot for an output (so the output's own equation is
// the cover, as the checks of constant outputs expect), otherwise its first
// slot.
home_slots find_homes(const b_autom_dec& d, const std::vector<slot>& slots) {
  const state_layout state_slots = d.layout();
  const auto n = static_cast<std::size_t>(d.nb_state_vars);
  const auto first_input = static_cast<std::size_t>(state_slots.inputs().first);
  const auto first_output = static_cast<std::size_t>(state_slots.outputs().first);
  // Each distinct name gets a number in order of first slot; home[number]
  // starts as that first slot. The locals come last and are distinct from
  // one another: only the names of the other classes enter the index.
  const auto first_local = static_cast<std::size_t>(state_slots.locals().first);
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
  for (int i = 0; i < d.nb_outputs; ++i) {
    std::size_t& h = home_of(d.outputs[i]);
    if (h >= n) h = first_output + static_cast<std::size_t>(i);
  }
  for (int i = 0; i < d.nb_inputs; ++i) home_of(d.inputs[i]) = first_input + static_cast<std::size_t>(i);

  home_slots homes(slots.size());
  for (std::size_t k = 0; k < slots.size(); ++k) homes[k] = home[number_of_slot[k]];
  return homes;
}

// A new manager and a wood on it, both sized for the given number of
// variables. The wood refers to the manager; the declarations own both.
Bddexpressionwood* new_wood(std::size_t variables) {
  auto* manager = new bddpp_manager();
  auto* wood = new Bddexpressionwood(manager);
  manager->reserve_variables(static_cast<long>(variables));
  wood->reserve_bdd_vars(static_cast<long>(variables));
  return wood;
}

// One variable per slot in layout order: a home slot's variable carries the
// name, every other slot gets a copy variable held equal to its home by an
// identity equation. Returns the copy mark of each slot. The home variables
// are named by views of the declarations' own strings, which outlive the
// manager: each signal name is held once.
std::vector<char> create_variables(Bddexpressionwood* wood, const std::vector<slot>& slots,
                                   const home_slots& homes) {
  std::vector<char> copy(slots.size(), 0);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const slot& s = slots[k];
    if (homes[k] == k) {
      wood->New_var_last_borrowed(*s.name);
    } else {
      wood->New_var_last(*s.name + " (" + s.class_name + " " + std::to_string(s.position) + ")");
      copy[k] = 1;
    }
  }
  // The identity equations come once every variable exists: a copy may
  // precede its home.
  bddpp_manager* manager = wood->manager;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (copy[k] == 0) continue;
    new Bddexpression(*slots[k].name, wood, manager->Bdd_var_by_index(static_cast<long>(k)),
                      manager->Bdd_var_by_index(static_cast<long>(homes[k])), 0, 0);
  }
  return copy;
}

}  // namespace

b_autom_dec::b_autom_dec(std::list<std::string>& registers, std::list<std::string>& next_states,
                         std::set<std::string>& inputs_, std::set<std::string>& outputs_,
                         std::set<std::string>& locals_)
    : b_autom_dec(registers, next_states, inputs_, outputs_,
                  std::vector<std::string>(locals_.begin(), locals_.end())) {}

b_autom_dec::b_autom_dec(std::list<std::string>& registers, std::list<std::string>& next_states,
                         std::set<std::string>& inputs_, std::set<std::string>& outputs_,
                         std::vector<std::string>&& locals_)
    : state_vars(nullptr),
      next_state_vars(nullptr),
      inputs(nullptr),
      outputs(nullptr),
      locals(nullptr),
      nb_state_vars(static_cast<int>(registers.size())),
      nb_inputs(static_cast<int>(inputs_.size())),
      nb_outputs(static_cast<int>(outputs_.size())),
      nb_locals(static_cast<int>(locals_.size())),
      wood(nullptr) {
  check_lengths(registers, next_states);
  refuse_shared_registers(registers, inputs_);

  state_vars = array_convert(registers);
  next_state_vars = array_convert(next_states);
  inputs = array_convert(inputs_);
  outputs = array_convert(outputs_);
  locals = array_convert(std::move(locals_));

  const std::vector<slot> slots = slots_in_layout_order(*this);
  wood = new_wood(slots.size());
  may_stay_unknown = create_variables(wood, slots, find_homes(*this, slots));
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
