#!/usr/bin/env bash
# Builds quillet and opens a circuit (the bundled counter by default).
# Without a display, run it as: xvfb-run -a ./scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The benchmark circuits beside the project (../shared/bench/blif, or
# QUILLET_SHARED_BENCH_DIR): without them the tests run fewer cases, which
# is said here and in CMake's warning rather than stopping the build.
bench_circuits=()
if [ -n "${QUILLET_SHARED_BENCH_DIR:-}" ]; then
  bench_circuits=(-DQUILLET_SHARED_BENCH_DIR="$QUILLET_SHARED_BENCH_DIR")
elif [ ! -d ../shared/bench/blif ]; then
  echo "$(basename "$0"): no benchmark circuits in ../shared/bench/blif: the tests run without them"
  bench_circuits=(-DQUILLET_WITHOUT_BENCH_CIRCUITS=ON)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${bench_circuits[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target quillet
exec ./build/app/quillet "${@:-examples/counter.blif}"
