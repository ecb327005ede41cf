// The memoised engine against the plain recursions: the same operations on
// two managers must give the same handles, the same nodes with the same
// global ids, and the same texts. The plain recursions are those of
// plain_recursions.h, and the engine's own recursions run with their memos
// switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "bdd/bdd_tables.h"
#include "bdd/bddpp.h"
#include "tests/bdd/plain_recursions.h"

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
    m.set_memoisation(memo);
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
      case 0:
        note(m.Bdd_and(f, g));
        break;
      case 1:
        note(m.Bdd_or(f, g));
        break;
      case 2:
        note(m.Bdd_xor(f, m.Bdd_not(g)));
        break;
      case 3:
        note(m.Bdd_exist(f, m.Bdd_var_by_index(v)));
        break;
      case 4:
        note(m.Bdd_cube_reduce(f, m.Literals_to_bdd(lits.data())));
        break;
      case 5:
        note(m.Bdd_reduce(f, g));
        break;
      case 6:
        if (!m.Bdd_is_zero_tautologic(f)) note(m.Bdd_satisfy(f));
        break;
      case 7:
        log << m.Print_sop_to_String_pref_suff(" + ", ".", "!", "", f, "", "", 1) << '\n';
        break;
      case 8:
        log << m.Bdd_eval_for_literal(f, lits.data()) << ' ';
        break;
      case 9:
        m.Print_bdd_structure(log, f);
        break;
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

// The primitive recursions (AND, OR, evaluation, restriction and the
// marking walk of the printer) against their plain forms, on a manager the
// engine never touches; the engine with its memos on and off.
struct oracle_engine {
  bddpp_manager m;
  std::vector<bdd> pool;
  std::ostringstream log;

  explicit oracle_engine(int n) {
    for (int i = 0; i < n; ++i) pool.push_back(m.New_var_last("x" + std::to_string(i)));
  }
  void note(const bdd& f) {
    log << f.link_type << ':' << (f.node ? f.node->global_id : 0) << ' ';
    pool.push_back(f);
  }
  // The cube of the literals, built as Literals_to_bdd builds it.
  bdd cube(const std::vector<int>& lits) {
    bdd c = m.Bdd_one();
    for (long i = 0; i < m.variables_number; ++i) {
      const int l = lits[static_cast<std::size_t>(i)];
      const bdd v = m.Bdd_var_by_index(i);
      if (l != 2) c = plain::apply(m, false, c, l == 1 ? v : m.Bdd_not(v));
    }
    return c;
  }
  void step(int op, bdd f, bdd g, const std::vector<int>& lits) {
    switch (op) {
      case 0:
        note(plain::apply(m, false, f, g));
        break;
      case 1:
        note(plain::apply(m, true, f, g));
        break;
      case 2: {  // XOR, as the engine composes it
        const bdd left = plain::apply(m, false, f, m.Bdd_not(g));
        note(plain::apply(m, true, left, plain::apply(m, false, m.Bdd_not(f), g)));
        break;
      }
      case 3: {
        note(cube(lits));
        int link = 1;
        bdd_node* n = plain::cube_reduce(m, f.link_type, f.node, lits.data(), link);
        note(bdd(&m, link, n));
        break;
      }
      case 4:
        log << plain::eval(m, f.link_type, f.node, lits.data()) << ' ';
        break;
      default:
        plain::clear_marks(f.node);
        m.Bdd_incremental_id(f.node, 0);
        plain::clear_marks(f.node);
        if (f.link_type == 1) {
          m.Print_bdd_structure_loc(log, 0, f.node);
        } else {
          log << "not(\n";
          m.Print_bdd_structure_loc(log, 5, f.node);
          log << "   )\n";
        }
    }
  }
};

TEST(BddMemo, OneRecursionPerOperationAgreesWithThePlainOnes) {
  for (bool memo : {true, false}) {
    for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
      SCOPED_TRACE(std::string(memo ? "memo " : "no memo ") + std::to_string(seed));
      const int n = 5 + static_cast<int>(seed % 6);
      engine e(memo, n);
      oracle_engine o(n);
      std::mt19937 rng(seed);
      for (int s = 0; s < 300; ++s) {
        const int op = static_cast<int>(rng() % 8) % 6;  // AND and OR weigh more
        const std::size_t i = rng(), j = rng();
        std::vector<int> lits(static_cast<std::size_t>(n));
        for (int& l : lits) l = static_cast<int>(rng() % 3);
        // Operands picked as engine::step does, from equal pools.
        const std::size_t recent = std::min<std::size_t>(o.pool.size(), 6);
        auto pick = [&](std::size_t r) {
          return (r & 1) ? o.pool.size() - 1 - (r >> 1) % recent : (r >> 1) % o.pool.size();
        };
        const std::size_t fi = pick(i), gi = pick(j);
        o.step(op, o.pool[fi], o.pool[gi], lits);
        const bdd f = e.pool[fi], g = e.pool[gi];
        switch (op) {
          case 0:
            e.note(e.m.Bdd_and(f, g));
            break;
          case 1:
            e.note(e.m.Bdd_or(f, g));
            break;
          case 2:
            e.note(e.m.Bdd_xor(f, g));
            break;
          case 3: {
            const bdd c = e.m.Literals_to_bdd(lits.data());
            e.note(c);
            e.note(e.m.Bdd_cube_reduce(f, c));
            break;
          }
          case 4:
            e.log << e.m.Bdd_eval_for_literal(f, lits.data()) << ' ';
            break;
          default:
            e.m.Print_bdd_structure(e.log, f);
        }
        ASSERT_EQ(o.log.str(), e.log.str()) << "step " << s << ", op " << op;
      }
      EXPECT_EQ(o.m.next_global_id, e.m.next_global_id);
      EXPECT_EQ(all_nodes(o.m), all_nodes(e.m));
    }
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
