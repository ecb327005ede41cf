# Loading checks of the real program: a combinational loop, constant
# outputs, outputs and locals without a cover, a syntax error.
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
cp "$(dirname "$0")"/circuits/*.blif "$WORK"
cd "$WORK"

start_quillet loop; wait_exit
expect_status 1 "loop"; expect_no_stdout "loop"
sed -E 's/0x[0-9a-f]+/ADDR/g' err | diff "$HERE/circuits/loop.err" - ||
  fail "loop report differs (addresses aside)"
! xdotool search --onlyvisible --name '^blif simulator$' >/dev/null 2>&1 || fail "a window was shown"
pass "combinational loop reported, status 1"

start_quillet constants
w=$(wait_window '^blif simulator$') || fail "no simulator window"
[ "$(grep -c 'is always' err)" = 2 ] || fail "constant warnings: $(cat err)"
grep -qx 'WARNING: Output k0 is always false ...' err || fail "k0 warning: $(cat err)"
grep -qx 'WARNING: Output k1 is always true ...' err || fail "k1 warning: $(cat err)"
xdotool windowclose "$w"
wait_exit
expect_status 0 "constants"
pass "constant outputs warned, the run goes on"

start_quillet undefined
m=$(wait_window '^Messages$') || fail "no undefined-signals window"
grep -qx 'WARNING: Output z hasn.t equation ...' err || fail "missing-equation warning: $(cat err)"
! xdotool search --onlyvisible --name '^blif simulator$' >/dev/null 2>&1 || fail "simulator shown before the warning closed"
xdotool mousemove --window "$m" 275 545 click 1
w=$(wait_window '^blif simulator$') || fail "no simulator window after Quit"
xdotool windowclose "$w"
wait_exit
expect_status 0 "undefined"
pass "undefined signals listed in a window, then the simulator opens"

start_quillet syntax; dismiss_message; wait_exit
expect_status 1 "syntax error"; expect_no_stdout "syntax error"
grep -q 'syntax error' err || fail "no syntax error message: $(cat err)"
pass "syntax error reported, status 1"

# A log that is the circuit is refused in a message box; the circuit stays.
cp constants.blif same.blif; ln -s same.blif same.log
start_quillet same; dismiss_message; wait_exit
expect_status 1 "log that is the circuit"; expect_no_stdout "log that is the circuit"
grep -qx 'the trace log same.log and the circuit same.blif are the same file' err || fail "no clash message: $(cat err)"
cmp -s constants.blif same.blif || fail "the circuit was changed through its log"
pass "a trace log that is the circuit is refused, status 1"
