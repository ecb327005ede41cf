#!/usr/bin/env bash
# The README's import recipe, run as written in a scratch folder: yosys on
# examples/counter4.v, quillet-import, quillet-run. Status 77 without yosys.
set -euo pipefail
import=$1 run=$2 examples=$3
command -v yosys >/dev/null || { echo "skipped: yosys is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
yosys -q -p "read_verilog $examples/counter4.v; synth -flatten -top counter4; dffunmap; abc -lut 4; opt_clean; write_blif counter4.yosys.blif"
"$import" counter4.yosys.blif -o counter4.blif --map counter4.map
# Inputs en and rst (sorted by name): a reset, then three counts; each line
# shows the outputs before its clock edge.
printf '01\n10\n10\n10\n' > steps.txt
"$run" counter4.blif --vectors steps.txt --header --trace /dev/null > got.txt
cat got.txt
grep -q '^# written by quillet-import: [0-9]* names rewritten$' counter4.blif
grep -q '^q_0_ q\[0\]$' counter4.map
test "$(tail -n 1 got.txt)" = "0 1 0 0 0"
