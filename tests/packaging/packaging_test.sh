#!/usr/bin/env bash
# Installs the build into a temporary prefix, or packages it as a .deb, and
# checks what comes out against installed_files.txt:
#   packaging_test.sh install BUILD-DIR   the installed files, the manual
#                                         pages, the desktop entry, the type
#   packaging_test.sh deb BUILD-DIR       the package's files, its Depends
#                                         and Recommends, lintian
set -uo pipefail

mode=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/installed_files.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Compares a sorted list of relative paths with the expected one.
same_files() {
  local what=$1 actual=$2
  if ! diff -u "$expected" "$actual" >"$work/diff"; then
    fail "$what differs from installed_files.txt:"
    cat "$work/diff" >&2
  fi
}

check_install() {
  local prefix=$work/prefix
  if ! cmake --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1; then
    cat "$work/install.out" >&2
    fail "cmake --install failed"
    return
  fi
  (cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
  same_files "the installed files" "$work/installed"

  for f in "$prefix"/bin/*; do
    [ -x "$f" ] || fail "$f is not executable"
  done

  # A page renders without any warning from man or groff.
  for page in "$prefix"/share/man/man1/*.1.gz; do
    MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/page.err"
    if [ -s "$work/page.err" ] || [ ! -s "$work/page.txt" ]; then
      fail "$(basename "$page") renders with warnings or nothing:"
      cat "$work/page.err" >&2
    fi
  done

  local desktop=$prefix/share/applications/quillet.desktop
  if ! desktop-file-validate "$desktop" >"$work/desktop.err" 2>&1 || [ -s "$work/desktop.err" ]; then
    fail "desktop-file-validate:"
    cat "$work/desktop.err" >&2
  fi
  grep -qx 'Exec=quillet %f' "$desktop" || fail "the desktop entry does not open a file with quillet %f"
  grep -qx 'MimeType=text/x-blif;' "$desktop" || fail "the desktop entry does not declare text/x-blif"

  # The type database built from our package alone gives *.blif our type.
  if ! XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" >"$work/mime.err" 2>&1 || [ -s "$work/mime.err" ]; then
    fail "update-mime-database:"
    cat "$work/mime.err" >&2
  fi
  grep -qx 'text/x-blif:\*\.blif' "$prefix/share/mime/globs" || fail "*.blif is not text/x-blif in the type database"
}

check_deb() {
  if ! command -v dpkg-deb >/dev/null; then
    echo "SKIP: dpkg-deb is not installed; no Debian package to check"
    exit 77
  fi
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.out" 2>&1; then
    cat "$work/cpack.out" >&2
    fail "cpack -G DEB failed"
    return
  fi
  local debs=("$work"/pkg/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single .deb: ${debs[*]}"
    return
  fi
  local deb=${debs[0]}
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged"
  same_files "the packaged files" "$work/packaged"

  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # The package names alone, without versions or alternatives.
  local names
  names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
  for lib in libc6 libstdc++6 libfltk1.3; do
    grep -qx "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = quillet ] || fail "the package is not named quillet"
  # quillet-import needs yosys for Verilog only: recommended, not required.
  [ "$(dpkg-deb -f "$deb" Recommends)" = yosys ] ||
    fail "the package does not recommend yosys: Recommends: $(dpkg-deb -f "$deb" Recommends)"

  # Debian's own checker: no error and no warning (information and
  # pedantic remarks are not failures).
  if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (scripts/install-deps.sh installs it)"
    return
  fi
  lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$work/lintian.out" 2>&1 ||
    fail "lintian reports on the package:"$'\n'"$(cat "$work/lintian.out")"
}

case $mode in
  install) check_install ;;
  deb) check_deb ;;
  *) echo "usage: $0 install|deb BUILD-DIR" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "packaging $mode: ok"
