# Start-up of the real program: help, version, parameter errors, and
# missing circuit files, which leave no file behind.
source "$(dirname "$0")/lib.sh"
cd "$WORK"

help_text=$(printf '        quillet: simulator of blif format files\n        author Orvanne, version 0.19.0 (bdd version 4.6) \n\n   syntax:\n\n         quillet <filename> (-chrono -automemlink <mem_ident>)\n\n         or quillet -v\n\n         or quillet -h\n\n\n   options:\n\n      -h : this help\n      -v : version\n      -chrono : generate <filename>_chrono.log chronogram\n      -automemlink <mem_ident> : share Inputs/Outputs memory identified by <mem_ident>\n\n')
version_text='quillet : simulator of blif format files: version  0.19.0 (bdd version 4.6) '

for args in "-h" "-h whatever -x" "--help" "--help whatever"; do
  start_quillet $args; dismiss_message; wait_exit
  expect_status 0 "$args"; expect_no_stdout "$args"
  [ "$(cat err)" = "$help_text" ] || fail "help text differs: $(cat err)"
  pass "help with '$args'"
done

for args in "-v" "--version"; do
  start_quillet $args; dismiss_message; wait_exit
  expect_status 0 "$args"; expect_no_stdout "$args"
  [ "$(cat err)" = "$version_text" ] || fail "version text differs: $(cat err)"
  pass "version with '$args'"
done
[ -z "$(ls -A | grep -vx 'out\|err')" ] || fail "help or version left files: $(ls -A)"

start_quillet circuit -h; dismiss_message; wait_exit
expect_status 1 "circuit -h"; expect_no_stdout "circuit -h"
pass "a later -h is a parameter error"

rm -f circuit_chrono.log circuit.log
start_quillet circuit -chrono -x; dismiss_message; wait_exit
expect_status 1 "circuit -chrono -x"
[ ! -e circuit_chrono.log ] && [ ! -e circuit.log ] || fail "a log created despite the parameter error"
pass "a parameter error after -chrono creates no log"

start_quillet circuit -automemlink; dismiss_message; wait_exit
expect_status 1 "-automemlink without identifier"
pass "-automemlink without identifier is a parameter error"

rm -f circuit_chrono.log circuit.log
start_quillet circuit -chrono; dismiss_message; wait_exit
expect_status 1 "missing circuit"; expect_no_stdout "missing circuit"
[ ! -e circuit_chrono.log ] && [ ! -e circuit.log ] || fail "a missing circuit left a log behind"
pass "a missing circuit leaves no log behind"

# The name in the message (circuit.txt stands for circuit.blif) is checked
# where the message reaches standard error, in no_display.sh.
start_quillet 'odd%s.txt'; dismiss_message; wait_exit
expect_status 1 "missing odd%s.blif"
[ ! -e 'odd%s.log' ] || fail "trace log of the missing odd%s created"
pass "a missing odd%s.blif leaves no log behind"
