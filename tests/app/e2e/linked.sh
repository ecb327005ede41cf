# Linked mode: the simulator driven through the shared block, by a minimal
# peer written here and by quillet-peer; the fallback to the input panel
# when the peer ends the sharing.
source "$(dirname "$0")/lib.sh"
PEER="$QUILLET_BIN/quillet-peer"
cp "$QUILLET_SOURCE/examples/and_or.blif" "$WORK"
cd "$WORK"
BLOCK=/dev/shm/Global_IOshare
[ ! -e "$BLOCK" ] || fail "a shared block is already present"

start_quillet and_or -automemlink 7; dismiss_message; wait_exit
expect_status 1 "no block"; expect_no_stdout "no block"
grep -q '^message Windows: Could not map view of file ' err || fail "no-block message: $(cat err)"
pass "without a peer, -automemlink shows the failure and exits 1"

# A peer that only looks: it records the outputs published before any
# request, then (mode "end") ends the sharing or (mode "silent") waits for
# the simulator to go away without ever publishing.
cat >peer.py <<'PY'
import os, struct, sys, time
sys.path.insert(0, os.environ["E2E_DIR"])
import and_or_block
fd, m = and_or_block.create(sys.argv[1])
deadline = time.time() + 120
while struct.unpack_from("<i", m, 4)[0] < 2 and time.time() < deadline: time.sleep(0.01)
open("published", "w").write(" ".join(str(v) for v in struct.unpack_from("<2i", m, 220)))
if sys.argv[2] == "silent":
    open("silent_ready", "w").close()
    while not os.path.exists("stop_peer") and time.time() < deadline + 20: time.sleep(0.01)
struct.pack_into("<i", m, 0, -1)
os.unlink(sys.argv[1])
PY
python3 peer.py "$BLOCK" end &
PY_PID=$!
while [ ! -e peer_ready ]; do sleep 0.02; done
start_quillet and_or -automemlink 7 -chrono
wait "$PY_PID" || fail "looking peer failed"
[ "$(cat published)" = "2 2" ] || fail "outputs before the first request: $(cat published)"
w=$(wait_window '^blif simulator$') || fail "no simulator window"
xdotool windowclose "$w"; wait_exit; expect_status 0 "after the looking peer"
[ ! -s and_or_chrono.log ] || [ "$(grep -c REQUEST and_or_chrono.log)" = 0 ] || fail "a request was logged"
pass "outputs published before the first request are all 2"

# Closing the window while the peer is silent still ends the program.
rm -f peer_ready silent_ready stop_peer
python3 peer.py "$BLOCK" silent &
PY_PID=$!
while [ ! -e peer_ready ]; do sleep 0.02; done
start_quillet and_or -automemlink 7
w=$(wait_window '^blif simulator$') || fail "no simulator window"
while [ ! -e silent_ready ]; do sleep 0.02; done
xdotool windowclose "$w"; wait_exit 60; expect_status 0 "window closed in linked mode"
touch stop_peer; wait "$PY_PID"
pass "closing the window in linked mode ends the program at once"

# quillet-peer drives four reactions, then ends the sharing.
printf '110\n001\n000\n111\n' >vectors
"$PEER" --from and_or.blif vectors >peer.out 2>peer.err &
PEER_PID=$!
deadline=$((SECONDS + 120))
until grep -q ' ready, ' peer.err 2>/dev/null; do [ $SECONDS -lt $deadline ] || fail "peer not ready"; sleep 0.02; done
start_quillet and_or -automemlink 7 -chrono
w=$(wait_window '^blif simulator$') || fail "no simulator window"
wait "$PEER_PID" || fail "quillet-peer failed: $(cat peer.err)"
printf '1 1\n0 1\n0 0\n1 1\n' | diff - peer.out || fail "peer saw other outputs"
pass "quillet-peer gets the outputs of every reaction"

# Back in interactive mode: GO reacts on the values last received (1 1 1).
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --window "$w" 210 $((HEIGHT - 20)) click 1
deadline=$((SECONDS + 60))
until [ "$(grep -c '^RESULT$' and_or_chrono.log)" = 5 ]; do [ $SECONDS -lt $deadline ] || fail "no GO reaction"; sleep 0.05; done
xdotool mousemove --window "$w" 360 $((HEIGHT - 20)) click 1
wait_exit; expect_status 0 "QUIT after the peer"
req() { printf 'REQUEST REACTION WITH\n- Input: a= %s\n- Input: b= %s\n- Input: c= %s\n' "$@"; }
res() { printf 'RESULT\n- Output: y= %s\n- Output: z= %s\n-----------------------------\n' "$@"; }
{ req 1 1 0; res 1 1; req 0 0 1; res 0 1; req 0 0 0; res 0 0; req 1 1 1; res 1 1; res 1 1; res 1 1; } |
  diff - and_or_chrono.log || fail "reaction log differs"
[ ! -e "$BLOCK" ] || fail "block left behind"
pass "requests and results logged; after the peer ends, GO reacts on the last values"
