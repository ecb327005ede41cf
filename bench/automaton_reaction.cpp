// One reaction of a generated acyclic circuit of a million two-input
// equations (depth 100), every input known, after sort: the time per
// reaction and per equation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"

namespace {

// prefix followed by k in decimal.
std::string numbered(const char* prefix, long k) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%ld", prefix, k);
  return buffer;
}

struct circuit {
  std::unique_ptr<b_autom_dec> dec;
  std::unique_ptr<b_automaton> aut;
  long equations = 0;
};

// 1000 inputs, 100 layers of 10,000 gates (locals), each reading two
// signals of the layer before; the last layer's first 100 gates feed outputs.
circuit& million() {
  static std::unique_ptr<circuit> c = [] {
    auto r = std::make_unique<circuit>();
    const long inputs = 1000, layers = 100, width = 10000, outputs = 100;
    std::list<std::string> regs, nexts;
    std::set<std::string> ins, outs, locs;
    auto gate = [](long k) { return numbered("g", k); };
    for (long i = 0; i < inputs; ++i) ins.insert(numbered("i", i));
    for (long i = 0; i < outputs; ++i) outs.insert(numbered("o", i));
    for (long k = 0; k < layers * width; ++k) locs.insert(gate(k));
    r->dec = std::make_unique<b_autom_dec>(regs, nexts, ins, outs, locs);
    bddpp_manager& m = *r->dec->manager_associe();
    Bddexpressionwood* w = r->dec->wood_associee();
    std::mt19937 rng(11);
    for (long layer = 0; layer < layers; ++layer) {
      for (long j = 0; j < width; ++j) {
        auto operand = [&] {
          const long pick = static_cast<long>(rng() % (layer == 0 ? inputs : width));
          return layer == 0 ? m.Bdd_var_by_name(numbered("i", pick))
                            : m.Bdd_var_by_name(gate((layer - 1) * width + pick));
        };
        const bdd a = operand(), b = operand();
        const bdd def = rng() % 2 ? m.Bdd_and(a, b) : m.Bdd_or(a, m.Bdd_not(b));
        const std::string name = gate(layer * width + j);
        new Bddexpression(name, w, m.Bdd_var_by_name(name), def, 0, 0);
      }
    }
    for (long i = 0; i < outputs; ++i) {
      const std::string name = numbered("o", i);
      new Bddexpression(name, w, m.Bdd_var_by_name(name), m.Bdd_var_by_name(gate((layers - 1) * width + i)),
                        0, 0);
    }
    r->equations = layers * width + outputs;
    r->aut = std::make_unique<b_automaton>(r->dec.get(), nullptr, m.Bdd_one(), m.Bdd_zero());
    return r;
  }();
  return *c;
}

void BM_SortMillion(benchmark::State& state) {
  circuit& c = million();
  for (auto _ : state) {
    state.PauseTiming();
    c.aut->wood_associee()->nb_level = 0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(c.aut->sort());
  }
  state.counters["equations"] = static_cast<double>(c.equations);
}

void BM_ReactionMillion(benchmark::State& state) {
  circuit& c = million();
  if (c.aut->wood_associee()->nb_level == 0) c.aut->sort();
  const long v = c.dec->manager_associe()->variables_number;
  std::vector<int> cur(static_cast<std::size_t>(v)), next(cur.size());
  c.aut->etat_init(cur.data());
  std::mt19937 rng(3);
  int ok = 1;
  // The first reaction compiles the equations (see b_reaction_program.h).
  c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < c.aut->nb_inputs(); ++i)
      cur[static_cast<std::size_t>(i)] = static_cast<int>(rng() % 2);
    state.ResumeTiming();
    ok &= c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
  }
  state.counters["success"] = ok;
  state.counters["time_per_eq"] =
      benchmark::Counter(static_cast<double>(c.equations),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_SortMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReactionMillion)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first reaction after sort: the reaction compiled, then run once.
void BM_FirstReactionMillion(benchmark::State& state) {
  circuit& c = million();
  if (c.aut->wood_associee()->nb_level == 0) c.aut->sort();
  const long v = c.dec->manager_associe()->variables_number;
  std::vector<int> cur(static_cast<std::size_t>(v), 0), next(cur.size());
  for (auto _ : state) {
    state.PauseTiming();
    c.aut->use_reaction_program(false);
    c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
    c.aut->wood_associee()->mark_changed();  // the next reaction compiles afresh
    c.aut->use_reaction_program(true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()));
  }
}
BENCHMARK(BM_FirstReactionMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
