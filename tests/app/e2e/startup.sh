# Start-up of the real program: help, version, parameter errors, missing
# circuit files and the files created before the circuit is read.
source "$(dirname "$0")/lib.sh"
cd "$WORK"

help_text=$(printf '        quillet: simulator of blif format files\n        author Orvanne, version 0.19.0 (bdd version 4.6) \n\n   syntax:\n\n         quillet <filename> (-chrono -automemlink <mem_ident>)\n\n         or quillet -v\n\n         or quillet -h\n\n\n   options:\n\n      -h : this help\n      -v : version\n      -chrono : generate <filename>_chrono.log chronogram\n      -automemlink <mem_ident> : share Inputs/Outputs memory identified by <mem_ident>\n\n')
version_text='quillet : simulator of blif format files: version  0.19.0 (bdd version 4.6) '

for args in "-h" "-h whatever -x"; do
  start_quillet $args; dismiss_message; wait_exit
  expect_status 0 "$args"; expect_no_stdout "$args"
  [ "$(cat err)" = "$help_text" ] || fail "help text differs: $(cat err)"
  pass "help with '$args'"
done

start_quillet -v; dismiss_message; wait_exit
expect_status 0 "-v"; expect_no_stdout "-v"
[ "$(cat err)" = "$version_text" ] || fail "version text differs: $(cat err)"
pass "version"

start_quillet circuit -h; dismiss_message; wait_exit
expect_status 1 "circuit -h"; expect_no_stdout "circuit -h"
pass "a later -h is a parameter error"

rm -f circuit_chrono.log circuit.log
start_quillet circuit -chrono -x; dismiss_message; wait_exit
expect_status 1 "circuit -chrono -x"
[ -f circuit_chrono.log ] || fail "reaction log not created before the parameter error"
[ ! -f circuit.log ] || fail "trace log created despite the parameter error"
pass "arguments before a faulty one keep their effect"

start_quillet circuit -automemlink; dismiss_message; wait_exit
expect_status 1 "-automemlink without identifier"
pass "-automemlink without identifier is a parameter error"

rm -f circuit_chrono.log circuit.log
start_quillet circuit -chrono; dismiss_message; wait_exit
expect_status 1 "missing circuit"; expect_no_stdout "missing circuit"
[ -f circuit_chrono.log ] && [ ! -s circuit_chrono.log ] || fail "empty circuit_chrono.log expected"
[ -f circuit.log ] && [ ! -s circuit.log ] || fail "empty circuit.log expected"
pass "missing circuit leaves empty logs behind"

rm -f odd%s.log
start_quillet 'odd%s.txt'; dismiss_message; wait_exit
expect_status 1 "missing odd%s.blif"
[ -f 'odd%s.log' ] || fail "trace log of odd%s not created"
pass "circuit.txt stands for circuit.blif"
