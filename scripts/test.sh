#!/usr/bin/env bash
# Builds quillet twice (normal, then AddressSanitizer + UBSan) and runs every
# test in both; windows are tested under private virtual X servers.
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
run_config build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON
exit $status
