#include "blif/class_equation_blif.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

class_equation_blif::class_equation_blif() = default;

class_equation_blif::~class_equation_blif() = default;

void class_equation_blif::add_vars(std::list<std::string>& names) {
  if (&names != &vars) vars = names;
}

void class_equation_blif::add_pla(std::list<std::list<int>>& rows) {
  if (&rows != &pla) pla = rows;
}

namespace {

// Whether a row of a block of n names is an OFF row: one that ends in 0 with
// all its values. A row without an output value is an ON row.
bool is_off_row(const std::list<int>& row, std::size_t n) { return row.size() == n && row.back() == 0; }

}  // namespace

class_equation_blif::cover_fault class_equation_blif::first_fault() const {
  const std::size_t n = vars.size();
  std::size_t i = 0;
  for (const std::list<int>& row : pla) {
    if (row.size() > n) return {cover_fault::long_row, i};
    ++i;
  }
  if (pla.empty()) return {};
  const bool first_off = is_off_row(pla.front(), n);
  i = 0;
  for (const std::list<int>& row : pla) {
    if (is_off_row(row, n) != first_off) return {cover_fault::mixed, i};
    ++i;
  }
  return {};
}

std::string class_equation_blif::fault_text(cover_fault fault) const {
  const std::string defined = vars.empty() ? std::string() : vars.back();
  if (fault.kind == cover_fault::mixed)
    return "error in blif definition about " + defined +
           " variable: its cover mixes rows ending in 1 (or \"-\") with rows ending in 0";
  return "error in blif definition about " + defined + " variable";
}

std::string class_equation_blif::fault_place_text(cover_fault fault) const {
  const std::string defined = vars.empty() ? std::string() : vars.back();
  if (fault.kind == cover_fault::long_row) {
    auto row = pla.begin();
    std::advance(row, static_cast<long>(fault.row));
    return "a row of " + std::to_string(row->size()) + " values in the cover of " + defined + ", which has " +
           std::to_string(vars.size()) + " names";
  }
  const bool off = is_off_row(*std::next(pla.begin(), static_cast<long>(fault.row)), vars.size());
  return std::string("the cover of ") + defined +
         " mixes rows ending in 1 (or \"-\") with rows ending in 0: " +
         (off ? "this row ends in 0, the first in 1" : "this row ends in 1, the first in 0");
}

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* wood,
                                                          std::vector<long>* indices) {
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
  if (indices != nullptr) {
    indices->resize(n);
    for (const column& c : bottom_up) (*indices)[c.position] = c.index;
    (*indices)[n - 1] = manager->Bdd_if_index(left);
  }
  std::sort(bottom_up.begin(), bottom_up.end(), [](const column& a, const column& b) {
    return a.index != b.index ? a.index > b.index : a.position < b.position;
  });

  std::vector<bdd> products;
  products.reserve(pla.size());
  std::vector<int> values;
  values.reserve(n);
  bool off_rows = false;  // all rows are of one kind (first_fault)
  for (const std::list<int>& row : pla) {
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
    off_rows = is_off_row(row, n);
    products.push_back(p);
  }

  bdd f = manager->Bdd_zero();
  for (const bdd& p : products) f = manager->Bdd_or(f, p);
  if (off_rows) f = manager->Bdd_not(f);

  return new Bddexpression(defined, wood, left, f, 0, 0);
}
