#!/usr/bin/env bash
# Builds and tests clearlot twice: an optimised g++ build in ./build, then a
# clang build with the address and undefined-behaviour sanitizers in
# ./build-asan. Fails when either build or any test fails, and ends with one
# line summing both runs: "N passed, N failed".
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" || exit 1

total_passed=0
total_failed=0
status=0

# run_suite NAME BUILD_DIR CXX [CMAKE_ARGS...]
run_suite() {
  local name=$1 build_dir=$2 cxx=$3
  shift 3
  echo "=== $name: configure and build in $build_dir"
  if ! "$root/scripts/configure.sh" "$build_dir" "$cxx" "$@" || ! ninja -C "$build_dir" -j "$jobs"; then
    # A build that fails counts as one failure, so the closing line never reads as a pass.
    echo "=== $name: build failed"
    total_failed=$((total_failed + 1))
    status=1
    return
  fi
  echo "=== $name: tests"
  local log="$build_dir/ctest-output.txt"
  (cd "$build_dir" && ctest --output-on-failure --timeout 600 -j "$jobs") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  # "100% tests passed, 0 tests failed out of 57"
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z "$summary" ]]; then
    echo "=== $name: ctest ran no test"
    total_failed=$((total_failed + 1))
    status=1
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")
  total_passed=$((total_passed + total - failed))
  total_failed=$((total_failed + failed))
  if [[ $rc -ne 0 || $failed -ne 0 || $total -eq 0 ]]; then status=1; fi
}

run_suite "release (g++)" "$root/build" g++ -DCMAKE_BUILD_TYPE=Release

# Leaks are checked too; known leaks of system libraries are listed in lsan.supp.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [[ -f "$root/scripts/lsan.supp" ]]; then
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}"
fi
# -O1: the sanitizers' own advice for useful stacks at a bearable speed, and
# clang 14 crashes at -O2 while splitting some coroutines (a co_await in each
# branch of an if).
run_suite "sanitizers (clang++)" "$root/build-asan" clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
  -DCLEARLOT_SANITIZE=ON -DCLEARLOT_BENCH=OFF

echo "$total_passed passed, $total_failed failed"
exit $status
