// One .names block on its way to the equation network: the block's names
// (input columns, then the defined signal) and its cover rows (0, 1, or 2
// for "-"), converted into a BDD and a Bddexpression of the wood.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <vector>

class Bddexpression;
class Bddexpressionwood;

class class_equation_blif {
 public:
  std::list<std::string> vars;
  std::list<std::list<int>> pla;

  class_equation_blif();
  ~class_equation_blif();

  // Replaces vars by a copy of names (nothing when given vars itself).
  void add_vars(std::list<std::string>& names);
  // Replaces pla by a copy of rows (nothing when given pla itself).
  void add_pla(std::list<std::list<int>>& rows);

  // What makes a cover unfit for conversion: a row longer than the names
  // (the first such row), else ON rows (ending in 1 or "-", or short) mixed
  // with OFF rows (ending in 0): the first row of the other kind than the
  // first row.
  struct cover_fault {
    enum { none, long_row, mixed } kind = none;
    std::size_t row = 0;
  };
  cover_fault first_fault() const;
  // The reader's message on it, naming the signal.
  std::string fault_text(cover_fault fault) const;
  // The same said of the row at fault, for a message that points at it.
  std::string fault_place_text(cover_fault fault) const;

  // Builds the defined signal's function from a cover without fault and
  // enters the new equation into wood. When indices is given it receives
  // the variable index of each name, in the block's order (-1 for a name
  // that is no variable).
  Bddexpression* bddexpression_convert(Bddexpressionwood* wood, std::vector<long>* indices = nullptr);
};
