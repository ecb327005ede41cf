// BDD engine: building covers with AND/OR (nodes per second), three-valued
// evaluation with every input unknown, and the memory taken per node.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "bdd/bddpp.h"

namespace {

// Resident set size of the process, in bytes (Linux).
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// One row of a cover: per input 0, 1 or 2 (don't care).
using row = std::vector<int>;

// The sum of the cubes of the rows, built the way the cover conversion
// does: each cube by AND of its literals, then OR into the sum.
bdd build_cover(bddpp_manager& m, const std::vector<bdd>& in, const std::vector<row>& rows) {
  bdd sum = m.Bdd_zero();
  for (const row& r : rows) {
    bdd cube = m.Bdd_one();
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (r[i] == 1) cube = m.Bdd_and(cube, in[i]);
      if (r[i] == 0) cube = m.Bdd_and(cube, m.Bdd_not(in[i]));
    }
    sum = m.Bdd_or(sum, cube);
  }
  return sum;
}

std::vector<bdd> inputs(bddpp_manager& m, int n) {
  std::vector<bdd> in;
  for (int i = 0; i < n; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'i');
    in.push_back(m.New_var_last(name));
  }
  return in;
}

// Odd parity of 16 inputs as its 32768 minterms.
std::vector<row> parity_rows(int n) {
  std::vector<row> rows;
  for (unsigned x = 0; x < (1u << n); ++x) {
    if (__builtin_popcount(x) % 2 == 0) continue;
    row r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) r[static_cast<std::size_t>(i)] = (x >> i) & 1u;
    rows.push_back(r);
  }
  return rows;
}

// A random PLA: each literal present with probability percent / 100.
std::vector<row> pla_rows(int n, int count, unsigned seed, int percent = 33) {
  std::mt19937 rng(seed);
  std::vector<row> rows;
  for (int k = 0; k < count; ++k) {
    row r(static_cast<std::size_t>(n));
    for (int& v : r) v = static_cast<int>(rng() % 100) < percent ? static_cast<int>(rng() % 2) : 2;
    rows.push_back(r);
  }
  return rows;
}

void report_nodes(benchmark::State& state, long nodes) {
  state.counters["nodes"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_ParityCover16(benchmark::State& state) {
  const std::vector<row> rows = parity_rows(16);
  long nodes = 0;
  for (auto _ : state) {
    bddpp_manager m;
    m.set_memoisation(state.range(0) != 0);
    const std::vector<bdd> in = inputs(m, 16);
    benchmark::DoNotOptimize(build_cover(m, in, rows));
    nodes += m.next_global_id - 1;
  }
  report_nodes(state, nodes);
}
BENCHMARK(BM_ParityCover16)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Pla40x300(benchmark::State& state) {
  const std::vector<row> rows = pla_rows(40, 300, 4, static_cast<int>(state.range(0)));
  long nodes = 0;
  for (auto _ : state) {
    bddpp_manager m;
    const std::vector<bdd> in = inputs(m, 40);
    benchmark::DoNotOptimize(build_cover(m, in, rows));
    nodes += m.next_global_id - 1;
  }
  report_nodes(state, nodes);
}
// Random rows with two thirds of the literals given, then one third (large
// overlapping cubes: a diagram of millions of nodes, far beyond real PLAs
// such as apex2 below).
BENCHMARK(BM_Pla40x300)->Arg(66)->Arg(33)->Unit(benchmark::kMillisecond);

// The covers of a BLIF file's .names blocks, over its inputs in declared
// order (a minimal reading of the PLA files of the benchmark set: one
// variable per name in order of appearance, cubes with output 1).
struct blif_covers {
  std::vector<std::string> names;
  std::vector<std::vector<std::size_t>> fanins;
  std::vector<std::vector<row>> rows;
  std::size_t max_rows = 0, max_inputs = 0;
};

blif_covers read_covers(const std::string& path) {
  std::ifstream in(path);
  blif_covers b;
  std::map<std::string, std::size_t> index;
  auto id = [&](const std::string& n) {
    auto [it, fresh] = index.emplace(n, b.names.size());
    if (fresh) b.names.push_back(n);
    return it->second;
  };
  std::string line, logical;
  bool in_names = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\\') {
      logical += line.substr(0, line.size() - 1) + " ";
      continue;
    }
    logical += line;
    std::istringstream words(logical);
    logical.clear();
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == ".inputs") {
      for (std::size_t i = 1; i < w.size(); ++i) id(w[i]);
      in_names = false;
    } else if (w[0] == ".names") {
      std::vector<std::size_t> f;
      for (std::size_t i = 1; i + 1 < w.size(); ++i) f.push_back(id(w[i]));
      id(w.back());
      b.max_inputs = std::max(b.max_inputs, f.size());
      b.fanins.push_back(f);
      b.rows.emplace_back();
      in_names = true;
    } else if (w[0][0] == '.') {
      in_names = false;
    } else if (in_names && w.size() == 2 && w[1] == "1") {
      row r;
      for (char c : w[0]) r.push_back(c == '1' ? 1 : c == '0' ? 0 : 2);
      b.rows.back().push_back(r);
      b.max_rows = std::max(b.max_rows, b.rows.back().size());
    }
  }
  return b;
}

void BM_BlifCovers(benchmark::State& state, const std::string& file) {
  const blif_covers b = read_covers(std::string(QUILLET_BENCH_BLIF_DIR) + "/" + file);
  long nodes = 0;
  for (auto _ : state) {
    bddpp_manager m;
    std::vector<bdd> vars;
    for (const std::string& n : b.names) vars.push_back(m.New_var_last(n));
    for (std::size_t k = 0; k < b.rows.size(); ++k) {
      std::vector<bdd> in;
      for (std::size_t i : b.fanins[k]) in.push_back(vars[i]);
      benchmark::DoNotOptimize(build_cover(m, in, b.rows[k]));
    }
    nodes += m.next_global_id - 1;
  }
  report_nodes(state, nodes);
  state.counters["max inputs"] = static_cast<double>(b.max_inputs);
  state.counters["max rows"] = static_cast<double>(b.max_rows);
}
BENCHMARK_CAPTURE(BM_BlifCovers, apex2, std::string("apex2.blif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlifCovers, seq, std::string("seq.blif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlifCovers, apex1, std::string("apex1.blif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlifCovers, pdc, std::string("pdc.blif"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlifCovers, e64, std::string("e64.blif"))->Unit(benchmark::kMillisecond);

// x0.y0 + ... + x14.y14 with every x before every y (about 2^16 nodes):
// evaluated with all 30 inputs unknown.
void BM_Eval30Unknown(benchmark::State& state) {
  bddpp_manager m;
  const int k = 15;
  const std::vector<bdd> in = inputs(m, 2 * k);
  bdd f = m.Bdd_zero();
  for (int i = 0; i < k; ++i) f = m.Bdd_or(f, m.Bdd_and(in[i], in[k + i]));
  std::vector<int> values(2 * k, 2);
  int result = 0;
  for (auto _ : state) {
    result = m.Bdd_eval_for_literal(f, values.data());
    benchmark::DoNotOptimize(result);
  }
  state.counters["result"] = result;
  state.counters["nodes"] = static_cast<double>(m.next_global_id - 1);
}
BENCHMARK(BM_Eval30Unknown)->Unit(benchmark::kMicrosecond);

// The path blow-up that memoisation removes: the same kind of function over
// 2k inputs, all unknown, evaluated with memoisation off (range(1) 0) or on
// (1). Off, the walk still stops at an unknown then branch, so only the
// else branches are walked path by path.
void BM_EvalUnknownPlainVsMemo(benchmark::State& state) {
  bddpp_manager m;
  const int k = static_cast<int>(state.range(0));
  const std::vector<bdd> in = inputs(m, 2 * k);
  bdd f = m.Bdd_zero();
  for (int i = 0; i < k; ++i) f = m.Bdd_or(f, m.Bdd_and(in[i], in[k + i]));
  m.set_memoisation(state.range(1) != 0);
  std::vector<int> values(static_cast<std::size_t>(2 * k), 2);
  for (auto _ : state) benchmark::DoNotOptimize(m.Bdd_eval_for_literal(f, values.data()));
}
BENCHMARK(BM_EvalUnknownPlainVsMemo)->ArgsProduct({{6, 8, 10}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The 30-input PLA function with a random half of its inputs known, so the
// walk has to settle both branches of many nodes.
void BM_Eval30HalfUnknownPla(benchmark::State& state) {
  bddpp_manager m;
  const std::vector<bdd> in = inputs(m, 30);
  const bdd f = build_cover(m, in, pla_rows(30, 200, 9));
  std::mt19937 rng(3);
  std::vector<std::vector<int>> assignments(64, std::vector<int>(30));
  for (auto& values : assignments)
    for (int& v : values) v = rng() % 2 == 0 ? 2 : static_cast<int>(rng() % 2);
  std::size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.Bdd_eval_for_literal(f, assignments[k++ % 64].data()));
  state.counters["nodes"] = static_cast<double>(m.next_global_id - 1);
}
BENCHMARK(BM_Eval30HalfUnknownPla)->Unit(benchmark::kMicrosecond);

// Same function, a 30-input PLA cover evaluated with every input unknown.
void BM_Eval30UnknownPla(benchmark::State& state) {
  bddpp_manager m;
  const std::vector<bdd> in = inputs(m, 30);
  const bdd f = build_cover(m, in, pla_rows(30, 200, 9));
  std::vector<int> values(30, 2);
  for (auto _ : state) benchmark::DoNotOptimize(m.Bdd_eval_for_literal(f, values.data()));
  state.counters["nodes"] = static_cast<double>(m.next_global_id - 1);
}
BENCHMARK(BM_Eval30UnknownPla)->Unit(benchmark::kMicrosecond);

// Millions of nodes: x0.y0 + ... + x(k-1).y(k-1), x before y. Reports the
// bytes per node counted by the manager and the growth of the resident set.
void BM_MemoryPerNode(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const long before = resident_bytes();
    auto* m = new bddpp_manager();
    const std::vector<bdd> in = inputs(*m, 2 * k);
    bdd f = m->Bdd_zero();
    for (int i = 0; i < k; ++i) f = m->Bdd_or(f, m->Bdd_and(in[i], in[k + i]));
    const double nodes = static_cast<double>(m->next_global_id - 1);
    state.counters["nodes"] = nodes;
    state.counters["bytes/node"] = static_cast<double>(m->memory_bytes()) / nodes;
    state.counters["rss bytes/node"] = static_cast<double>(resident_bytes() - before) / nodes;
    state.counters["MiB"] = static_cast<double>(resident_bytes() - before) / (1 << 20);
    state.PauseTiming();
    delete m;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MemoryPerNode)->Arg(21)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
