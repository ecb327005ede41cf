#!/usr/bin/env bash
# Builds quillet and opens a circuit (the bundled counter by default).
# Without a display, run it as: xvfb-run -a ./scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
. scripts/bench_circuits.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${bench_circuits[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target quillet
exec ./build/app/quillet "${@:-examples/counter.blif}"
