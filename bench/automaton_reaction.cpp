// One reaction of a generated acyclic circuit of a million two-input
// equations (depth 100), every input known, after sort: the time per
// reaction and per equation; and one reaction with one input changed on a
// circuit of gate_scale.py's shape (ten million gates unless told).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "automaton/b_reaction_program.h"
#include "automaton/reaction_driver.h"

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

// 1000 inputs, `layers` layers of 10,000 gates (locals), each reading two
// signals of the layer before; the last layer's first 100 gates feed outputs.
template <long layers>
circuit& and_or_layers() {
  static std::unique_ptr<circuit> c = [] {
    auto r = std::make_unique<circuit>();
    const long inputs = 1000, width = 10000, outputs = 100;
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

circuit& million() { return and_or_layers<100>(); }
circuit& ten_million() { return and_or_layers<1000>(); }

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

namespace {

// A circuit shaped as bench/gate_scale.py writes them: 64 inputs, layers of
// 10,000 two-input gates (AND, OR, XOR, NAND in turn), one register for
// every 100 gates loading a gate spread over the circuit; a gate of the
// first layer reads two inputs or registers, a gate of a later layer two
// gates of the layer before, or one of them and a register. The last 64
// gates are the outputs. QUILLET_BENCH_GATES sets the number of gates
// (10,000,000 unless given). Without registers, the gates of the first
// layer read inputs only.
template <bool with_registers>
circuit& gate_scale() {
  static std::unique_ptr<circuit> c = [] {
    const char* given = std::getenv("QUILLET_BENCH_GATES");
    const long gates = given != nullptr ? std::atol(given) : 10000000L;
    const long width = 10000, layers = std::max(1L, gates / width), inputs = 64, outputs = 64;
    const long registers = with_registers ? layers * width / 100 : 0;
    auto r = std::make_unique<circuit>();
    std::list<std::string> regs, nexts;
    std::set<std::string> ins, outs, locs;
    auto gate = [](long k) { return numbered("g", k); };
    for (long i = 0; i < inputs; ++i) ins.insert(numbered("i", i));
    for (long i = 0; i < outputs; ++i) outs.insert(numbered("o", i));
    for (long k = 0; k < layers * width; ++k) locs.insert(gate(k));
    for (long k = 0; k < registers; ++k) {
      regs.push_back(numbered("r", k));
      nexts.push_back(gate(k * 100 + 99));
    }
    r->dec = std::make_unique<b_autom_dec>(regs, nexts, ins, outs, locs);
    bddpp_manager& m = *r->dec->manager_associe();
    Bddexpressionwood* w = r->dec->wood_associee();
    std::mt19937 rng(5);
    auto reg_or_input = [&] {
      const long pick = static_cast<long>(rng() % static_cast<unsigned long>(inputs + registers));
      return pick < inputs ? m.Bdd_var_by_name(numbered("i", pick))
                           : m.Bdd_var_by_name(numbered("r", pick - inputs));
    };
    for (long layer = 0; layer < layers; ++layer) {
      for (long j = 0; j < width; ++j) {
        auto before = [&] {
          return m.Bdd_var_by_name(gate((layer - 1) * width + static_cast<long>(rng() % width)));
        };
        const bdd a = layer == 0 ? reg_or_input() : before();
        const bdd b = layer == 0 || rng() % 4 == 0 ? reg_or_input() : before();
        const long k = layer * width + j;
        bdd def;
        switch (k % 4) {
          case 0:
            def = m.Bdd_and(a, b);
            break;
          case 1:
            def = m.Bdd_or(a, b);
            break;
          case 2:
            def = m.Bdd_xor(a, b);
            break;
          default:
            def = m.Bdd_not(m.Bdd_and(a, b));
            break;
        }
        new Bddexpression(gate(k), w, m.Bdd_var_by_name(gate(k)), def, 0, 0);
      }
    }
    for (long i = 0; i < outputs; ++i)
      new Bddexpression(numbered("o", i), w, m.Bdd_var_by_name(numbered("o", i)),
                        m.Bdd_var_by_name(gate(layers * width - 1 - i)), 0, 0);
    r->equations = layers * width + outputs;
    std::vector<int> initial(static_cast<std::size_t>(registers) + 1, 0);
    r->aut = std::make_unique<b_automaton>(r->dec.get(), initial.data(), m.Bdd_one(), m.Bdd_zero());
    r->aut->sort();
    return r;
  }();
  return *c;
}

// One reaction with one input changed, every value known, the equations
// evaluated per reaction shown: through the
// driver (state(0)), or from one array into the other with the arrays
// swapped as callers did before the driver (state(1)).
template <circuit& (*make)()>
void BM_OneInputChanged(benchmark::State& state) {
  circuit& c = make();
  if (c.aut->wood_associee()->nb_level == 0) c.aut->sort();
  const bool driver_path = state.range(0) == 0;
  const int inputs = c.aut->nb_inputs();
  const int first_input = c.aut->layout().inputs().first;
  reaction_driver driver(*c.aut);
  std::vector<int> cur(static_cast<std::size_t>(c.aut->layout().size())), next(cur.size());
  c.aut->etat_init(cur.data());
  std::mt19937 rng(9);
  auto set = [&](int i, int value) {
    if (driver_path)
      driver.set_input(i, value);
    else
      cur[static_cast<std::size_t>(first_input + i)] = value;
  };
  auto react = [&] {
    if (driver_path) return driver.react();
    const bool computed = c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()) != 0;
    if (computed) std::swap(cur, next);
    return computed;
  };
  // Every input known, registers settled: a few reactions first.
  for (int i = 0; i < inputs; ++i) set(i, static_cast<int>(rng() % 2));
  for (int k = 0; k < 3; ++k) react();
  const std::size_t evaluated_before = c.aut->reaction_program()->evaluations();
  int ok = 1;
  int toggled = 0;
  for (auto _ : state) {
    const int i = static_cast<int>(rng() % static_cast<unsigned>(inputs));
    toggled ^= 1;
    set(i, toggled);
    ok &= react() ? 1 : 0;
  }
  state.counters["success"] = ok;
  state.counters["equations"] = static_cast<double>(c.equations);
  // Equations evaluated per reaction: what the changed input reached.
  state.counters["evaluated"] =
      static_cast<double>(c.aut->reaction_program()->evaluations() - evaluated_before) /
      static_cast<double>(state.iterations());
  state.SetLabel(driver_path ? "driver" : "two arrays, whole copy");
}

}  // namespace

// With registers, the state keeps moving whatever the inputs do: most of
// the circuit changes every reaction.
BENCHMARK(BM_OneInputChanged<gate_scale<true>>)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(BM_OneInputChanged<gate_scale<false>>)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
// AND and OR gates: what one input reaches fades out within a few layers.
BENCHMARK(BM_OneInputChanged<million>)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_OneInputChanged<ten_million>)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_MAIN();
