// The dates of the wood against the propagations exactly as defined,
// written here recursively over the wood's fields: random equation sets with
// and without loops, and deep chains that must not exhaust the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "tests/wood/wood_fixture.h"

namespace {

// ---- The plain propagations, recursive, as the definition reads.

void plain_early(Bddexpressionwood& w, long index, long date) {
  // Only equations carry an early date. An input, or an equation already dated at this date or
  // later, stops the walk, so a call can only raise dates and each path is walked again only when
  // it brings a later date.
  Bddexpression* e = w.exp_table[index];
  if (e == nullptr || e->early_date >= date) return;
  e->early_date = date;
  // nb_level is kept one past the largest date reached: a date of 3 makes it at least 4.
  if (date + 1 > w.nb_level) w.nb_level = date + 1;
  // On a loop the dates would rise without end, so the walk stops once nb_level passes twice the
  // variable count; with 4 variables it stops at a level of 10.
  if (w.nb_level > 2 * w.nb_bdd_vars) return;
  // Each equation reading this variable is dated one step later than it.
  for (long u : w.users[index])
    if (u < w.nb_bdd_vars) plain_early(w, u, date + 1);
}

// Late dates are kept for inputs too, so the date is written before the check for an equation. An
// input records its date and then stops, since it reads nothing.
void plain_late(Bddexpressionwood& w, long index, long date) {
  if (w.late_date[index] >= date) return;
  w.late_date[index] = date;
  if (date + 1 > w.nb_level) w.nb_level = date + 1;
  if (w.exp_table[index] == nullptr || w.nb_level > 2 * w.nb_bdd_vars) return;
  const index_set deps = w.exp_table[index]->dependances;
  for (long d : deps)
    if (d < w.nb_bdd_vars) plain_late(w, d, date + 1);
}

// A wood with a nonzero nb_level counts as already dated and is returned as it is, as is a wood
// without variables; a second call therefore changes no date.
long plain_compute_dates(Bddexpressionwood& w) {
  w.update_bdd_vars();
  if (w.nb_level != 0 || w.nb_bdd_vars <= 0) return w.nb_level;
  // Late dates start at 0 for every variable; the propagation below only raises them.
  for (long v = 0; v < w.nb_bdd_vars; ++v) w.late_date[v] = 0;
  // Each variable passes its own early date plus one to its readers, or 1 for an input. A variable
  // that nobody reads still raises nb_level to one past its early date.
  for (long v = 0; v < w.nb_bdd_vars; ++v) {
    Bddexpression* e = w.exp_table[v];
    if (!w.users[v].empty()) {
      for (long u : w.users[v])
        if (u < w.nb_bdd_vars) plain_early(w, u, e != nullptr ? e->early_date + 1 : 1);
    } else if (e != nullptr && e->early_date + 1 > w.nb_level) {
      w.nb_level = e->early_date + 1;
    }
    if (e != nullptr) {
      // Each dependence of an equation gets one more than the late date of the variable the
      // equation defines.
      const long l = w.late_date[w.manager->Bdd_if_index(e->left_member)];
      for (long d : e->dependances)
        if (d < w.nb_bdd_vars) plain_late(w, d, l + 1);
    }
  }
  return w.nb_level;
}

// Equations in increasing early date, ties in increasing index; inputs are left out.
std::vector<long> plain_earliest(const Bddexpressionwood& w) {
  std::vector<long> out;
  for (long t = 0; t <= w.nb_level; ++t)
    for (long j = 0; j < w.nb_bdd_vars; ++j)
      if (w.exp_table[j] != nullptr && w.exp_table[j]->early_date == t) out.push_back(j);
  return out;
}

// The same, but in decreasing late date.
std::vector<long> plain_latest(const Bddexpressionwood& w) {
  std::vector<long> out;
  for (long t = w.nb_level; t >= 0; --t)
    for (long j = 0; j < w.nb_bdd_vars; ++j)
      if (w.exp_table[j] != nullptr && w.late_date[j] == t) out.push_back(j);
  return out;
}

// ---- Random equation sets: deps[i] empty and defined[i] false for a
// variable without equation.

struct description {
  long vars = 0;
  std::vector<bool> defined;
  std::vector<std::vector<long>> deps;
};

// About a quarter of the variables stay inputs; the others read up to three picks, and none is a
// constant. A pick may repeat, or may be the variable itself.
description random_description(std::mt19937& rng, long vars, bool loops) {
  description d;
  d.vars = vars;
  d.defined.assign(static_cast<std::size_t>(vars), false);
  d.deps.resize(static_cast<std::size_t>(vars));
  std::vector<long> rank(static_cast<std::size_t>(vars));  // a hidden topological order
  std::iota(rank.begin(), rank.end(), 0);
  std::shuffle(rank.begin(), rank.end(), rng);
  std::uniform_int_distribution<long> pick(0, vars - 1);
  for (long i = 0; i < vars; ++i) {
    if (rng() % 4 == 0) continue;  // an input
    d.defined[static_cast<std::size_t>(i)] = true;
    const long n = static_cast<long>(rng() % 4);  // 0: a constant
    for (long k = 0; k < n; ++k) {
      const long j = pick(rng);
      // Without loops, only variables lower in the hidden rank are kept, so the graph cannot close
      // a cycle.
      if (loops || rank[static_cast<std::size_t>(j)] < rank[static_cast<std::size_t>(i)])
        d.deps[static_cast<std::size_t>(i)].push_back(j);
    }
  }
  return d;
}

// Variables are declared first and in order, so "v<i>" gets index i and any index a definition
// reads already exists.
void build(wood_fixture& f, const description& d) {
  for (long i = 0; i < d.vars; ++i) f.var("v" + std::to_string(i));
  for (long i = 0; i < d.vars; ++i) {
    if (!d.defined[static_cast<std::size_t>(i)]) continue;
    bdd def = f.m.Bdd_one();
    // The definition is 1 xor the picks: a variable picked twice cancels out, so the wood may see
    // fewer dependences than deps lists. The two woods compared are built from the same
    // description.
    for (long j : d.deps[static_cast<std::size_t>(i)]) def = f.m.Bdd_xor(def, f.m.Bdd_var_by_index(j));
    f.eq("v" + std::to_string(i), def);
  }
}

// The orders of the wood under test are checked against the plain lists built from the reference
// wood's dates.
void expect_same_dates(Bddexpressionwood& a, Bddexpressionwood& b) {
  ASSERT_EQ(a.nb_bdd_vars, b.nb_bdd_vars);
  EXPECT_EQ(a.nb_level, b.nb_level);
  for (long i = 0; i < a.nb_bdd_vars; ++i) {
    EXPECT_EQ(a.late_date[i], b.late_date[i]) << "late date of " << i;
    if (a.exp_table[i] != nullptr) {
      EXPECT_EQ(a.exp_table[i]->early_date, b.exp_table[i]->early_date) << "early date of " << i;
    }
  }
  EXPECT_EQ(as_vector(a.loop_detection()), as_vector(b.loop_detection()));
  EXPECT_EQ(as_vector(a.earliest_sort()), plain_earliest(b));
  EXPECT_EQ(as_vector(a.latest_sort()), plain_latest(b));
  EXPECT_EQ(a.earliest_order(), plain_earliest(b));
}

}  // namespace

TEST(WoodDatesRandom, SameDatesAsThePlainPropagation) {
  std::mt19937 rng(20261213);
  int with_loop = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const bool loops = trial % 2 == 1;
    // Around a loop the propagation runs up to 2 x V dates: keep those small.
    const description d = random_description(rng, 2 + static_cast<long>(rng() % (loops ? 16 : 40)), loops);
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Three woods from one description: the plain recursion, compute_dates and
    // compute_dates_by_propagation.
    wood_fixture reference, fast, stacked;
    build(reference, d);
    build(fast, d);
    build(stacked, d);
    plain_compute_dates(reference.w);
    fast.w.compute_dates();
    stacked.w.compute_dates_by_propagation();
    expect_same_dates(fast.w, reference.w);
    expect_same_dates(stacked.w, reference.w);
    if (!reference.w.loop_detection().empty()) ++with_loop;
  }
  EXPECT_GT(with_loop, 50);  // the loop cases were really exercised
}

TEST(WoodDatesRandom, ReconvergentCircuitMatchesThePlainPropagation) {
  std::mt19937 rng(7);
  description d;
  d.vars = 3000;
  d.defined.assign(3000, false);
  d.deps.resize(3000);
  // The first 30 variables are inputs. Paths branch and meet again many times over, which is the
  // case where a walk that redates every path would cost the most.
  for (long i = 30; i < 3000; ++i) {  // every gate reads two of the 30 signals before it
    d.defined[static_cast<std::size_t>(i)] = true;
    d.deps[static_cast<std::size_t>(i)] = {i - 1 - static_cast<long>(rng() % 30),
                                           i - 1 - static_cast<long>(rng() % 30)};
  }
  wood_fixture reference, fast;
  build(reference, d);
  build(fast, d);
  plain_compute_dates(reference.w);
  fast.w.compute_dates();
  expect_same_dates(fast.w, reference.w);
}

// "in" sits at index 0 and c_i at index i+1, each reading the one before it. The last equation, at
// index n, gets early date n and a level of n+1, and the input gets late date n.
TEST(WoodDatesDeep, LongChainsNeedNoDeepRecursion) {
  const long n = 100000;
  wood_fixture f;
  f.var("in");
  for (long i = 0; i < n; ++i) f.var("c" + std::to_string(i));
  f.eq("c0", f.NOT(f.v("in")));
  for (long i = 1; i < n; ++i) f.eq("c" + std::to_string(i), f.NOT(f.m.Bdd_var_by_index(i)));
  EXPECT_EQ(f.w.compute_dates(), n + 1);
  EXPECT_EQ(f.w.exp_by_index(n)->early_date, n);
  EXPECT_EQ(f.w.late_date[0], n);
  EXPECT_TRUE(f.w.loop_detection().empty());

  // The propagations themselves run down the whole chain.
  for (long i = 1; i <= n; ++i) f.w.exp_table[i]->early_date = 0;
  for (long i = 0; i <= n; ++i) f.w.late_date[i] = 0;
  f.w.early_propagation(1, 5);
  EXPECT_EQ(f.w.exp_by_index(n)->early_date, n + 4);
  f.w.late_propagation(n, 1);
  EXPECT_EQ(f.w.late_date[0], n + 1);
}
