// Randomized checks against truth tables: functions over up to 10 variables
// built from random AND/OR/NOT/XOR, compared with a bit-level oracle.
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <map>
#include <random>
#include <unordered_map>

#include "bdd/bddpp.h"

namespace {

// kMaxVars fixes the table width at 2^10 = 1024 rows, so each round's variable count must stay at
// or below 10. Rows past 2^n mean nothing and are kept zero by every oracle method, so bitset
// equality compares only real rows.
constexpr int kMaxVars = 10;
using table = std::bitset<1u << kMaxVars>;

// Row x of a table stands for the assignment whose bit i is the value of variable i, for i below
// n; rows() is 2^n.
struct oracle {
  int n;
  unsigned rows() const { return 1u << n; }
  // Example: with n = 2, var(1) sets rows 2 and 3, the rows whose bit 1 is set.
  table var(int i) const {
    table t;
    for (unsigned x = 0; x < rows(); ++x) t[x] = (x >> i) & 1u;
    return t;
  }
  table all() const {
    table t;
    for (unsigned x = 0; x < rows(); ++x) t[x] = true;
    return t;
  }
  // Row x of the result is row x of t with the fixed variables forced.
  table force(const table& t, const std::vector<int>& lits) const {
    table r;
    for (unsigned x = 0; x < rows(); ++x) {
      // Entry 1 sets bit i, entry 0 clears it, and entry 2 leaves variable i free. Example: n = 2,
      // lits {1, 2}: row 0 reads t[1] and row 2 reads t[3], so the result no longer depends on
      // variable 0.
      unsigned y = x;
      for (int i = 0; i < n; ++i) {
        if (lits[i] == 1) y |= 1u << i;
        if (lits[i] == 0) y &= ~(1u << i);
      }
      r[x] = t[y];
    }
    return r;
  }
  // A row is set when every non-2 entry equals the row's bit. With all entries 2 the result is
  // all(), and rows past 2^n stay clear.
  table cube(const std::vector<int>& lits) const {
    table r;
    for (unsigned x = 0; x < rows(); ++x) {
      bool in = true;
      for (int i = 0; i < n; ++i)
        if (lits[i] != 2 && static_cast<int>((x >> i) & 1u) != lits[i]) in = false;
      r[x] = in;
    }
    return r;
  }
};

// Truth table of a diagram, read from its nodes (not through the engine's
// own evaluation).
table table_of(bddpp_manager& m, const oracle& o, const bdd& f,
               std::unordered_map<const bdd_node*, table>& memo) {
  // rec gives the table of the uncomplemented function under node n. The node's var_id is mapped
  // through index_of_id, and that index is used as the oracle variable number. The then edge is
  // plain; the else edge is complemented when else_link_type is -1.
  std::function<table(const bdd_node*)> rec = [&](const bdd_node* n) -> table {
    // node_one is the only terminal handled here; the zero function is reached as its complement
    // through the link types.
    if (n == m.node_one) return o.all();
    auto it = memo.find(n);
    // memo belongs to the fixture and persists across calls, so a node shared by many pool entries
    // is expanded once.
    if (it != memo.end()) return it->second;
    const table v = o.var(static_cast<int>(m.index_of_id[n->var_id]));
    table e = rec(n->else_node);
    // Complements are masked with all() so rows past 2^n never become set.
    if (n->else_link_type == -1) e = o.all() & ~e;
    const table r = (v & rec(n->then_node)) | (o.all() & ~v & e);
    memo.emplace(n, r);
    return r;
  };
  const table t = rec(f.node);
  // Link type 1 is the plain root edge; any other value complements the whole table.
  return f.link_type == 1 ? t : (o.all() & ~t);
}

// add keeps pool[k] and tables[k] paired, so each built function carries the table the oracle
// expects for it.
struct fixture {
  bddpp_manager m;
  oracle o;
  std::vector<bdd> vars;
  std::vector<bdd> pool;
  std::vector<table> tables;
  std::unordered_map<const bdd_node*, table> memo;

  // Variables v0..v(n-1) are created in order with New_var_last, so vars[i] is meant to be oracle
  // variable i.
  explicit fixture(int n) : o{n} {
    for (int i = 0; i < n; ++i) vars.push_back(m.New_var_last("v" + std::to_string(i)));
  }
  table tt(const bdd& f) { return table_of(m, o, f, memo); }
  void add(const bdd& f, const table& t) {
    pool.push_back(f);
    tables.push_back(t);
  }
  // The pool is seeded with 2 + n entries: one, zero and each variable. Each step then combines
  // random earlier entries, so later steps build on earlier results.
  void grow(std::mt19937& rng, int steps) {
    add(m.Bdd_one(), o.all());
    add(m.Bdd_zero(), table());
    for (int i = 0; i < o.n; ++i) add(vars[i], o.var(i));
    for (int s = 0; s < steps; ++s) {
      // i and j may be equal, which also exercises cases like f AND f and f XOR f.
      const std::size_t i = rng() % pool.size(), j = rng() % pool.size();
      switch (rng() % 4) {
        case 0:
          add(m.Bdd_and(pool[i], pool[j]), tables[i] & tables[j]);
          break;
        case 1:
          add(m.Bdd_or(pool[i], pool[j]), tables[i] | tables[j]);
          break;
        case 2:
          add(m.Bdd_not(pool[i]), o.all() & ~tables[i]);
          break;
        default:
          add(m.Bdd_xor(pool[i], pool[j]), tables[i] ^ tables[j]);
          break;
      }
    }
  }
  // Each entry is free (2) with probability free_weight/(2 + free_weight), otherwise 0 or 1 with
  // equal odds. Example: free_weight 2 draws 0..3, and 2 or 3 means free, half the time.
  // free_weight 0 never yields 2, so the result is a full assignment.
  std::vector<int> random_literals(std::mt19937& rng, int free_weight) {
    std::vector<int> lits(o.n);
    for (int& l : lits)
      l = static_cast<int>(rng() % (2 + free_weight)) >= 2 ? 2 : static_cast<int>(rng() % 2);
    return lits;
  }
};

// by_table keeps the first handle seen for each table, and by_handle the first table seen for each
// node and link. A mismatch either way means two handles for one function or one handle for two
// functions.
TEST(BddRandom, CanonicityAndOperations) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 12; ++round) {
    // The variable counts run 1..10, then 1 and 2.
    fixture fx(1 + round % kMaxVars);
    fx.grow(rng, 60);
    std::map<std::string, bdd> by_table;
    std::map<const bdd_node*, std::map<int, std::string>> by_handle;
    for (std::size_t k = 0; k < fx.pool.size(); ++k) {
      const bdd& f = fx.pool[k];
      const std::string key = fx.tables[k].to_string();
      ASSERT_EQ(fx.tt(f), fx.tables[k]) << "round " << round << " function " << k;
      auto [it, fresh] = by_table.emplace(key, f);
      // emplace keeps the earlier entry on a duplicate key, so it->second is the first handle with
      // this table.
      EXPECT_EQ(it->second, f) << "equal tables, different handles";
      auto [jt, fresh_handle] = by_handle[f.node].emplace(f.link_type, key);
      EXPECT_EQ(jt->second, key) << "equal handles, different tables";
      (void)fresh;
      (void)fresh_handle;
    }
  }
}

TEST(BddRandom, QuantificationRestrictionAndEvaluation) {
  std::mt19937 rng(7);
  for (int round = 0; round < 10; ++round) {
    // (round*3) % 10 + 1 visits every count from 1 to 10 once over the ten rounds.
    fixture fx(1 + (round * 3) % kMaxVars);
    const oracle& o = fx.o;
    fx.grow(rng, 40);
    for (std::size_t k = 0; k < fx.pool.size(); k += 3) {
      const bdd& f = fx.pool[k];
      const table& t = fx.tables[k];
      // Existential quantification of a variable, by the variable or its negation.
      const int v = static_cast<int>(rng() % o.n);
      std::vector<int> lo(o.n, 2), hi(o.n, 2);
      lo[v] = 0;
      hi[v] = 1;
      // exists v. f equals f with v = 0 OR f with v = 1, built here as two forced tables.
      const table ex = o.force(t, lo) | o.force(t, hi);
      EXPECT_EQ(fx.tt(fx.m.Bdd_exist(f, fx.vars[v])), ex);
      EXPECT_EQ(fx.tt(fx.m.Bdd_exist(f, fx.m.Bdd_not(fx.vars[v]))), ex);
      // Restriction by a random cube.
      std::vector<int> lits = fx.random_literals(rng, 2);
      const bdd c = fx.m.Literals_to_bdd(lits.data());
      // The cube is checked before it is used, so a wrong cube is not reported as a wrong
      // restriction.
      ASSERT_EQ(fx.tt(c), o.cube(lits));
      const table restricted = o.force(t, lits);
      EXPECT_EQ(fx.tt(fx.m.Bdd_cube_reduce(f, c)), restricted);
      // Reduction: by a cube it is the restriction; by any other condition
      // the conjunction of the restrictions by its then-first disjoint cubes.
      const std::size_t ci = rng() % fx.pool.size();
      const bdd cond = fx.pool[ci];
      table expected = t;
      // When f and cond share no variable, reduction is expected to return f unchanged.
      if (fx.m.exists_common_variables(f, cond)) {
        if (fx.m.Bdd_is_cube(cond)) {
          std::vector<int> cl(o.n);
          fx.m.Bdd_to_literals(cond, cl.data());
          // A cond that is the zero function also leaves f unchanged.
          expected = fx.m.Bdd_is_zero_tautologic(cond) ? t : o.force(t, cl);
        } else {
          std::list<bdd> parts;
          fx.m.Bdd_sop_0(cond, parts);
          table acc = o.all();
          table covered;
          for (const bdd& s : parts) {
            std::vector<int> sl(o.n);
            fx.m.Bdd_to_literals(s, sl.data());
            EXPECT_TRUE((o.cube(sl) & covered).none());
            covered |= o.cube(sl);
            acc &= o.force(t, sl);
          }
          EXPECT_EQ(covered, fx.tables[ci]);
          expected = acc;
        }
      }
      EXPECT_EQ(fx.tt(fx.m.Bdd_reduce(f, cond)), expected);
      // Three-valued evaluation against every completion of the free entries.
      for (int trial = 0; trial < 4; ++trial) {
        std::vector<int> values = fx.random_literals(rng, trial);
        const table region = o.cube(values);
        int want;
        // Example: f = v0 with value 2 for v0 makes region all rows; f is 1 on some and 0 on
        // others, so the expected result is 2.
        if ((region & t) == region)
          want = 1;
        else if ((region & t).none())
          want = 0;
        else
          want = 2;
        EXPECT_EQ(fx.m.Bdd_eval_for_literal(f, values.data()), want);
      }
    }
  }
}

// Checks that Bdd_sop_1 gives a cover of cubes that each imply f, are each prime, together equal
// f, and where none can be dropped.
TEST(BddRandom, PrimeIrredundantCovers) {
  std::mt19937 rng(99);
  for (int round = 0; round < 8; ++round) {
    fixture fx(2 + round % 7);
    const oracle& o = fx.o;
    fx.grow(rng, 30);
    // Starting at 2 + n skips the constants and plain variables that grow seeded; every other
    // built entry is checked.
    for (std::size_t k = 2 + o.n; k < fx.pool.size(); k += 2) {
      const bdd& f = fx.pool[k];
      const table& t = fx.tables[k];
      if (fx.m.Bdd_is_zero_tautologic(f) || fx.m.Bdd_is_one_tautologic(f)) continue;
      std::list<bdd> cover;
      fx.m.Bdd_sop_1(f, cover);
      table all;
      std::vector<table> cubes;
      for (const bdd& q : cover) {
        ASSERT_EQ(fx.m.Bdd_is_cube(q), 1);
        std::vector<int> lits(o.n);
        fx.m.Bdd_to_literals(q, lits.data());
        const table ct = o.cube(lits);
        EXPECT_EQ(ct & ~t, table()) << "cube does not imply f";
        // Widening any fixed literal to free must reach a row where f is 0; otherwise the cube was
        // not prime.
        for (int i = 0; i < o.n; ++i) {
          if (lits[i] == 2) continue;
          std::vector<int> wider = lits;
          wider[i] = 2;
          EXPECT_NE(o.cube(wider) & ~t & o.all(), table()) << "cube is not prime";
        }
        all |= ct;
        cubes.push_back(ct);
      }
      EXPECT_EQ(all, t);
      // Dropping any single cube must leave some row of f uncovered.
      for (std::size_t i = 0; i < cubes.size(); ++i) {
        table others;
        for (std::size_t j = 0; j < cubes.size(); ++j)
          if (j != i) others |= cubes[j];
        EXPECT_NE(others, t) << "cube " << i << " is redundant";
      }
    }
  }
}

}  // namespace
