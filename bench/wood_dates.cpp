// Dating and ordering generated circuits: a wide acyclic circuit of a
// million two-input equations, chain-like circuits of great depth (the
// propagations alone for comparison, on a smaller one), a single chain of a
// million equations, and the memory the wood takes per equation.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

namespace {

// prefix followed by k in decimal.
std::string numbered(const char* prefix, long k) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%ld", prefix, k);
  return buffer;
}

struct generated {
  std::unique_ptr<bddpp_manager> m = std::make_unique<bddpp_manager>();
  std::unique_ptr<Bddexpressionwood> w = std::make_unique<Bddexpressionwood>(m.get());
  long equations = 0;
  double wood_bytes_per_equation = 0;
};

long heap_in_use() { return static_cast<long>(mallinfo2().uordblks); }

// `inputs` inputs, then `layers` layers of `width` gates; each gate reads two
// signals of the layer before it (inputs for the first layer). A width of 1
// with `single` gives a plain chain of NOT gates.
std::unique_ptr<generated> layered(long inputs, long layers, long width, unsigned seed) {
  auto g = std::make_unique<generated>();
  bddpp_manager& m = *g->m;
  for (long i = 0; i < inputs; ++i) g->w->New_var_last(numbered("i", i));
  for (long k = 0; k < layers * width; ++k) g->w->New_var_last(numbered("g", k));
  const long heap_before = heap_in_use();
  const std::size_t bdd_before = m.memory_bytes();
  std::mt19937 rng(seed);
  for (long layer = 0; layer < layers; ++layer) {
    const long from = layer == 0 ? 0 : inputs + (layer - 1) * width;
    const long span = layer == 0 ? inputs : width;
    for (long j = 0; j < width; ++j) {
      const long k = inputs + layer * width + j;
      const bdd a = m.Bdd_var_by_index(from + static_cast<long>(rng() % span));
      const bdd b = m.Bdd_var_by_index(from + static_cast<long>(rng() % span));
      const bdd def = width == 1 ? m.Bdd_not(a) : (rng() % 2 ? m.Bdd_and(a, b) : m.Bdd_or(a, m.Bdd_not(b)));
      new Bddexpression(m.Name_var_by_index(k), g->w.get(), m.Bdd_var_by_index(k), def, 0, 0);
    }
  }
  g->equations = layers * width;
  const double wood_bytes =
      static_cast<double>(heap_in_use() - heap_before) - static_cast<double>(m.memory_bytes() - bdd_before);
  g->wood_bytes_per_equation = wood_bytes / static_cast<double>(g->equations);
  return g;
}

void undate(Bddexpressionwood& w) {
  w.reset_dates();
  w.nb_level = 0;  // compute_dates dates only an undated wood
}

// compute_dates, loop_detection and the evaluation order, as sort does them.
void date_and_order(benchmark::State& state, generated& g, bool by_propagation) {
  std::size_t loop = 0;
  for (auto _ : state) {
    state.PauseTiming();
    undate(*g.w);
    state.ResumeTiming();
    if (by_propagation)
      g.w->compute_dates_by_propagation();
    else
      g.w->compute_dates();
    loop = g.w->loop_detection().size();
    benchmark::DoNotOptimize(g.w->earliest_order().size());
  }
  state.counters["equations"] = static_cast<double>(g.equations);
  state.counters["nb_level"] = static_cast<double>(g.w->nb_level);
  state.counters["loop_list"] = static_cast<double>(loop);
  state.counters["wood_bytes_per_eq"] = g.wood_bytes_per_equation;
  state.counters["time_per_eq"] =
      benchmark::Counter(static_cast<double>(g.equations),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

generated& wide() {  // 1,000,000 equations, depth 100
  static auto g = layered(1000, 100, 10000, 1);
  return *g;
}
generated& deep() {  // 200,000 equations, depth 20,000
  static auto g = layered(10, 20000, 10, 2);
  return *g;
}
generated& deep_small() {  // 20,000 equations, depth 2,000
  static auto g = layered(10, 2000, 10, 3);
  return *g;
}
generated& deep_loop() {  // the deep circuit with a loop across its last two layers
  static auto g = [] {
    auto r = layered(10, 20000, 10, 2);
    bddpp_manager& m = *r->m;
    const long last = 10 + 20000 * 10 - 1;
    const long before = last - 10;  // reads a gate of the layer before it
    new Bddexpression(m.Name_var_by_index(before), r->w.get(), m.Bdd_var_by_index(before),
                      m.Bdd_and(m.Bdd_var_by_index(before - 10), m.Bdd_var_by_index(last)), 0, 0);
    new Bddexpression(m.Name_var_by_index(last), r->w.get(), m.Bdd_var_by_index(last),
                      m.Bdd_not(m.Bdd_var_by_index(before)), 0, 0);
    return r;
  }();
  return *g;
}
generated& chain() {  // one chain of 1,000,000 NOT gates
  static auto g = layered(1, 1000000, 1, 4);
  return *g;
}

void BM_DateWide1M(benchmark::State& s) { date_and_order(s, wide(), false); }
void BM_DateDeep200k(benchmark::State& s) { date_and_order(s, deep(), false); }
void BM_DateDeep20k(benchmark::State& s) { date_and_order(s, deep_small(), false); }
void BM_DateDeep20kByPropagation(benchmark::State& s) { date_and_order(s, deep_small(), true); }
void BM_DateDeep200kWithLoop(benchmark::State& s) { date_and_order(s, deep_loop(), false); }
void BM_DateChain1M(benchmark::State& s) { date_and_order(s, chain(), false); }
void BM_DateChain1MByPropagationEarly(benchmark::State& state) {
  generated& g = chain();
  for (auto _ : state) {  // the recursive early propagation down the whole chain
    state.PauseTiming();
    undate(*g.w);
    state.ResumeTiming();
    g.w->early_propagation(1, 1);
  }
  state.counters["depth"] = static_cast<double>(g.w->exp_table[g.equations]->early_date);
}

}  // namespace

BENCHMARK(BM_DateWide1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DateDeep200k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DateDeep20k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DateDeep20kByPropagation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DateDeep200kWithLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DateChain1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DateChain1MByPropagationEarly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
