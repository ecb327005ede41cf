#!/usr/bin/env bash
# The README's import recipes, run as written in a scratch folder: the one
# command on examples/counter4.v, then yosys by hand and quillet-import,
# each run by quillet-run, and the bus design's named vectors. Status 77
# without yosys.
set -euo pipefail
import=$1 run=$2 examples=$3
command -v yosys >/dev/null || { echo "skipped: yosys is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Inputs en and rst (sorted by name): a reset, then three counts; each line
# shows the outputs before its clock edge.
printf '01\n10\n10\n10\n' > steps.txt

"$import" "$examples/counter4.v" -o counter4.blif
"$run" counter4.blif --vectors steps.txt --header --trace /dev/null > got.txt
cat got.txt
grep -q '^q_0_ q\[0\]$' counter4.map
grep -q '^\.bus q\[3:0\] q_3_ q_2_ q_1_ q_0_$' counter4.map
test "$(tail -n 1 got.txt)" = "0 1 0 0 0"

yosys -q -p "read_verilog $examples/counter4.v; synth -flatten -top counter4; async2sync; dffunmap; abc -lut 4; opt_clean -purge; write_blif counter4.yosys.blif"
"$import" counter4.yosys.blif -o counter4.blif
"$run" counter4.blif --vectors steps.txt --header --trace /dev/null > got.txt
grep -q '^# written by quillet-import: [0-9]* names rewritten$' counter4.blif
grep -q '^q_0_ q\[0\]$' counter4.map
test "$(tail -n 1 got.txt)" = "0 1 0 0 0"

# The bus design of the README: its named vectors printed as the README
# shows them, every expected value met (a mismatch is status 3).
"$import" "$examples/counter8.v" -o counter8.blif
"$run" counter8.blif --vectors "$examples/counter8.vectors" --show 'count,wrap' --header --quiet >got.txt
printf '%s\n' '# r:count[7:0] o:count[7:0] wrap' '00 00 0' 'fd 00 0' 'fe fd 0' 'ff fe 0' '00 ff 1' '00 00 0' \
  '5a 00 0' | diff - got.txt
