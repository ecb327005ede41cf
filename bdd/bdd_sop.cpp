// Sum-of-products covers: the disjoint cover of the then-first satisfying
// cubes, and the prime irredundant cover obtained from it by expansion and
// redundancy removal.
#include <iostream>
#include <vector>

#include "bdd/bddpp.h"
#include "util/fatal.h"

using std::endl;

void bddpp_manager::Bdd_sop(const bdd& f, std::list<bdd>& cover, int mode) {
  if (f.manager != this || f.node == nullptr || f.node->manager != this) {
    std::cerr << "ERROR in bddpp_manager::Bdd_sop():" << endl;
    std::cerr << "   bdd : " << f << ", is not allocated or associated with a bad BDD manager..." << endl;
    fatal_exit(1);
  }
  if (mode == 0)
    Bdd_sop_0(f, cover);
  else
    Bdd_sop_1(f, cover);
}

void bddpp_manager::Bdd_sop_0(const bdd& f, std::list<bdd>& cover) {
  cover.clear();
  if (Bdd_is_one_tautologic(f)) {
    cover.push_back(f);
    return;
  }
  if (Bdd_is_zero_tautologic(f)) return;
  bdd rest = f;
  while (!Bdd_is_zero_tautologic(rest)) {
    const bdd s = Bdd_satisfy(rest);
    rest = Bdd_and(rest, Bdd_not(s));
    cover.push_back(s);
  }
}

void bddpp_manager::Bdd_sop_1(const bdd& f, std::list<bdd>& cover) {
  cover.clear();
  if (f.node == node_one) {
    cover.push_back(f);
    return;
  }
  const long n = variables_number;
  std::vector<int> present(static_cast<std::size_t>(n), 0);
  Bdd_sop_0(f, cover);
  // Expansion: drop each literal, in index order, whenever the cube still
  // implies f.
  std::vector<bdd> primes;
  for (const bdd& q : cover) {
    Present_variables(q, present.data());
    bdd cur = q;
    for (long i = 0; i < n; ++i) {
      if (present[static_cast<std::size_t>(i)] == 0) continue;
      const bdd v = Bdd_var_by_index(i);
      const bdd d = Bdd_exist(cur, v);
      if (Bdd_is_one_tautologic(Bdd_reduce(f, d))) cur = d;
    }
    primes.push_back(cur);
  }
  // Redundancy removal, against the primes still kept.
  for (std::size_t k = 0; k < primes.size(); ++k) {
    bdd others = Bdd_zero();
    for (std::size_t j = 0; j < primes.size(); ++j)
      if (j != k) others = Bdd_or(others, primes[j]);
    if (Bdd_equiv(others, f) == 1) primes[k] = Bdd_zero();
  }
  cover.clear();
  for (const bdd& p : primes)
    if (!Bdd_is_zero_tautologic(p)) cover.push_back(p);
}
