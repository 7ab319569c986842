#!/usr/bin/env bash
# Sets up what is missing, builds everything with the tests and runs them
# headless. Ends with CTest's summary; exits non-zero on any failure. Warnings
# are errors here (never in ./run.sh).
#
# ./test.sh --ci is the whole check of a change, what .ci/run runs, each step
# timed: the formatting check, this build and its tests, the crash-and-fault
# loop on the real game, the tests again under AddressSanitizer and UBSan, and
# every fuzz target built and run for a minute from its seeds. It builds in
# trees of its own under build/ci, with precompiled headers and line tables
# only (-g1): a sanitizer report still names file and line, and the builds take
# far less time. The sanitizer tree is -O0: it compiles in a third less time
# than at -O1 and its tests take no longer (they wait on event loops far more
# than they compute). Jobs follow the cores this process may use (`nproc`
# honours taskset).
set -euo pipefail
cd "$(dirname "$0")"
ci=false
if [ "${1:-}" = "--ci" ]; then
  ci=true
elif [ $# -gt 0 ]; then
  echo "usage: ./test.sh [--ci]" >&2
  exit 2
fi
jobs=$(nproc)
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

if ! $ci; then
  build=build/test
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=ON -DZEL_WARNINGS_AS_ERRORS=ON
  cmake --build "$build" --parallel "$jobs"
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
  exit 0
fi

start=$SECONDS
step_start=$SECONDS
summary=()
step() {
  local took=$((SECONDS - step_start))
  summary+=("$(printf '%-34s %3dm%02ds' "$1" $((took / 60)) $((took % 60)))")
  echo "== $1: done in ${took}s"
  step_start=$SECONDS
}
report() {
  local total=$((SECONDS - start))
  echo "== CI on $jobs cores:"
  printf '   %s\n' "${summary[@]}"
  printf '   %-34s %3dm%02ds\n' total $((total / 60)) $((total % 60))
}
trap report EXIT

ci_tree=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=ON -DZEL_WARNINGS_AS_ERRORS=ON
  -DZEL_PRECOMPILE_HEADERS=ON)

scripts/check-format.sh
step "formatting"

build=build/ci/test
cmake -S . -B "$build" "${ci_tree[@]}" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" --parallel "$jobs"
step "build (gcc)"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
step "tests"

# 30 kill cycles of the game and 40 of zel-save restore and backup beside them,
# about a minute; `tests/soak/soak.py --cycles 1000 --restore-cycles 1000` for a long run.
timeout 300 tests/soak/soak.py --cycles 30 --build "$build"
step "soak"

build=build/ci/sanitize
cmake -S . -B "$build" "${ci_tree[@]}" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DZEL_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
step "build (gcc, ASan + UBSan)"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600
step "tests (ASan + UBSan)"

build=build/ci/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_FUZZ=ON -DZEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" --target zel_fuzzers --parallel "$jobs"
step "build fuzz targets (clang)"
fuzz/run "$build" 60
step "fuzz, 60 s per target"
