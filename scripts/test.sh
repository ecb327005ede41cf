#!/usr/bin/env bash
# Builds quillet twice and runs every test in both builds: once optimised as
# the benchmarks and the package build it (Release, gcc), once with
# AddressSanitizer + UBSan under clang, the tree the fuzz targets also come
# from; each fuzz target then runs for a bounded time. Windows are tested
# under private virtual X servers.
#
# Every stage runs even when an earlier one failed. The output ends with one
# line per stage, "NAME: passed" or "NAME: failed (why)", followed by
# ", skipped N: TEST (why), ..." when tests of the stage did not run, then the count
# "stages: N passed, N failed" as the very last line: the summaries that
# CTest prints along the way belong to one stage each and say nothing of
# the others. The exit status is 1 when any stage failed, 0 otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || { echo "scripts/install-deps.sh failed: no stage ran"; exit 1; }

jobs=$(nproc)

. scripts/bench_circuits.sh

# The fuzz targets, each run under libFuzzer for a bounded time in the fuzz
# build (clang, ASan+UBSan), one stage each: "TARGET SECONDS DICTIONARY
# SEEDS...", paths from the source tree, "-" for no dictionary. A new target
# (a reader of another format) is one more line here.
fuzz_targets=(
  "blif_fuzz 40 tests/fuzz/blif.dict examples tests/fuzz/regressions"
  "vectors_fuzz 20 - examples"
  "import_fuzz 20 tests/fuzz/blif.dict examples tests/fuzz/regressions"
)

stage_lines=()
passed=0
failed=0
# The build trees configured so far, each between blanks.
configured=" "
# Why the stage under way failed, set by its commands for the summary.
why=""
# The tests the stage under way did not run, with their reasons.
skipped=""

# Runs one stage: a heading, its commands' own output, and its line kept for
# the summary.
stage() {
  local name=$1; shift
  echo "=== $name"
  why=""
  skipped=""
  if "$@"; then
    stage_lines+=("$name: passed${skipped:+, $skipped}")
    passed=$((passed + 1))
  else
    local status=$?
    stage_lines+=("$name: failed (${why:-status $status})${skipped:+, $skipped}")
    failed=$((failed + 1))
  fi
}

# Configures and builds one tree.
build_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DQUILLET_TESTS=ON "${bench_circuits[@]}" "$@" >/dev/null || { why="cmake could not configure $dir"; return 1; }
  configured+=" $dir "
  cmake --build "$dir" -j "$jobs" || { why="the build in $dir failed"; return 1; }
}

# The tests CTest lists as not run (skipped by status 77 or GTEST_SKIP, or
# disabled) in its output $1, each with its reason: the line a GoogleTest
# skip prints after "Skipped", else the last line the test wrote, as CTest's
# log $2 holds them. Prints "skipped N: NAME (why), ..." or nothing.
skipped_tests() {
  local names
  names=$(sed -n '/^The following tests did not run:/,/^$/s/^[[:space:]]*[0-9]* - \([^ ]*\) (\(.*\))$/\1 \2/p' "$1")
  [ -n "$names" ] || return 0
  local log=$2
  [ -f "$log" ] || log=/dev/null
  awk -v listed="$names" '
    BEGIN { n = split(listed, rows, "\n")
            for (i = 1; i <= n; i++) { split(rows[i], f, " "); order[i] = f[1]; state[f[1]] = f[2] } }
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); next }
    /^Output:$/ { output = 1; getline; reason = ""; after = 0; given = 0; next }
    /^<end of output>$/ { if (output && name in state && !(name in why)) why[name] = reason; output = 0; next }
    output && after { reason = $0; after = 0; given = 1; next }
    output && /: Skipped$/ { after = 1; next }
    output && !given && /[^[:space:]]/ { reason = $0 }
    END {
      printf "skipped %d: ", n
      for (i = 1; i <= n; i++) {
        r = state[order[i]] == "Disabled" ? "disabled" : why[order[i]]
        gsub(/^[[:space:]]+|[[:space:]]+$/, "", r)
        if (r == "") r = "no reason given"
        if (length(r) > 100) r = substr(r, 1, 97) "..."
        printf "%s%s (%s)", (i > 1 ? ", " : ""), order[i], r
      }
      print ""
    }' "$log"
}

# Builds one tree and runs all its tests; the failed tests' names go in the
# summary, since CTest lists them far above its last line, and so do the
# skipped ones, so that a stage never passes with tests silently not run.
build_and_test() {
  local dir=$1
  build_tree "$@" || return 1
  (cd "$dir" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$dir/ctest-output.log"
  local status=${PIPESTATUS[0]}
  skipped=$(skipped_tests "$dir/ctest-output.log" "$dir/Testing/Temporary/LastTest.log")
  [ "$status" = 0 ] && return 0
  local names
  names=$(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' \
            "$dir/ctest-output.log" | paste -sd' ' -)
  why="tests failed in $dir: ${names:-see the output of CTest above}"
  return 1
}

# Runs scripts/tidy.sh on the normal tree.
tidy() {
  [[ "$configured" == *" build "* ]] || { why="cmake could not configure build"; return 1; }
  ./scripts/tidy.sh build || { why="clang-tidy found problems (above)"; return 1; }
}

# Runs one fuzz target for its time; a crash leaves its input in build-fuzz/.
fuzz() {
  local target=$1 seconds=$2 dict=$3; shift 3
  [[ "$configured" == *" build-fuzz "* ]] || { why="cmake could not configure build-fuzz"; return 1; }
  cmake --build build-fuzz --target "$target" -j "$jobs" || { why="the build of $target failed"; return 1; }
  local dict_option=()
  [ "$dict" = - ] || dict_option=(-dict="$dict")
  mkdir -p "build-fuzz/corpus/$target"
  if ASAN_OPTIONS=detect_leaks=0 "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" \
       "${dict_option[@]}" -artifact_prefix="build-fuzz/$target-" \
       "build-fuzz/corpus/$target" "$@" >"build-fuzz/$target.log" 2>&1; then
    echo "$target for $seconds s: no crash"
  else
    tail -n 40 "build-fuzz/$target.log"
    why="a crash (input saved as build-fuzz/$target-*, log in build-fuzz/$target.log)"
    return 1
  fi
}

# Release is the benchmarks' and the package's build type: the tests run on
# what the optimiser makes of the code, and its warnings stay errors.
stage "normal tests" build_and_test build -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON

# The habits the build checks beyond its warnings: clang-tidy's short list
# on the product's sources, with the compile commands of the tree above.
stage "clang-tidy" tidy

# One sanitizer tree serves the tests and the fuzz targets: the libraries
# are the same, only the targets' own sources take the fuzzer's flags.
export CC=clang CXX=clang++
stage "sanitizer tests" build_and_test build-fuzz -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON \
  -DQUILLET_FUZZ=ON -DQUILLET_TESTS=ON
unset CC CXX
for entry in "${fuzz_targets[@]}"; do
  read -r -a fields <<<"$entry"
  stage "fuzzing ${fields[0]} for ${fields[1]} s" fuzz "${fields[@]}"
done

echo
printf '%s\n' "${stage_lines[@]}"
echo "stages: $passed passed, $failed failed"
[ "$failed" = 0 ]
