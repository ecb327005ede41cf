// The memoised engine against the plain recursions: the same operations on
// two managers must give the same handles, the same nodes with the same
// global ids, and the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"

namespace {

using node_row = std::tuple<long, int, int, int, int64_t, std::vector<long>, int, int>;

// Every node of the manager by global id: variable, children, link,
// signature, support, mark and number.
std::map<int, node_row> all_nodes(bddpp_manager& m) {
  std::map<int, node_row> rows;
  m.nodes_map->for_each([&](bdd_node* n) {
    rows[n->global_id] = {n->var_id,
                          n->then_node->global_id,
                          n->else_node->global_id,
                          n->else_link_type,
                          n->signature,
                          std::vector<long>(n->support.begin(), n->support.end()),
                          n->mark,
                          n->incremental_id};
  });
  return rows;
}

struct engine {
  bddpp_manager m;
  std::vector<bdd> pool;
  std::ostringstream log;  // every observable answer, in order

  engine(bool memo, int n) {
    m.Set_memoisation(memo);
    for (int i = 0; i < n; ++i) pool.push_back(m.New_var_last("x" + std::to_string(i)));
  }
  void note(const bdd& f) {
    log << f.link_type << ':' << (f.node ? f.node->global_id : 0) << ' ';
    pool.push_back(f);
  }
  // Step s of the script, with operands chosen by i, j and literals lits.
  void step(int op, std::size_t i, std::size_t j, std::vector<int> lits) {
    // Half of the operands are among the latest results, so functions grow.
    auto pick = [&](std::size_t r) {
      const std::size_t recent = std::min<std::size_t>(pool.size(), 6);
      return (r & 1) ? pool[pool.size() - 1 - (r >> 1) % recent] : pool[(r >> 1) % pool.size()];
    };
    const bdd f = pick(i), g = pick(j);
    const long v = static_cast<long>(j % m.variables_number);
    switch (op) {
      case 0: note(m.Bdd_and(f, g)); break;
      case 1: note(m.Bdd_or(f, g)); break;
      case 2: note(m.Bdd_xor(f, m.Bdd_not(g))); break;
      case 3: note(m.Bdd_exist(f, m.Bdd_var_by_index(v))); break;
      case 4: note(m.Bdd_cube_reduce(f, m.Literals_to_bdd(lits.data()))); break;
      case 5: note(m.Bdd_reduce(f, g)); break;
      case 6:
        if (!m.Bdd_is_zero_tautologic(f)) note(m.Bdd_satisfy(f));
        break;
      case 7: log << m.Print_sop_to_String_pref_suff(" + ", ".", "!", "", f, "", "", 1) << '\n'; break;
      case 8: log << m.Bdd_eval_for_literal(f, lits.data()) << ' '; break;
      case 9: m.Print_bdd_structure(log, f); break;
      default: {
        std::list<bdd> cover;
        m.Bdd_sop_0(f, cover);
        for (const bdd& c : cover) note(c);
      }
    }
  }
};

TEST(BddMemo, SameNodesIdsAndTextsAsThePlainRecursions) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    const int n = 6 + static_cast<int>(seed);
    engine plain(false, n), memo(true, n);
    std::mt19937 rng(seed);
    for (int s = 0; s < 200; ++s) {
      const int r = static_cast<int>(rng() % 16);
      const int op = r < 11 ? r : (r - 11) % 3;  // AND, OR and XOR weigh more
      const std::size_t i = rng(), j = rng();
      std::vector<int> lits(static_cast<std::size_t>(n));
      for (int& l : lits) l = static_cast<int>(rng() % 4) > 1 ? 2 : static_cast<int>(rng() % 2);
      plain.step(op, i, j, lits);
      memo.step(op, i, j, lits);
      ASSERT_EQ(plain.log.str(), memo.log.str()) << "step " << s;
    }
    EXPECT_EQ(plain.m.next_global_id, memo.m.next_global_id);
    EXPECT_EQ(all_nodes(plain.m), all_nodes(memo.m));
  }
}

TEST(BddMemo, SharedSubgraphsAreWalkedOnce) {
  // x0.y0 + x1.y1 + ... with every x before every y: the plain walks follow
  // every path, the memoised ones visit each node once; results agree.
  engine plain(false, 0), memo(true, 0);
  for (engine* e : {&plain, &memo}) {
    const int k = 9;
    for (int i = 0; i < k; ++i) e->m.New_var_last("x" + std::to_string(i));
    for (int i = 0; i < k; ++i) e->m.New_var_last("y" + std::to_string(i));
    bdd f = e->m.Bdd_zero();
    for (int i = 0; i < k; ++i)
      f = e->m.Bdd_or(f, e->m.Bdd_and(e->m.Bdd_var_by_index(i), e->m.Bdd_var_by_index(k + i)));
    e->note(f);
    std::vector<int> values(2 * k, 2);
    values[2 * k - 1] = 0;
    e->log << e->m.Bdd_eval_for_literal(f, values.data());
    values[k - 1] = 1;
    e->log << e->m.Bdd_eval_for_literal(e->m.Bdd_not(f), values.data());
    std::vector<int> cube(2 * k, 2);
    cube[2 * k - 2] = 1;
    e->note(e->m.Bdd_cube_reduce(f, e->m.Literals_to_bdd(cube.data())));
    e->m.Print_bdd_structure(e->log, f);
  }
  EXPECT_EQ(plain.log.str(), memo.log.str());
  EXPECT_EQ(all_nodes(plain.m), all_nodes(memo.m));
}

}  // namespace
