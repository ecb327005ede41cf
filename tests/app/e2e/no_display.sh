# The real program where no display can be opened: every text meant for a
# message box reaches standard error once, with the usual status; a circuit
# that loads still needs the window and says so.
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
cp "$QUILLET_SOURCE/examples/counter.blif" "$HERE"/circuits/{loop,syntax,undefined}.blif "$WORK"
cd "$WORK"
# Logs whose names are the circuit itself: a link, and a hard link.
cp counter.blif sym.blif; ln -s sym.blif sym.log
cp counter.blif hard.blif; ln hard.blif hard_chrono.log
# As a synthesis tool writes it: quillet-run names the importer, the window program does not.
printf '.model bus\n.inputs a[0]\n.outputs y\n.names a[0] y\n1 1\n.end\n' >bus.blif
# A tool's local name, which the scanner would read as two other names.
printf '.model tool\n.inputs a\n.outputs y\n.names a $abc$n5\n1 1\n.names $abc$n5 y\n1 1\n.end\n' >tool.blif

no_display='no display: the simulator window cannot be opened; quillet-run runs circuits without one'
version_text='quillet : simulator of blif format files: version  0.19.0 (bdd version 4.6) '

# args | status | a line standard error must hold | times it appears
cases=(
  "-h|0|      -h : this help|1"
  "-v|0|$version_text|1"
  "--help|0|      -h : this help|1"
  "--version x|0|$version_text|1"
  "counter -x|1|parameter error in quillet!|1"
  "missing|1|file missing.blif not found!|1"
  "odd%s.txt -chrono|1|file odd%s.blif not found!|1"
  "syntax|1|parse error in file syntax.blif|1"
  "loop|1|ERROR DEPENDANCE LOOP DETECTED!|1"
  "undefined|1|   - z|1"
  "undefined|1|$no_display|1"
  "counter|1|$no_display|1"
  "|1|$no_display|1"
  "bus|1|preparsing of blif file failed ! aborting ...|1"
  "tool|1|preparsing of blif file failed ! aborting ...|1"
  "tool|1|PARSING ERROR: tool.blif, line 4: local \$abc\$n5 holds the character '\$', but names may hold only letters, digits, @ and _ (and not begin with a digit) !|1"
  "counter -automemlink 1|1|message Windows: Could not map view of file 2|1"
  "sym|1|the trace log sym.log and the circuit sym.blif are the same file|1"
  "hard -chrono|1|the reaction log hard_chrono.log and the circuit hard.blif are the same file|1"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want line times <<<"$c"
  # shellcheck disable=SC2086
  status=0; env -u DISPLAY "$QUILLET" $args >out 2>err </dev/null || status=$?
  [ "$status" = "$want" ] || fail "'$args': status $status, expected $want ($(head -c 300 err))"
  [ ! -s out ] || fail "'$args' wrote to standard output"
  grep -q "open display" err && fail "'$args': the toolkit's own complaint reached the user"
  # The located lines (FILE:LINE: error: ...) and the note after them are quillet-run's alone.
  grep -qE '^[^ ]+\.blif(:[0-9]+)*: (error|warning|note): ' err && fail "'$args': a located line reached the window program"
  n=$(grep -cxF -- "$line" err || true)
  [ "$n" = "$times" ] || fail "'$args': '$line' appears $n times on standard error: $(head -c 300 err)"
  pass "no display: '$args' ends with status $want and says '$line'"
done
cmp -s counter.blif sym.blif && cmp -s counter.blif hard.blif || fail "a circuit was changed through its log"
pass "no display: logs that are the circuit leave it untouched"

# Nothing is created where no circuit is read: not for help or version, not
# for a circuit that is missing (however named, with or without -chrono), not
# for a refused command line.
for args in "--help" "--version" "-h" "missing" "missing.txt -chrono" "-chrono" "--help.blif -chrono" \
            "dir/missing -chrono" "counter -chrono -x" "missing -chrono -automemlink"; do
  mkdir -p dir
  before=$(ls -AR)
  # shellcheck disable=SC2086
  env -u DISPLAY "$QUILLET" $args >out 2>err </dev/null || true
  after=$(ls -AR)
  [ "$before" = "$after" ] || fail "'$args' created files: $(diff <(echo "$before") <(echo "$after") | grep '^>')"
  pass "no display: '$args' creates no file"
done
