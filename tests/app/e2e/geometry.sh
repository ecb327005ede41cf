# Window height follows the largest group of signals; the output panels
# page with "-" and "+".
source "$(dirname "$0")/lib.sh"
cd "$WORK"

BLUE=0,0,255 YELLOW=255,255,0

# A circuit with n inputs i0.. and ten outputs o0..o9: o9 = 1, the others 0.
make_circuit() {
  local n=$1 f=$2 i
  {
    echo ".model g$n"
    printf '.inputs'; for ((i = 0; i < n; i++)); do printf ' i%02d' "$i"; done; echo
    printf '.outputs'; for ((i = 0; i < 10; i++)); do printf ' o%d' "$i"; done; echo
    for ((i = 0; i < 9; i++)); do echo ".names o$i"; done
    printf '.names o9\n1\n.end\n'
  } >"$f"
}

for case in "10 240" "32 592" "40 600"; do
  set -- $case
  make_circuit "$1" "g$1.blif"
  start_quillet "g$1"
  w=$(wait_window '^blif simulator$') || fail "no window for $1 inputs"
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$WIDTH" = 1120 ] && [ "$HEIGHT" = "$2" ] || fail "$1 inputs: window ${WIDTH}x$HEIGHT, expected 1120x$2"
  if [ "$1" = 10 ]; then
    # Outputs panel at x 880, R = 9: after filling it shows page 1 (o9 only).
    H=$2; GO="210 $((H - 20))"; MINUS="$((880 + 80)) $((H - 20))"; PLUS="$((880 + 160)) $((H - 20))"
    xdotool mousemove --window "$w" $GO click 1
    wait_pixel "$w" 892 40 $BLUE
    xdotool mousemove --window "$w" $MINUS click 1
    wait_pixel "$w" 892 40 $YELLOW; wait_pixel "$w" 892 $((40 + 16 * 8)) $YELLOW
    xdotool mousemove --window "$w" $PLUS click 1
    wait_pixel "$w" 892 40 $BLUE
    pass "paging the Outputs panel with - and +"
  fi
  xdotool windowclose "$w"; wait_exit; expect_status 0 "$1 inputs"
  pass "largest group of $1: window 1120x$2"
done
