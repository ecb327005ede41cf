// Canonicity past 2^20 nodes, where the packed 64-bit signatures of
// different nodes coincide.
#include <gtest/gtest.h>

#include <random>

#include "bdd/bddpp.h"

namespace {

TEST(BddScale, CanonicalPastTwoToTheTwentyNodes) {
  // top, then x0..x18, then y0..y18: the sum of x_i.y_i has about 2^20
  // nodes in this order, and building it makes about twice as many.
  constexpr int k = 19;
  bddpp_manager m;
  const bdd top = m.New_var_last("top");
  for (int i = 0; i < k; ++i) m.New_var_last("x" + std::to_string(i));
  for (int i = 0; i < k; ++i) m.New_var_last("y" + std::to_string(i));
  auto x = [&](int i) { return m.Bdd_var_by_index(1 + i); };
  auto y = [&](int i) { return m.Bdd_var_by_index(1 + k + i); };
  bdd f = m.Bdd_zero();
  for (int i = 0; i < k; ++i) f = m.Bdd_or(f, m.Bdd_and(x(i), y(i)));
  ASSERT_GT(m.next_global_id, (1L << 20) + (1L << 18));

  // The same function built the other way round is the same handle.
  bdd g = m.Bdd_zero();
  for (int i = k - 1; i >= 0; --i) g = m.Bdd_or(m.Bdd_and(y(i), x(i)), g);
  EXPECT_EQ(f, g);
  EXPECT_NE(f, m.Bdd_or(f, top));

  // Nodes whose global ids differ by 2^20 give colliding packed keys; the
  // unique table still tells the requests apart.
  std::vector<bdd_node*> by_gid(static_cast<std::size_t>(m.next_global_id), nullptr);
  std::vector<bdd_node*> stack{f.node};
  while (!stack.empty()) {
    bdd_node* n = stack.back();
    stack.pop_back();
    if (n == m.node_one || by_gid[static_cast<std::size_t>(n->global_id)] != nullptr) continue;
    by_gid[static_cast<std::size_t>(n->global_id)] = n;
    stack.push_back(n->then_node);
    stack.push_back(n->else_node);
  }
  int collisions = 0;
  for (long e1 = 2; e1 + (1L << 20) < m.next_global_id && collisions < 50; ++e1) {
    bdd_node* lo = by_gid[static_cast<std::size_t>(e1)];
    bdd_node* hi = by_gid[static_cast<std::size_t>(e1 + (1L << 20))];
    if (lo == nullptr || hi == nullptr) continue;
    // Then = x0 (global id 3, odd), else = lo or hi: the then field's low
    // bit hides the else field's overflow bit.
    bdd_node* then = x(0).node;
    if (lo == then || hi == then) continue;
    ASSERT_EQ(bdd_node_signature(0, 1, then, lo), bdd_node_signature(0, 1, then, hi));
    int l1 = 1, l2 = 1;
    bdd_node* a = m.Find_or_create_bdd_node(0, 1, 1, then, lo, l1);
    bdd_node* b = m.Find_or_create_bdd_node(0, 1, 1, then, hi, l2);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->else_node, lo);
    EXPECT_EQ(b->else_node, hi);
    EXPECT_EQ(a->signature, b->signature);
    int l3 = 1;
    EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, 1, then, lo, l3), a);
    // And through the operations: ite(top, x0, lo) is that node again.
    const bdd ite = m.Bdd_or(m.Bdd_and(top, x(0)), m.Bdd_and(m.Bdd_not(top), bdd(&m, 1, lo)));
    EXPECT_EQ(ite, bdd(&m, 1, a));
    ++collisions;
  }
  EXPECT_EQ(collisions, 50);

  // Spot checks of the function itself.
  std::mt19937 rng(5);
  std::vector<int> values(static_cast<std::size_t>(m.variables_number));
  for (int t = 0; t < 200; ++t) {
    int want = 0;
    for (int& v : values) v = static_cast<int>(rng() % 2);
    for (int i = 0; i < k; ++i) want |= values[1 + i] & values[1 + k + i];
    EXPECT_EQ(m.Bdd_eval_for_literal(f, values.data()), want);
  }
}

}  // namespace
