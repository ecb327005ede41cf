#!/usr/bin/env bash
# Installs the Debian packages quillet needs to build, run and test.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libfltk1.3-dev flex libfl-dev bison libjemalloc-dev
  libedit-dev libgmp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # scripts/tidy.sh and scripts/check-format.sh
  clang-tidy clang-format
  xvfb xauth xdotool x11-apps x11-utils imagemagick
  iverilog yosys berkeley-abc
  # the machine code of busy reactions (header-only JIT assembler)
  libxbyak-dev
  # yosys's JSON netlist, from which the importer learns every name of a signal
  nlohmann-json3-dev
  # GTKWave's converter (vcd2fst), which must read the waveforms quillet-run writes
  gtkwave
  # the speed benchmarks: a compiled model to compare with, their chart, peak memory
  verilator python3-matplotlib time
  # the install and package checks: dpkg-shlibdeps, man, the desktop entry and type
  dpkg-dev man-db groff-base desktop-file-utils shared-mime-info lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >&2
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
