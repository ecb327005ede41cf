#!/usr/bin/env bash
# Every program started with standard input, output or error closed: the
# first file it opens must not take that descriptor, or the lines and
# messages meant for it would land in a waveform, a log or an imported
# circuit. Each case's file is compared with the same command's file when
# the streams are open.
#
# usage: closed_streams.sh BIN_DIR EXAMPLES_DIR
set -uo pipefail
BIN=$(cd "$1" && pwd)
EXAMPLES=$(cd "$2" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
cd "$WORK"

cp "$EXAMPLES/counter.blif" counter.blif
# A signal nothing defines: a warning on standard error, and with random
# inputs a reaction that keeps its state, explained there too.
printf '.model u\n.inputs a\n.outputs y z\n.latch y r 0\n.names a t y\n11 1\n.names r z\n1 1\n.end\n' >undef.blif
# Logic that reaches no output: the importer warns that it drops it.
printf '.model d\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.names a dead\n1 1\n.end\n' >dead.blif

# The file a command writes, without its $date block (the time of the run).
undated() { sed '/^\$date/,/^\$end/d' "$1"; }

# case: name | command (FILE is the file it writes) | redirections
cases=(
  "run, standard output closed|quillet-run counter.blif --random 3 --vcd FILE --quiet|>&-"
  "run, standard error closed|quillet-run undef.blif --random 3 --vcd FILE|>/dev/null 2>&-"
  "run, all three closed|quillet-run undef.blif --random 3 --vcd FILE --chrono c.log|<&- >&- 2>&-"
  "run, the trace log with error closed|quillet-run undef.blif --random 2 --trace FILE|>/dev/null 2>&-"
  "import from standard input, error closed|quillet-import - -o FILE <dead.blif|2>&-"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name command redirections <<<"$c"
  rm -f open.out closed.out c.log
  eval "\"\$BIN\"/${command//FILE/open.out} >/dev/null 2>/dev/null" || true
  status=0
  eval "\"\$BIN\"/${command//FILE/closed.out} $redirections" || status=$?
  if [ ! -s closed.out ]; then
    fail "$name: no file written, status $status"
  elif ! diff <(undated open.out) <(undated closed.out) >diff.txt; then
    fail "$name: the file differs from the one written with the streams open:"$'\n'"$(head -20 diff.txt)"
  else
    echo "ok - $name"
  fi
done

# The window program without a display: the reaction log of -chrono is
# created before the circuit is read, and stays empty, as it is with the
# streams open.
env -u DISPLAY -u WAYLAND_DISPLAY "$BIN/quillet" counter -chrono 2>&-
if [ -f counter_chrono.log ] && [ ! -s counter_chrono.log ]; then
  echo "ok - window program, standard error closed"
else
  fail "window program: counter_chrono.log with standard error closed:"$'\n'"$(head -5 counter_chrono.log)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok"
