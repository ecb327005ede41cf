// A manager with a wood on it, and short ways to declare variables and to
// enter equations, for the wood's tests.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

struct wood_fixture {
  bddpp_manager m;
  Bddexpressionwood w{&m};

  bdd var(const std::string& name) { return w.New_var_last(name); }
  long index(const std::string& name) { return m.Index_var_by_name(name); }
  // Enters "name = def" into the wood.
  Bddexpression* eq(const std::string& name, const bdd& def) {
    return new Bddexpression(name, &w, m.Bdd_var_by_name(name), def, 0, 0);
  }
  bdd v(const std::string& name) { return m.Bdd_var_by_name(name); }
  bdd AND(const bdd& f, const bdd& g) { return m.Bdd_and(f, g); }
  bdd OR(const bdd& f, const bdd& g) { return m.Bdd_or(f, g); }
  bdd NOT(const bdd& f) { return m.Bdd_not(f); }
};

// The text with every pointer written as ADDR.
inline std::string without_addresses(const std::string& text) {
  return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "ADDR");
}

template <class C>
std::vector<long> as_vector(const C& c) {
  return std::vector<long>(c.begin(), c.end());
}
