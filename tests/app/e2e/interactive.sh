# The simulator window driven by real clicks: Signal and Sticky checks, GO,
# INIT, QUIT and a close through the window manager, checked through the
# colours of the squares and the reaction log.
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
cp "$QUILLET_SOURCE/examples/counter.blif" "$HERE/circuits/freerun.blif" "$WORK"
cd "$WORK"

BLUE=0,0,255 YELLOW=255,255,0 RED=255,0,0

# Number of RESULT blocks in the reaction log, polled until it reaches $1.
wait_blocks() {
  local deadline=$((SECONDS + 60)) n=0
  while [ $SECONDS -lt $deadline ]; do
    n=$(grep -c '^RESULT$' "$2" 2>/dev/null || true)
    [ "$n" = "$1" ] && return 0
    sleep 0.05
  done
  fail "reaction log has $n blocks, expected $1"
}
block() { printf 'RESULT\n- Output: carry= %s\n- Output: q0= %s\n- Output: q1= %s\n-----------------------------\n' "$@"; }

# The counter: inputs en; registers r0 r1; outputs carry q0 q1 (one row of
# two on the Outputs page after filling: q1). Window height 16*3+80 = 128.
start_quillet counter -chrono
w=$(wait_window '^blif simulator$') || fail "no simulator window"
eval "$(xdotool getwindowgeometry --shell "$w")"
[ "$WIDTH" = 1120 ] && [ "$HEIGHT" = 128 ] || fail "window is ${WIDTH}x$HEIGHT"
H=128 R0="412 40" R1="412 56" Q1="892 40"
SIGNAL_EN="50 40" STICKY_EN="250 40" GO="210 $((H - 20))" INIT="40 $((H - 20))" QUIT="360 $((H - 20))"
click() { xdotool mousemove --window "$w" $1 click 1; }

wait_pixel "$w" $R0 $YELLOW; wait_pixel "$w" $R1 $YELLOW; wait_pixel "$w" $Q1 $RED
pass "before the first reaction: initial registers, other signals unknown"

click "$GO"; wait_blocks 1 counter_chrono.log; wait_pixel "$w" $Q1 $YELLOW; wait_pixel "$w" $R0 $YELLOW
click "$SIGNAL_EN"; click "$GO"; wait_blocks 2 counter_chrono.log; wait_pixel "$w" $R0 $BLUE
click "$GO"; wait_blocks 3 counter_chrono.log; wait_pixel "$w" $R0 $BLUE
pass "a plain Signal check counts once, then clears"

click "$STICKY_EN"; click "$SIGNAL_EN"; click "$GO"; wait_blocks 4 counter_chrono.log
wait_pixel "$w" $R0 $YELLOW; wait_pixel "$w" $R1 $BLUE
click "$GO"; wait_blocks 5 counter_chrono.log; wait_pixel "$w" $R0 $BLUE; wait_pixel "$w" $R1 $BLUE
pass "a Sticky Signal check survives GO"

click "$INIT"; wait_pixel "$w" $R0 $YELLOW; wait_pixel "$w" $R1 $YELLOW; wait_pixel "$w" $Q1 $RED
click "$GO"; wait_blocks 6 counter_chrono.log; wait_pixel "$w" $Q1 $YELLOW; wait_pixel "$w" $R0 $YELLOW
pass "INIT returns to the initial registers; GO reacts from them"

click "$QUIT"; wait_exit
expect_status 0 "QUIT"; expect_no_stdout "counter"
{ block 0 0 0; block 0 0 0; block 0 1 0; block 0 1 0; block 0 0 1; block 0 0 0; block 0 0 0; } |
  diff - counter_chrono.log || fail "reaction log differs"
pass "QUIT performs one last reaction and exits 0; the log holds every block"

# A free-running counter needs no input: the reaction after INIT succeeds.
# Its largest group has one signal: window height 96, one row per page.
start_quillet freerun -chrono
w=$(wait_window '^blif simulator$') || fail "no simulator window"
eval "$(xdotool getwindowgeometry --shell "$w")"
[ "$HEIGHT" = 96 ] || fail "freerun window height $HEIGHT"
wait_pixel "$w" 412 40 $YELLOW
xdotool mousemove --window "$w" 40 76 click 1
wait_pixel "$w" 412 40 $BLUE; wait_blocks 1 freerun_chrono.log
pass "after INIT a free-running circuit already shows the next state"

# Closing the window through the window manager is a QUIT.
xdotool windowclose "$w"
wait_exit 60
expect_status 0 "window closed"
wait_blocks 2 freerun_chrono.log
pass "closing the window performs one last reaction and exits 0"

# A reaction log whose writes fail (a full disk: /dev/full behind the name)
# is reported once with the system's reason; QUIT then ends with status 1.
ln -sf /dev/full counter_chrono.log
start_quillet counter -chrono
w=$(wait_window '^blif simulator$') || fail "no simulator window"
xdotool mousemove --window "$w" 210 108 click 1
wait_pixel "$w" 892 40 $YELLOW
xdotool mousemove --window "$w" 210 108 click 1
xdotool mousemove --window "$w" 360 108 click 1
wait_exit
expect_status 1 "QUIT after the reaction log failed"
n=$(grep -cxF 'cannot write the reaction log counter_chrono.log: No space left on device' "$WORK/err" || true)
[ "$n" = 1 ] || fail "the failing reaction log is reported $n times: $(cat "$WORK/err")"
pass "a reaction log that stops taking text is reported once and QUIT ends with status 1"
