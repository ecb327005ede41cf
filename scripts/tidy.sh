#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the sources of the libraries
# and programs, two files at a time, with the compile commands of a build
# tree (default build/, which must have been built: the scanner and parser
# are generated there). Tests and benchmarks are left out: the checks are
# for the product's code. Exit status 1 on any finding, 2 without the
# compile commands.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy.sh: no $build/compile_commands.json; configure and build $build first" >&2
  exit 2
fi
# Only our own headers are checked, never the generated ones of the build tree.
header_filter="^$(pwd)/(app|automaton|bdd|blif|ioshare|ui|util|wood)/"
git ls-files -- 'app/*.cpp' 'automaton/*.cpp' 'bdd/*.cpp' 'blif/*.cpp' 'ioshare/*.cpp' 'ui/*.cpp' \
    'util/*.cpp' 'wood/*.cpp' |
  xargs -P 2 -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option --header-filter="$header_filter" 2>/dev/null
status=$?
if [ "$status" != 0 ]; then
  echo "tidy.sh: clang-tidy found problems (above)" >&2
  exit 1
fi
echo "tidy.sh: no finding"
