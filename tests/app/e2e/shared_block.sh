# The shared block is the simulator's alone: a second simulator is refused
# while the first goes on answering, a block others may write is refused, a
# block cut under the simulator ends it with whole reactions in its log, and
# a block removed under it hands over to the input panel.
source "$(dirname "$0")/lib.sh"
PEER="$QUILLET_BIN/quillet-peer"
cp "$QUILLET_SOURCE/examples/and_or.blif" "$WORK"
cd "$WORK"
BLOCK=/dev/shm/Global_IOshare
[ ! -e "$BLOCK" ] || fail "a shared block is already present"
OTHER_PID=""
trap 'for p in $OTHER_PID; do kill "$p" 2>/dev/null || true; done; rm -f "$BLOCK"; cleanup' EXIT

wait_file() {
  local deadline=$((SECONDS + 120))
  until [ -e "$1" ]; do [ $SECONDS -lt $deadline ] || fail "no $1"; sleep 0.02; done
}
wait_lines() {
  local deadline=$((SECONDS + 120))
  until [ "$(wc -l <"$1")" -ge "$2" ]; do [ $SECONDS -lt $deadline ] || fail "$1: fewer than $2 lines"; sleep 0.02; done
}
# Waits, with a deadline, for a background process to end; its status.
wait_pid() {
  local deadline=$((SECONDS + 120))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "process $1 did not end ($(ps -o args= -p "$1"); $(tail -n 3 peer.out peer.err 2>&1))"
    sleep 0.05
  done
  wait "$1"
}
req() { printf 'REQUEST REACTION WITH\n- Input: a= %s\n- Input: b= %s\n- Input: c= %s\n' "$@"; }
res() { printf 'RESULT\n- Output: y= %s\n- Output: z= %s\n-----------------------------\n' "$@"; }

# Same names as and_or, other functions: every answer it would give differs.
cat >nand_nor.blif <<'EOF'
.model nand_nor
.inputs a b c
.outputs y z
.names a b y
0- 1
-0 1
.names a c z
00 1
.end
EOF

# Two simulators on one block. The vectors reach the peer through a FIFO, so
# that most of them come while the second simulator starts.
mkfifo vectors
"$PEER" --from and_or.blif vectors >peer.out 2>peer.err &
PEER_PID=$!
OTHER_PID="$PEER_PID"
exec 3>vectors
wait_file "$BLOCK"
until grep -q ' ready, ' peer.err 2>/dev/null; do sleep 0.02; done
printf '110\n001\n011\n' >&3
# The simulators must not hold the FIFO open: the peer's input ends when fd 3 closes.
start_quillet and_or -automemlink 1 3>&-
wait_lines peer.out 3
xdotool mousemove 100 100
"$QUILLET" nand_nor -automemlink 1 >out2 2>err2 </dev/null 3>&- &
SECOND=$!
OTHER_PID="$PEER_PID $SECOND"
expected=""
for i in $(seq 0 99); do
  a=$((i & 1)) b=$(((i >> 1) & 1)) c=$(((i >> 2) & 1))
  printf '%s%s%s\n' $a $b $c >&3
  expected+="$((a & b)) $((a | c))"$'\n'
done
exec 3>&-
wait_pid "$PEER_PID" || fail "quillet-peer failed: $(cat peer.err)"
printf '1 1\n0 1\n0 1\n%s' "$expected" | diff - peer.out || fail "the peer got wrong answers"
dismiss_message
deadline=$((SECONDS + 120))
while kill -0 "$SECOND" 2>/dev/null; do [ $SECONDS -lt $deadline ] || fail "second simulator did not end"; sleep 0.05; done
status2=0; wait "$SECOND" || status2=$?
[ "$status2" = 1 ] || fail "second simulator: exit status $status2 (stderr: $(cat err2))"
grep -q '^another simulator already serves the shared block /Global_IOshare$' err2 || fail "second simulator's message: $(cat err2)"
[ ! -s out2 ] || fail "second simulator wrote to standard output"
w=$(wait_window '^blif simulator$') || fail "no simulator window"
xdotool windowclose "$w"; wait_exit; expect_status 0 "first simulator"
pass "a second simulator is refused; the first answers all 103 vectors"

# A block that other users may write.
# The peer publishes one vector and waits for an answer that never comes.
echo 110 >one.vec
# The earlier peer's "ready" must not be read before this one truncates the file.
rm -f peer.err
"$PEER" --from and_or.blif one.vec >/dev/null 2>peer.err </dev/null &
PEER_PID=$!
OTHER_PID="$PEER_PID"
until grep -q ' ready, ' peer.err 2>/dev/null; do sleep 0.02; done
chmod 0666 "$BLOCK"
start_quillet and_or -automemlink 1; dismiss_message; wait_exit
expect_status 1 "0666 block"; expect_no_stdout "0666 block"
grep -q '^shared block /Global_IOshare may be written by other users (mode 0666)$' err || fail "0666 message: $(cat err)"
grep -q 'rm /dev/shm/Global_IOshare' err || fail "0666 message says not how to remove it: $(cat err)"
kill -TERM "$PEER_PID"; wait "$PEER_PID" || true
[ ! -e "$BLOCK" ] || fail "the peer left its block"
pass "a block others may write is refused"

# A peer that answers three requests and then (mode "cut") cuts the block to
# no bytes, or (mode "remove") removes its name and keeps it mapped.
cat >peer.py <<'PY'
import os, struct, sys, time
sys.path.insert(0, os.environ["E2E_DIR"])
import and_or_block
name, mode = sys.argv[1], sys.argv[2]
fd, m = and_or_block.create(name)
deadline = time.time() + 120
for clock, values in enumerate([(1, 1, 0), (0, 0, 1), (1, 0, 1)], 1):
    struct.pack_into("<3i", m, 20, *values)
    struct.pack_into("<i", m, 0, clock)
    before = struct.unpack_from("<i", m, 4)[0]
    while struct.unpack_from("<i", m, 4)[0] < before + 2:
        if time.time() > deadline: sys.exit("no answer")
        time.sleep(0.005)
if mode == "cut":
    m.close()
    os.ftruncate(fd, 0)
    open("peer_done", "w").close()
    os.unlink(name)
else:
    os.unlink(name)
    open("peer_done", "w").close()
    while not os.path.exists("stop_peer") and time.time() < deadline + 20: time.sleep(0.01)
PY

python3 peer.py "$BLOCK" cut &
PY_PID=$!
OTHER_PID="$PY_PID"
wait_file peer_ready
start_quillet and_or -automemlink 1 -chrono
wait "$PY_PID" || fail "cutting peer failed"
dismiss_message; wait_exit
expect_status 1 "block cut"; expect_no_stdout "block cut"
grep -q '^shared block /Global_IOshare was cut or removed while in use: it holds 0 bytes of the 4521 of its layout$' err ||
  fail "cut message: $(cat err)"
{ req 1 1 0; res 1 1; req 0 0 1; res 0 1; req 1 0 1; res 0 1; } | diff - and_or_chrono.log || fail "reaction log after the cut"
pass "a block cut under the simulator ends it with status 1 and whole reactions logged"

rm -f peer_ready peer_done stop_peer
python3 peer.py "$BLOCK" remove &
PY_PID=$!
OTHER_PID="$PY_PID"
wait_file peer_ready
start_quillet and_or -automemlink 1 -chrono
w=$(wait_window '^blif simulator$') || fail "no simulator window"
dismiss_message
grep -q '^shared block /Global_IOshare was removed or replaced while in use$' err || fail "removal message: $(cat err)"
# The input panel has taken over: GO reacts on the values last received.
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --window "$w" 210 $((HEIGHT - 20)) click 1
deadline=$((SECONDS + 60))
until [ "$(grep -c '^RESULT$' and_or_chrono.log)" = 4 ]; do [ $SECONDS -lt $deadline ] || fail "no GO reaction"; sleep 0.05; done
xdotool mousemove --window "$w" 360 $((HEIGHT - 20)) click 1
wait_exit; expect_status 0 "QUIT after the removal"
touch stop_peer; wait "$PY_PID" || fail "removing peer failed"
{ req 1 1 0; res 1 1; req 0 0 1; res 0 1; req 1 0 1; res 0 1; res 0 1; res 0 1; } | diff - and_or_chrono.log || fail "reaction log after the removal"
pass "a block removed under the simulator hands over to the input panel"
