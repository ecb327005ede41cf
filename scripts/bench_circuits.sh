# Sourced by run.sh and test.sh: sets bench_circuits, the CMake options for
# the benchmark circuits beside the project (../shared/bench/blif, or
# QUILLET_SHARED_BENCH_DIR). Without them the tests run fewer cases, which
# is said here and in CMake's warning rather than stopping the build.
bench_circuits=()
if [ -n "${QUILLET_SHARED_BENCH_DIR:-}" ]; then
  bench_circuits=(-DQUILLET_SHARED_BENCH_DIR="$QUILLET_SHARED_BENCH_DIR")
elif [ ! -d ../shared/bench/blif ]; then
  echo "$(basename "$0"): no benchmark circuits in ../shared/bench/blif: the tests run without them"
  bench_circuits=(-DQUILLET_WITHOUT_BENCH_CIRCUITS=ON)
fi
