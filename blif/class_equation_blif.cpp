#include "blif/class_equation_blif.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "bdd/bddpp.h"
#include "util/fatal.h"
#include "wood/Bddexpression.h"

class_equation_blif::class_equation_blif() = default;

class_equation_blif::~class_equation_blif() = default;

void class_equation_blif::add_vars(std::list<std::string>& names) {
  if (&names != &vars) vars = names;
}

void class_equation_blif::add_pla(std::list<std::list<int>>& rows) {
  if (&rows != &pla) pla = rows;
}

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* wood) {
  if (vars.empty()) return nullptr;  // the grammar always gives a name
  bddpp_manager* manager = wood->manager;
  const std::size_t n = vars.size();
  const std::string& defined = vars.back();
  bdd left = manager->Bdd_var_by_name(defined);

  // The input columns' variables, looked up once per block (the lookup has
  // no side effect, so this is the same as looking up at every use).
  //
  // A row's product is the AND of its literals, which is the same function
  // and so the same node in whatever order they are taken. Taken in column
  // order, a literal whose variable comes after those of the product so far
  // rebuilds the whole product: a row of n literals in the variable order
  // costs n*n/2 nodes. Taken from the last variable of the order to the
  // first, each literal puts one node on top of the product.
  struct column {
    bdd variable;
    long index;  // in the variable order; -1 for a name that is no variable
    std::size_t position;
  };
  std::vector<column> bottom_up;
  bottom_up.reserve(n - 1);
  for (auto name = vars.begin(); bottom_up.size() + 1 < n; ++name) {
    const bdd v = manager->Bdd_var_by_name(*name);
    bottom_up.push_back(column{v, manager->Bdd_if_index(v), bottom_up.size()});
  }
  std::sort(bottom_up.begin(), bottom_up.end(), [](const column& a, const column& b) {
    return a.index != b.index ? a.index > b.index : a.position < b.position;
  });

  std::vector<bdd> products;
  products.reserve(pla.size());
  std::vector<int> values;
  values.reserve(n);
  bool on_rows = false;
  bool off_rows = false;
  for (const std::list<int>& row : pla) {
    if (row.size() > n) {
      std::cerr << "error in blif definition about " << defined << " variable" << std::endl;
      fatal_exit(1);
    }
    values.assign(row.begin(), row.end());
    // A short row covers its leading columns only.
    bdd p = manager->Bdd_one();
    for (const column& c : bottom_up) {
      if (c.position >= values.size()) continue;
      if (values[c.position] == 0) {
        p = manager->Bdd_and(p, manager->Bdd_not(c.variable));
      } else if (values[c.position] == 1) {
        p = manager->Bdd_and(p, c.variable);
      }
    }
    // A row without an output value (fewer values than names) is an ON row.
    if (row.size() == n && row.back() == 0) {
      off_rows = true;
    } else {
      on_rows = true;
    }
    products.push_back(p);
  }

  if (on_rows && off_rows) {
    std::cerr << "error in blif definition about " << defined
              << " variable: its cover mixes rows ending in 1 (or \"-\") with rows ending in 0" << std::endl;
    fatal_exit(1);
  }

  bdd f = manager->Bdd_zero();
  for (const bdd& p : products) f = manager->Bdd_or(f, p);
  if (off_rows) f = manager->Bdd_not(f);

  return new Bddexpression(defined, wood, left, f, 0, 0);
}
