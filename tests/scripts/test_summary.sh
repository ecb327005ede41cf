# The test command's closing lines and exit status, whichever stages fail:
# scripts/test.sh runs in a scratch copy of the tree with stand-ins for
# cmake, ctest and the fuzzer, which fail where FAIL says ("tests:DIR",
# "build:DIR", "fuzz"), and whose tests are skipped where it says
# "skip:DIR". Usage: test_summary.sh SOURCE_DIR
set -euo pipefail
SOURCE=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$WORK/tree/scripts" "$WORK/bin"
cp "$SOURCE/scripts/test.sh" "$SOURCE/scripts/bench_circuits.sh" "$WORK/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$WORK/tree/scripts/install-deps.sh"
chmod +x "$WORK/tree/scripts/install-deps.sh"
printf '#!/bin/sh\ncase " $FAIL " in *" tidy "*) echo "warning: [bugprone-x]"; exit 1 ;; esac\n' \
  >"$WORK/tree/scripts/tidy.sh"
chmod +x "$WORK/tree/scripts/tidy.sh"
cat >"$WORK/bin/cmake" <<'SH'
#!/usr/bin/env bash
# cmake -S . -B DIR ... makes DIR; cmake --build DIR [--target T] makes the fuzzer.
if [ "$1" = --build ]; then
  case " $FAIL " in *" build:$2 "*) echo "ninja: build stopped: subcommand failed."; exit 1 ;; esac
  if [ "${3:-}" = --target ]; then
    mkdir -p "$2/tests/fuzz"
    printf '#!/bin/sh\ncase " $FAIL " in *" fuzz "*) echo "==1==ERROR: AddressSanitizer"; exit 1 ;; esac\n' \
      >"$2/tests/fuzz/$4"
    chmod +x "$2/tests/fuzz/$4"
  fi
else
  while [ $# -gt 0 ] && [ "$1" != -B ]; do shift; done
  mkdir -p "$2"
fi
SH
cat >"$WORK/bin/ctest" <<'SH'
#!/usr/bin/env bash
# Skipped tests as CTest reports them: listed at the end of its output, their
# own output (a script's status 77, a GoogleTest skip) in its log only.
skips=""
case " $FAIL " in
  *" skip:$(basename "$PWD") "*)
    skips=$'The following tests did not run:\n\t 30 - import_recipe (Skipped)\n\t 41 - circuits.Agree (Skipped)\n\t 42 - old_test (Disabled)\n'
    mkdir -p Testing/Temporary
    cat >Testing/Temporary/LastTest.log <<'LOG'
1/3 Testing: import_recipe
Output:
----------------------------------------------------------
yosys -p ...
skipped: yosys is missing
<end of output>
2/3 Testing: passing_test
Output:
----------------------------------------------------------
/x/t.cpp:9: Skipped
not this one
<end of output>
3/3 Testing: circuits.Agree
Output:
----------------------------------------------------------
[ RUN      ] circuits.Agree
/x/c.cpp:69: Skipped
no benchmark circuit folder /b
[  SKIPPED ] circuits.Agree (0 ms)
<end of output>
LOG
    ;;
esac
case " $FAIL " in
  *" tests:$(basename "$PWD") "*)
    printf '99%% tests passed, 2 tests failed out of 247\n\n%s\nThe following tests FAILED:\n' "$skips"
    printf '\t 12 - e2e_linked (Failed)\n\t140 - run_program_test.Counter (Timeout)\nErrors while running CTest\n'
    exit 8 ;;
esac
printf '100%% tests passed, 0 tests failed out of 247\n\n%s' "$skips"
SH
chmod +x "$WORK/bin/cmake" "$WORK/bin/ctest"

normal_ok="normal tests: passed"
normal_bad="normal tests: failed (tests failed in build: e2e_linked run_program_test.Counter)"
tidy_ok="clang-tidy: passed"
tidy_bad="clang-tidy: failed (clang-tidy found problems (above))"
tidy_unbuilt="clang-tidy: failed (cmake could not configure build)"
sanitizer_ok="sanitizer tests: passed"
sanitizer_tests_bad="sanitizer tests: failed (tests failed in build-fuzz: e2e_linked run_program_test.Counter)"
sanitizer_build_bad="sanitizer tests: failed (the build in build-fuzz failed)"
skips="skipped 3: import_recipe (skipped: yosys is missing), circuits.Agree (no benchmark circuit folder /b), old_test (disabled)"
# One line per fuzz target of the script's list ("TARGET SECONDS ..."): it
# passes, crashes, or cannot be built when the sanitizer tree failed.
fuzz_ok=""
fuzz_bad=""
fuzz_unbuilt=""
fuzz_count=0
while read -r target seconds _; do
  fuzz_ok+="${fuzz_ok:+;}fuzzing $target for $seconds s: passed"
  fuzz_bad+="${fuzz_bad:+;}fuzzing $target for $seconds s: failed (a crash (input saved as build-fuzz/$target-*, log in build-fuzz/$target.log))"
  fuzz_unbuilt+="${fuzz_unbuilt:+;}fuzzing $target for $seconds s: failed (the build of $target failed)"
  fuzz_count=$((fuzz_count + 1))
done < <(sed -n '/^fuzz_targets=(/,/^)/{s/^ *"\(.*\)"$/\1/p}' "$SOURCE/scripts/test.sh")
[ "$fuzz_count" -gt 0 ] || fail "no fuzz target found in scripts/test.sh"
stages=$((fuzz_count + 3))

# FAIL | exit status | the closing lines
cases=(
  "|0|$normal_ok;$tidy_ok;$sanitizer_ok;$fuzz_ok;stages: $stages passed, 0 failed"
  "tests:build|1|$normal_bad;$tidy_ok;$sanitizer_ok;$fuzz_ok;stages: $((stages - 1)) passed, 1 failed"
  "tidy|1|$normal_ok;$tidy_bad;$sanitizer_ok;$fuzz_ok;stages: $((stages - 1)) passed, 1 failed"
  "fuzz|1|$normal_ok;$tidy_ok;$sanitizer_ok;$fuzz_bad;stages: 3 passed, $fuzz_count failed"
  "tests:build-fuzz|1|$normal_ok;$tidy_ok;$sanitizer_tests_bad;$fuzz_ok;stages: $((stages - 1)) passed, 1 failed"
  "skip:build|0|$normal_ok, $skips;$tidy_ok;$sanitizer_ok;$fuzz_ok;stages: $stages passed, 0 failed"
  "tests:build-fuzz skip:build-fuzz|1|$normal_ok;$tidy_ok;$sanitizer_tests_bad, $skips;$fuzz_ok;stages: $((stages - 1)) passed, 1 failed"
  "build:build-fuzz|1|$normal_ok;$tidy_ok;$sanitizer_build_bad;$fuzz_unbuilt;stages: 2 passed, $((fuzz_count + 1)) failed"
  "tests:build tidy fuzz tests:build-fuzz|1|$normal_bad;$tidy_bad;$sanitizer_tests_bad;$fuzz_bad;stages: 0 passed, $stages failed"
)
for c in "${cases[@]}"; do
  IFS='|' read -r failing want closing <<<"$c"
  rm -rf "$WORK/tree/build"*
  status=0
  FAIL="$failing" PATH="$WORK/bin:$PATH" bash "$WORK/tree/scripts/test.sh" >"$WORK/out" 2>&1 || status=$?
  [ "$status" = "$want" ] || fail "'$failing': exit status $status, expected $want: $(tail -n 8 "$WORK/out")"
  expected=$(tr ';' '\n' <<<"$closing")
  got=$(tail -n "$(wc -l <<<"$expected")" "$WORK/out")
  [ "$got" = "$expected" ] || fail "'$failing': the output ends with
$got
expected
$expected"
  echo "ok - '$failing': exit status $want, ends with '$(tail -n 1 "$WORK/out")'"
done
