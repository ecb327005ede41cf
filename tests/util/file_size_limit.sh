#!/usr/bin/env bash
# Every program under a file size limit set the ordinary way, in the shell
# that starts it (`ulimit -f`, SIGXFSZ left at its default): a write past
# the limit is a failed write like any other, reported with "File too
# large", status 1, no temporary left, and the trace log ends with a whole
# line. Killed by the signal, a program would end with status 153 and say
# nothing.
#
# usage: file_size_limit.sh BIN_DIR EXAMPLES_DIR
set -euo pipefail
BIN=$1
EXAMPLES=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"

# A circuit with a long trace log: a register and 300 gates in a chain.
{
  printf '.model chain\n.inputs a\n.outputs y\n.latch g300 r 0\n.names a r g0\n11 1\n'
  for i in $(seq 1 300); do printf '.names g%d a g%d\n10 1\n01 1\n' $((i - 1)) "$i"; done
  printf '.names g300 y\n1 1\n.end\n'
} >chain.blif
cp "$EXAMPLES/counter.blif" counter.blif
# The chain again, as a file to import (its output is as long as the input).
cp chain.blif big.blif

# program and arguments | standard output | a line standard error must hold
# The limit is 4 blocks of 1 KiB (bash counts 1024-byte blocks).
cases=(
  "quillet-run chain --random 0 --trace chain.log|stdout.txt|quillet-run: cannot write chain.log: File too large"
  "quillet-run counter --random 3000 --vcd w.vcd --trace t.log|/dev/null|quillet-run: cannot write w.vcd: File too large"
  "quillet-run counter --random 3000 --chrono r.log --trace t.log|/dev/null|quillet-run: cannot write r.log: File too large"
  "quillet-run counter --random 3000 --trace t.log --header|stdout.txt|quillet-run: cannot write the standard output: File too large"
  "quillet-import big.blif -o out.blif|stdout.txt|quillet-import: cannot write out.blif: File too large"
  "quillet-import big.blif --map m.txt -o out.blif|stdout.txt|quillet-import: cannot write out.blif: File too large"
)
for c in "${cases[@]}"; do
  IFS='|' read -r command output want <<<"$c"
  # shellcheck disable=SC2086
  set -- $command
  program=$1
  shift
  status=0
  (ulimit -f 4; exec "$BIN/$program" "$@" >"$output" 2>stderr.txt </dev/null) || status=$?
  [ "$status" = 1 ] || fail "'$command': status $status, expected 1 ($(head -c 300 stderr.txt))"
  grep -qxF -- "$want" stderr.txt || fail "'$command': no '$want' in: $(head -c 300 stderr.txt)"
  leftovers=$(ls -A | grep -E 'partial|^\.(out|m)' || true)
  [ -z "$leftovers" ] || fail "'$command' left $leftovers"
  for log in chain.log t.log; do
    if [ -s "$log" ] && [ "$(tail -c 1 "$log" | od -An -c | tr -d ' ')" != '\n' ]; then
      fail "'$command': $log ends in the middle of a line: $(tail -c 80 "$log")"
    fi
  done
  rm -f chain.log t.log stdout.txt stderr.txt w.vcd r.log out.blif m.txt
  echo "ok - $command"
done

# The peer sizes its shared block (4521 bytes) past a limit of 4 KiB. The
# block's name is the machine's: the case runs only in a mount namespace
# with a /dev/shm of its own, where it disturbs nobody.
if unshare --mount --propagation private true 2>/dev/null; then
  status=0
  unshare --mount --propagation private bash -c '
    mount -t tmpfs none /dev/shm || exit 77
    (ulimit -f 4; exec "$1/quillet-peer" --inputs a --outputs y </dev/null 2>stderr.txt)
    status=$?
    [ -z "$(ls -A /dev/shm)" ] || { echo "block left: $(ls -A /dev/shm)" >>stderr.txt; exit 9; }
    exit $status' peer "$BIN" || status=$?
  if [ "$status" = 77 ]; then
    echo "skipped - peer: no private /dev/shm could be mounted"
  else
    [ "$status" = 1 ] || fail "quillet-peer: status $status, expected 1 ($(head -c 300 stderr.txt))"
    grep -qF "quillet-peer: cannot size shared block" stderr.txt && grep -qF "File too large" stderr.txt ||
      fail "quillet-peer: $(head -c 300 stderr.txt)"
    echo "ok - quillet-peer under the limit"
  fi
else
  echo "skipped - peer: no mount namespace of its own (needs root)"
fi
echo "ok"
