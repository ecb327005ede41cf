// Reading BLIF files: the whole reader (preparse + scanner + grammar + cover
// conversion, trace log written to a file as the program does), and its two
// passes alone, on the benchmark circuits and on generated files of growing
// size (time should grow linearly with the size).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blif/class_blif_parser.h"
#include "blif/read_blif.h"

namespace {

namespace fs = std::filesystem;

const std::string bench_dir = QUILLET_BENCH_BLIF_DIR;

std::string temp_name(const std::string& what) {
  return (fs::temp_directory_path() / ("quillet_blif_bench_" + std::to_string(getpid()) + "_" + what))
      .string();
}

// The reader's diagnostics ("preparsing file ...") are not measured output.
struct quiet_stderr {
  std::streambuf* saved = std::cerr.rdbuf(nullptr);
  ~quiet_stderr() {
    std::cerr.clear();
    std::cerr.rdbuf(saved);
  }
};

// One whole read, as the driver does it; everything released afterwards.
void read_once(const std::string& file, const std::string& log_name, int trace_mode) {
  std::ifstream blif_stream(file);
  std::ofstream trace(log_name, std::ios::out | std::ios::trunc);
  blif_read_result read = read_blif(file, blif_stream, trace, trace_mode);
  if (read.status != 0) std::abort();
  release_circuit(read.circuit);
}

void BM_read_file(benchmark::State& state, const std::string& file, int trace_mode) {
  quiet_stderr quiet;
  const std::string log_name = temp_name("trace.log");
  for (auto _ : state) read_once(file, log_name, trace_mode);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file)));
  fs::remove(log_name);
}

void BM_preparse_words(benchmark::State& state, const std::string& file) {
  quiet_stderr quiet;
  for (auto _ : state) {
    std::ifstream in(file);
    blif_names names;
    benchmark::DoNotOptimize(blif_preparse_words(in, names));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file)));
}

void BM_scan(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    std::ifstream in(file);
    std::ofstream echo("/dev/null");
    blifFlexLexer lexer(&in, &echo);
    lexer.yyrestart(&in);
    long tokens = 0;
    while (lexer.yylex() != 0) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file)));
}

// A generated circuit of about `lines` lines: a chain of two-input blocks
// with a few registers, every block two lines.
std::string generated_file(long lines) {
  const std::string name = temp_name("gen_" + std::to_string(lines) + ".blif");
  if (fs::exists(name)) return name;
  std::ofstream out(name);
  const long blocks = lines / 2;
  out << ".model gen\n.inputs a b\n.outputs y\n";
  for (int r = 0; r < 8; ++r) out << ".latch g" << (blocks - 1 - r) << " r" << r << " 0\n";
  for (long i = 0; i < blocks; ++i) {
    std::string x = i == 0 ? "a" : "g" + std::to_string(i - 1);
    std::string z = i < 8 ? "r" + std::to_string(i) : (i % 2 ? "b" : "g" + std::to_string(i / 2));
    out << ".names " << x << ' ' << z << " g" << i << "\n" << (i % 3 == 0 ? "11 1\n" : "1- 1\n");
  }
  out << ".names g" << (blocks - 1) << " y\n1 1\n.end\n";
  return name;
}

// One .names block over `width` inputs with `rows` rows, every value 1 in
// the single-row case and random 0, 1, - otherwise: the reader's cost for a
// wide cover should grow with the file's size, not with the square of the
// width.
std::string wide_cover_file(long width, long rows) {
  const std::string name = temp_name("wide_" + std::to_string(width) + "x" + std::to_string(rows) + ".blif");
  std::ofstream out(name);
  std::string names;
  for (long i = 0; i < width; ++i) names += " x" + std::to_string(i);
  out << ".model wide\n.inputs" << names << "\n.outputs y\n.names" << names << " y\n";
  unsigned state = 12345;
  for (long r = 0; r < rows; ++r) {
    std::string row(static_cast<std::size_t>(width), '1');
    if (rows > 1)
      for (char& c : row) {
        state = state * 1103515245u + 12345u;
        c = "01-"[(state >> 16) % 3];
      }
    out << row << " 1\n";
  }
  out << ".end\n";
  return name;
}

// The whole read of a wide cover, with the peak of memory the process has
// reached so far (a reader that went quadratic would show it there too).
void BM_read_wide_cover(benchmark::State& state, const std::string& file) {
  BM_read_file(state, file, 1);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* circuits[] = {"s38417", "b17", "b18", "b19", "hyp", "mem_ctrl", "log2", "seq", "apex2"};
  for (const char* c : circuits) {
    const std::string file = bench_dir + "/" + c + ".blif";
    if (!fs::exists(file)) continue;
    benchmark::RegisterBenchmark((std::string("read/") + c).c_str(), BM_read_file, file, 1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* c : {"b19", "hyp"}) {
    const std::string file = bench_dir + "/" + c + ".blif";
    if (!fs::exists(file)) continue;
    benchmark::RegisterBenchmark((std::string("read_no_trace/") + c).c_str(), BM_read_file, file, 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("preparse/") + c).c_str(), BM_preparse_words, file)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("scan/") + c).c_str(), BM_scan, file)
        ->Unit(benchmark::kMillisecond);
  }
  std::vector<std::string> generated;
  for (long lines : {10000L, 100000L, 1000000L}) {
    const std::string file = generated_file(lines);
    generated.push_back(file);
    benchmark::RegisterBenchmark(("read_generated/" + std::to_string(lines) + "_lines").c_str(), BM_read_file,
                                 file, 1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const auto& [width, rows] : {std::pair<long, long>{1000, 1}, {10000, 1}, {100000, 1}, {1000, 100}}) {
    const std::string file = wide_cover_file(width, rows);
    generated.push_back(file);
    benchmark::RegisterBenchmark(
        ("read_wide_cover/" + std::to_string(width) + "_literals_x" + std::to_string(rows) + "_rows").c_str(),
        BM_read_wide_cover, file)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& file : generated) fs::remove(file);
  return 0;
}
