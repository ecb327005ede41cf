// One .names block on its way to the equation network: the block's names
// (input columns, then the defined signal) and its cover rows (0, 1, or 2
// for "-"), converted into a BDD and a Bddexpression of the wood.
#pragma once

#include <list>
#include <string>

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

  // Builds the defined signal's function from the cover and enters the new
  // equation into wood. A row longer than the names, or a cover mixing ON
  // rows (ending in 1 or "-", or short) with OFF rows (ending in 0), ends
  // the program with a message naming the signal (status 1).
  Bddexpression* bddexpression_convert(Bddexpressionwood* wood);
};
