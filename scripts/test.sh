#!/usr/bin/env bash
# Builds quillet three times (normal, Release, AddressSanitizer + UBSan) and
# runs every test in the normal and the sanitizer build; the Release build is
# only compiled. Windows are tested under private virtual X servers.
# Ends with CTest's summary of the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
status=0

run_config() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || status=1
}

run_config build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BENCH=ON

# Release is the benchmarks' build type: it must keep compiling with
# warnings as errors (the optimiser brings warnings of its own).
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON >/dev/null
cmake --build build-release -j "$jobs" || status=1

# The whole reader under libFuzzer (clang, ASan+UBSan) for a bounded time,
# seeded with the examples and the crashes found before.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUILLET_FUZZ=ON -DQUILLET_SANITIZE=ON \
  -DQUILLET_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz --target blif_fuzz -j "$jobs"
mkdir -p build-fuzz/corpus
if ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/fuzz/blif_fuzz -max_total_time=60 \
     -dict=tests/fuzz/blif.dict -artifact_prefix=build-fuzz/ \
     build-fuzz/corpus examples tests/fuzz/regressions >build-fuzz/fuzz.log 2>&1; then
  echo "fuzzing the reader for 60 s: no crash"
else
  tail -n 40 build-fuzz/fuzz.log
  echo "fuzzing the reader found a crash (input saved in build-fuzz/)"
  status=1
fi

run_config build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON
exit $status
