# Runs a test that creates or attaches the simulator's shared block, whose
# name is the same for every user and checkout (/dev/shm/Global_IOshare),
# with a /dev/shm of its own: a private mount namespace (unshare --mount)
# with a fresh tmpfs on /dev/shm. The test then neither sees nor disturbs a
# simulator, a peer or another test run elsewhere on the machine, nor the
# tests that CTest runs beside it.
#
# Every run also proves it: a foreign block stands in /dev/shm while the
# test runs and must be untouched after it. That "outside" is itself a
# private tmpfs, one level up, so a real block of the machine's is never
# touched, not even by this check.
#
# Mount namespaces need root (CAP_SYS_ADMIN); without them the test is
# skipped (status 77) and says why.
# Usage: private_shm.sh COMMAND [ARGS...]
set -euo pipefail

skipped=77
here=$(cd "$(dirname "$0")" && pwd)
# The block every simulator uses, as its file.
block=/dev/shm/Global_IOshare

# A fresh tmpfs on /dev/shm, in the mount namespace this runs in.
fresh_shm() { mount -t tmpfs -o mode=1777,size=64m quillet_test_shm /dev/shm; }
# The block's file and contents, or "" when it is gone.
identity() { { stat -c '%i %s %a %Y' "$block" && sha256sum <"$block"; } 2>/dev/null || true; }

case "${1-}" in
  --outside)
    # One level up: the foreign block in a /dev/shm that is private too.
    shift
    fresh_shm
    head -c 4521 /dev/urandom >"$block"
    chmod 0600 "$block"
    before=$(identity)
    status=0
    unshare --mount --propagation private -- bash "$here/private_shm.sh" --inside "$@" || status=$?
    after=$(identity)
    [ "$after" = "$before" ] || { echo "FAIL: the test changed or removed a block outside its namespace" >&2; exit 1; }
    left=$(ls -A /dev/shm)
    [ "$left" = Global_IOshare ] || { echo "FAIL: the test left in /dev/shm outside: $left" >&2; exit 1; }
    echo "ok - a foreign block outside the test's /dev/shm is untouched"
    exit "$status"
    ;;
  --inside)
    shift
    fresh_shm
    exec "$@"
    ;;
esac

if [ "$(id -u)" != 0 ]; then
  echo "skipped: this test uses the machine-wide shared block name; it runs only as root, in a private" \
    "mount namespace with its own /dev/shm (unshare --mount), so as to disturb no other simulator"
  exit $skipped
fi
if ! reason=$(unshare --mount --propagation private -- sh -c \
                "mount -t tmpfs -o size=1m quillet_test_shm /dev/shm" 2>&1); then
  echo "skipped: no private /dev/shm can be made here (unshare --mount, mount -t tmpfs): $reason"
  exit $skipped
fi
exec unshare --mount --propagation private -- bash "$here/private_shm.sh" --outside "$@"
