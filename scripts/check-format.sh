#!/usr/bin/env bash
# Checks that every C++ source of the project is laid out as .clang-format
# says; prints clang-format's findings and exits 1 when one drifts. Run
# `scripts/check-format.sh --fix` to rewrite the drifting files in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = --fix ] && mode=(-i)
find app automaton bdd bench blif ioshare ui util wood tests \( -name '*.cpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 clang-format --style=file "${mode[@]}"
