// A bus's decimal value, read and printed, at 10,000, 20,000 and 40,000
// digits or bits: the values of --set, --hold, vector files and the
// session's set, and --radix dec and sdec at every reaction (and the
// megabyte word a reader takes at most). The rate (digits or bits per
// second) stays about the same from one size to the next when the cost
// grows with the size, and halves at each doubling when it grows with its
// square; hex beside them for the scale.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/run/buses.h"
#include "app/run/value_notation.h"

namespace {

// Random bits, high first: a value that uses its whole width.
std::vector<int> random_bits(int width) {
  std::mt19937 random(static_cast<unsigned>(width));
  std::vector<int> bits(static_cast<std::size_t>(width));
  for (int& b : bits) b = static_cast<int>(random() & 1);
  bits[0] = 1;
  return bits;
}

// A decimal value of digits digits read into a bus just wide enough.
void BM_DecimalRead(benchmark::State& state) {
  const auto digits = static_cast<int>(state.range(0));
  std::string text(static_cast<std::size_t>(digits), '7');
  const int width = digits * 10 / 3 + 1;
  std::vector<unsigned char> bits;
  for (auto _ : state) benchmark::DoNotOptimize(parse_value_notation(text, width, true, bits));
  state.SetItemsProcessed(state.iterations() * digits);
}
// A megabyte of digits, the longest word a reader takes, too.
BENCHMARK(BM_DecimalRead)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same, negative.
void BM_NegativeDecimalRead(benchmark::State& state) {
  const auto digits = static_cast<int>(state.range(0));
  std::string text = "-" + std::string(static_cast<std::size_t>(digits), '7');
  const int width = digits * 10 / 3 + 2;
  std::vector<unsigned char> bits;
  for (auto _ : state) benchmark::DoNotOptimize(parse_value_notation(text, width, true, bits));
  state.SetItemsProcessed(state.iterations() * digits);
}
BENCHMARK(BM_NegativeDecimalRead)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Nines far too wide for an eight-bit bus: refused by their count.
void BM_DecimalRefused(benchmark::State& state) {
  const auto digits = static_cast<int>(state.range(0));
  std::string text(static_cast<std::size_t>(digits), '9');
  std::vector<unsigned char> bits;
  for (auto _ : state) benchmark::DoNotOptimize(parse_value_notation(text, 8, true, bits));
  state.SetItemsProcessed(state.iterations() * digits);
}
BENCHMARK(BM_DecimalRefused)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void print(benchmark::State& state, radix r) {
  const auto width = static_cast<int>(state.range(0));
  const std::vector<int> bits = random_bits(width);
  for (auto _ : state) benchmark::DoNotOptimize(bus_value(bits.data(), width, r));
  state.SetItemsProcessed(state.iterations() * width);
}
void BM_PrintDec(benchmark::State& state) { print(state, radix::dec); }
void BM_PrintSdec(benchmark::State& state) { print(state, radix::sdec); }
void BM_PrintHex(benchmark::State& state) { print(state, radix::hex); }
// And the bus that megabyte of digits fills, 3.5 million bits.
BENCHMARK(BM_PrintDec)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(3483294)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintSdec)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintHex)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
