// Circuits built straight through the declarations, as the reader would:
// covers given as rows over named columns, latch initial values stored at
// the register's variable index.
#pragma once

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"

struct circuit {
  std::list<std::string> registers, next_states;
  std::set<std::string> inputs, outputs, locals;
  std::vector<int> init;  // per latch
  std::unique_ptr<b_autom_dec> dec;
  std::unique_ptr<b_automaton> aut;

  void latch(const std::string& next, const std::string& reg, int value) {
    next_states.push_back(next);
    registers.push_back(reg);
    init.push_back(value);
  }
  void declare() { dec = std::make_unique<b_autom_dec>(registers, next_states, inputs, outputs, locals); }
  bddpp_manager& m() { return *dec->manager_associe(); }
  // ".names cols... out" with rows such as "1-0 1" (all ON or all OFF rows).
  void names(const std::vector<std::string>& cols, const std::string& out,
             const std::vector<std::string>& rows) {
    bddpp_manager& mm = m();
    bdd sum = mm.Bdd_zero();
    bool off = false;
    for (const std::string& row : rows) {
      bdd p = mm.Bdd_one();
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (row[i] == '1') p = mm.Bdd_and(p, mm.Bdd_var_by_name(cols[i]));
        if (row[i] == '0') p = mm.Bdd_and(p, mm.Bdd_not(mm.Bdd_var_by_name(cols[i])));
      }
      off = row.back() == '0';
      sum = mm.Bdd_or(sum, p);
    }
    if (off) sum = mm.Bdd_not(sum);
    new Bddexpression(out, dec->wood_associee(), mm.Bdd_var_by_name(out), sum, 0, 0);
  }
  // Builds the automaton (initial values by register index) and sorts it.
  std::list<long> build() {
    std::vector<int> values(registers.size() + 1, 0);
    auto r = registers.begin();
    for (std::size_t i = 0; i < init.size(); ++i, ++r)
      values[static_cast<std::size_t>(dec->ident_associe(*r))] = init[i];
    aut = std::make_unique<b_automaton>(dec.get(), values.data(), m().Bdd_one(), m().Bdd_zero());
    return aut->sort();
  }
  // Variables in the manager (the length of a state array).
  long V() { return m().variables_number; }
  long at(const std::string& cls, int i) {
    const state_layout l = aut->layout();
    if (cls == "reg") return l.registers()[i];
    if (cls == "next") return l.next_registers()[i];
    if (cls == "in") return l.inputs()[i];
    if (cls == "out") return l.outputs()[i];
    return l.locals()[i];
  }
  ~circuit() {
    aut.reset();
    dec.reset();
  }
};
