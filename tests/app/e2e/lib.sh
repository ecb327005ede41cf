# Helpers for end-to-end tests of the real programs under a virtual X server.
# Sourced by the test scripts; expects DISPLAY (xvfb-run) and QUILLET_BIN.
set -euo pipefail

QUILLET="$QUILLET_BIN/quillet"
# This folder, for helpers that crafted peers import (and_or_block.py).
export E2E_DIR; E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then kill "$APP_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok - $*"; }

# Every wait below polls, so its bound costs nothing while things work: it
# guards against a hang and leaves a sanitizer build on a busy machine room.

# Polls for a visible window whose name matches the regex; prints its id.
wait_window() {
  local name=$1 deadline=$((SECONDS + ${2:-120})) w
  while [ $SECONDS -lt $deadline ]; do
    w=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    if [ -n "$w" ]; then echo "$w"; return 0; fi
    sleep 0.05
  done
  return 1
}

# Waits until no visible window matches the regex.
wait_no_window() {
  local name=$1 deadline=$((SECONDS + ${2:-120}))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# Starts quillet in the background with stdout/stderr captured in $WORK.
start_quillet() {
  xdotool mousemove 640 512
  "$QUILLET" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null &
  APP_PID=$!
}

# Waits for the program to end; sets STATUS.
wait_exit() {
  local deadline=$((SECONDS + ${1:-120}))
  while kill -0 "$APP_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "program did not end"
    sleep 0.05
  done
  STATUS=0
  wait "$APP_PID" || STATUS=$?
  APP_PID=""
}

# Dismisses the message box of the program with the Return key.
dismiss_message() {
  local w
  w=$(wait_window '^blif simulator: message$') || fail "no message box"
  xdotool mousemove --window "$w" 20 20
  xdotool key Return
}

expect_status() { [ "$STATUS" = "$1" ] || fail "$2: exit status $STATUS, expected $1 (stderr: $(cat "$WORK/err"))"; }
expect_no_stdout() { [ ! -s "$WORK/out" ] || fail "$1: wrote to standard output: $(head -c 200 "$WORK/out")"; }

# Colour of one pixel of a window as "r,g,b".
pixel() {
  xwd -silent -id "$1" | convert xwd:- -crop "1x1+$2+$3" -depth 8 txt:- |
    sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p'
}

# Polls until a pixel has the colour wanted.
wait_pixel() {
  local w=$1 x=$2 y=$3 want=$4 deadline=$((SECONDS + ${5:-60})) got=""
  while [ $SECONDS -lt $deadline ]; do
    got=$(pixel "$w" "$x" "$y" || true)
    [ "$got" = "$want" ] && return 0
    sleep 0.05
  done
  fail "pixel ($x,$y) is $got, expected $want"
}
