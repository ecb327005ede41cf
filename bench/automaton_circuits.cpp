// One reaction of shared benchmark circuits (s38584, b18, b19), read by the
// BLIF reader as the programs read them, with random known inputs each
// reaction: the compiled reaction against the manager's evaluation of every
// equation. Argument 1: compiled, 0: plain. "evaluated": the share of the
// equations the compiled program evaluated per reaction. BM_Code: the
// generation of the machine code, which a reaction triggers only once a good
// part of the circuit moves (random inputs may never do it): reactions in
// which every register and input changes until one walks every step
// (walked=1), which tries the generation, then the code's size and
// generation time (code_kB, code_ms; none when the program got no code). With
// QUILLET_BENCH_CIRCUIT=FILE.blif in the environment, the one circuit of that
// file instead, named after the file (BM_Reaction/NAME/1).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "automaton/b_automaton.h"
#include "automaton/b_reaction_program.h"
#include "automaton/state_layout.h"
#include "blif/read_blif.h"

namespace {

// The circuit's automaton, read once and sorted; null when it cannot be read.
b_automaton* circuit(const std::string& path) {
  static std::map<std::string, b_automaton*> read;
  auto found = read.find(path);
  if (found != read.end()) return found->second;
  std::ifstream in(path);
  std::ofstream trace("/dev/null");
  b_automaton* a = nullptr;
  if (in) {
    // Kept until the program ends.
    const blif_read_result circuit_read = read_blif(path, in, trace);
    b_automaton* read_one = circuit_read.status == 0 ? circuit_read.circuit.automaton : nullptr;
    if (read_one != nullptr && read_one->sort().empty()) {
      read_one->identify_undef_variables();
      a = read_one;
    }
  }
  read[path] = a;
  return a;
}

void BM_Reaction(benchmark::State& state, const std::string& path) {
  b_automaton* a = circuit(path);
  if (a == nullptr) {
    state.SkipWithError("circuit not readable");
    return;
  }
  a->use_reaction_program(state.range(0) != 0);
  const long v = a->wood_associee()->manager->variables_number;
  std::vector<int> cur(static_cast<std::size_t>(v)), next(cur.size());
  a->etat_init(cur.data());
  const long first_input = a->layout().inputs().first;
  std::mt19937 rng(3);
  long successes = 0;
  // The first reaction compiles the program and evaluates every equation.
  a->evaluation_etat_suivant(cur.data(), 0, next.data());
  const b_reaction_program* program = a->reaction_program();
  const std::size_t evaluated_before = program != nullptr ? program->evaluations() : 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (long i = 0; i < a->nb_inputs(); ++i)
      cur[static_cast<std::size_t>(first_input + i)] = static_cast<int>(rng() & 1u);
    state.ResumeTiming();
    if (a->evaluation_etat_suivant(cur.data(), 0, next.data()) == 1) {
      std::swap(cur, next);
      ++successes;
    }
  }
  const std::size_t equations = a->wood_associee()->earliest_order().size();
  state.counters["equations"] = static_cast<double>(equations);
  state.counters["successes"] = static_cast<double>(successes);
  // The share of the equations evaluated per reaction (incremental program).
  if (program != nullptr && a->uses_reaction_program() && equations != 0)
    state.counters["evaluated"] = benchmark::Counter(
        static_cast<double>(program->evaluations() - evaluated_before) / static_cast<double>(equations),
        benchmark::Counter::kAvgIterations);
  state.counters["reactions_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["time_per_eq"] =
      benchmark::Counter(static_cast<double>(equations),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The machine code of busy reactions, when generated.
  if (program != nullptr && program->code() != nullptr) {
    state.counters["code_kB"] = static_cast<double>(program->code()->code_size()) / 1024;
    state.counters["code_ms"] = program->code_generation_seconds() * 1000;
    state.counters["table_calls"] = static_cast<double>(program->code()->table_calls());
  }
  a->use_reaction_program(true);
}

void BM_Code(benchmark::State& state, const std::string& path) {
  b_automaton* a = circuit(path);
  if (a == nullptr) {
    state.SkipWithError("circuit not readable");
    return;
  }
  a->use_reaction_program(true);
  const long v = a->wood_associee()->manager->variables_number;
  std::vector<int> cur(static_cast<std::size_t>(v)), next(cur.size());
  a->etat_init(cur.data());
  a->evaluation_etat_suivant(cur.data(), 0, next.data());
  const state_layout l = a->layout();
  const b_reaction_program* program = a->reaction_program();
  // A walk of every step tries the generation once.
  const auto walked = [&program] {
    return program != nullptr && program->reactions() > program->reactions_following_changes();
  };
  for (int k = 0; k < 64 && program != nullptr && !walked(); ++k) {
    for (const slot_span span : {l.registers(), l.inputs()})
      for (int s = span.first; s < span.end(); ++s)
        cur[static_cast<std::size_t>(s)] = cur[static_cast<std::size_t>(s)] == 1 ? 0 : 1;
    a->evaluation_etat_suivant(cur.data(), 0, next.data());
    program = a->reaction_program();
  }
  for (auto _ : state) benchmark::DoNotOptimize(program);
  state.counters["equations"] = static_cast<double>(a->wood_associee()->earliest_order().size());
  state.counters["walked"] = walked() ? 1 : 0;
  if (program != nullptr && program->code() != nullptr) {
    state.counters["code_kB"] = static_cast<double>(program->code()->code_size()) / 1024;
    state.counters["code_ms"] = program->code_generation_seconds() * 1000;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> circuits;
  const char* given = std::getenv("QUILLET_BENCH_CIRCUIT");
  if (given != nullptr && *given != '\0') {
    std::string name = given;
    name = name.substr(name.find_last_of('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".blif") == 0) name.resize(name.size() - 5);
    circuits.emplace_back(name, given);
  } else {
    for (const char* name : {"s38584", "b18", "b19"})
      circuits.emplace_back(name, std::string(QUILLET_BENCH_BLIF_DIR) + "/" + name + ".blif");
  }
  for (const auto& [name, path] : circuits)
    benchmark::RegisterBenchmark(("BM_Reaction/" + name).c_str(), BM_Reaction, path)
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond);
  // After the reactions, whose programs it would otherwise change.
  for (const auto& [name, path] : circuits)
    benchmark::RegisterBenchmark(("BM_Code/" + name).c_str(), BM_Code, path)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
