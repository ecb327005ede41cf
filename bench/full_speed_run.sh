#!/usr/bin/env bash
# The whole speed comparison in one command, as quoted in the README:
# builds quillet-run, quillet-import and automaton_circuits_bench (Release)
# in BUILD_DIR, then runs run_speed.py (with the chart drawn into
# docs/bench.png and the machine code's generation times), read_speed.py on
# every benchmark circuit and gate_scale.py, and writes their tables with the
# machine and the date to BUILD_DIR/bench-report.md. Verilator models and the
# imported FIFO are kept between runs in $QUILLET_VERILATOR_DIR (default
# /tmp/quillet-bench-verilator), so only the first run pays for their builds
# and the import; their recorded times are reported.
#
# usage: bench/full_speed_run.sh [BUILD_DIR]      (default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
report=$build/bench-report.md
models=${QUILLET_VERILATOR_DIR:-/tmp/quillet-bench-verilator}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target quillet-run quillet-import automaton_circuits_bench >/dev/null
run=$build/app/quillet-run
# Debian's interpreter, the one python3-matplotlib is installed for.
py=/usr/bin/python3

start=$(date +%s)
{
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
       "$(free -g | awk '/^Mem:/ {print $2}') GB; $(date -u '+%Y-%m-%d'); quillet $(git rev-parse --short HEAD)"
  echo
  $py bench/run_speed.py --quillet-run "$run" --quillet-import "$build/app/quillet-import" \
    --automaton-bench "$build/bench/automaton_circuits_bench" --verilator-dir "$models" --plot docs/bench.png
  echo
  $py bench/read_speed.py --quillet-run "$run"
  echo
  $py bench/gate_scale.py --quillet-run "$run"
  echo
  echo "Full run: $(( ($(date +%s) - start) / 60 )) minutes"
} | tee "$report"
echo "report: $report, chart: docs/bench.png" >&2
