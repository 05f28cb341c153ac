#!/usr/bin/env bash
# Builds and tests clearlot: an optimised g++ build in ./build, the browser
# build in ./build-web played in headless Chromium, and a clang build with
# the address and undefined-behaviour sanitizers in ./build-asan. The three
# run side by side (the browser tests wait for the native program they
# compare against); each suite's output is printed whole when it ends. Fails
# when any build or test fails, and ends with one line summing all three
# runs: "N passed, N failed".
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
# Every package the three suites need is named (or installed) before anything is built.
"$root/scripts/deps.sh" --test || exit 1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# A suite runs in a subshell and leaves "PASSED FAILED" in $logs/NAME.result;
# a suite that wrote none (it died) counts as one failure.
passed=0
failed=0

# run_suite NAME BUILD_DIR CXX [CMAKE_ARGS...]
run_suite() {
  local name=$1 build_dir=$2 cxx=$3
  shift 3
  build_suite "$name" "$build_dir" "$cxx" "$@" || return
  test_suite "$name" "$build_dir"
}

# build_suite NAME BUILD_DIR CXX [CMAKE_ARGS...]
build_suite() {
  local name=$1 build_dir=$2 cxx=$3
  shift 3
  echo "=== $name: configure and build in $build_dir"
  if ! "$root/scripts/configure.sh" "$build_dir" "$cxx" "$@" || ! ninja -C "$build_dir" -j "$jobs"; then
    # A build that fails counts as one failure, so the closing line never reads as a pass.
    echo "=== $name: build failed"
    echo "0 1" >"$logs/$name.result"
    return 1
  fi
}

# test_suite NAME BUILD_DIR
test_suite() {
  local name=$1 build_dir=$2
  echo "=== $name: tests"
  local log="$build_dir/ctest-output.txt"
  (cd "$build_dir" && ctest --output-on-failure --timeout 600 -j "$jobs") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  # "100% tests passed, 0 tests failed out of 57"
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z "$summary" ]]; then
    echo "=== $name: ctest ran no test"
    echo "0 1" >"$logs/$name.result"
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")
  # ctest failing without a failed test (a crash of ctest itself) still fails the run.
  if [[ $rc -ne 0 && $failed -eq 0 ]]; then failed=1; fi
  echo "$((total - failed)) $failed" >"$logs/$name.result"
}

# The browser build (emscripten, into ./build-web) played in headless
# Chromium by tests/web, against the release build's native program.
run_web_suite() {
  echo "=== web (emscripten, headless Chromium): build in build-web"
  local modules="$root/tests/web/node_modules"
  local ok=1
  "$root/scripts/web.sh" --no-serve || ok=0
  # playwright-core from npm, at the version of tests/web/package-lock.json.
  if [[ $ok -eq 1 && ! -f "$modules/playwright-core/package.json" ]]; then
    (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error) || ok=0
  fi
  if [[ $ok -eq 0 ]]; then
    echo "=== web: build or install failed"
    echo "0 1" >"$logs/web.result"
    return
  fi
  echo "=== web: tests"
  local log="$root/build-web/web-test-output.txt"
  # The one test file runs the rest in its process, so no file-level
  # concurrency flag is needed (node 18's runner has none).
  (cd "$root/tests/web" && node --test --test-reporter=tap .) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  # node's TAP ends with "# pass N" and "# fail N".
  local pass fail
  pass=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  fail=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  if [[ -z "$pass" || -z "$fail" || $((pass + fail)) -eq 0 ]]; then
    echo "=== web: the browser tests ran no test"
    echo "0 1" >"$logs/web.result"
    return
  fi
  if [[ $rc -ne 0 && $fail -eq 0 ]]; then fail=1; fi
  echo "$pass $fail" >"$logs/web.result"
}

# Leaks are checked too; known leaks of system libraries are listed in lsan.supp.
run_sanitizer_suite() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  if [[ -f "$root/scripts/lsan.supp" ]]; then
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}"
  fi
  # -O1: the sanitizers' own advice for useful stacks at a bearable speed, and
  # clang 14 crashes at -O2 while splitting some coroutines (a co_await in each
  # branch of an if).
  run_suite "sanitizers" "$root/build-asan" clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
    -DCLEARLOT_SANITIZE=ON -DCLEARLOT_BENCH=OFF -DCLEARLOT_WERROR=ON
}

# The slowest suite starts first; the release build is printed as it goes.
run_sanitizer_suite >"$logs/sanitizers.log" 2>&1 &
sanitizers=$!
if build_suite "release" "$root/build" g++ -DCMAKE_BUILD_TYPE=Release -DCLEARLOT_WERROR=ON; then
  test_suite "release" "$root/build" >"$logs/release.log" 2>&1 &
  release=$!
  run_web_suite >"$logs/web.log" 2>&1 &
  web=$!
  wait "$release"; cat "$logs/release.log"
  wait "$web"; cat "$logs/web.log"
else
  echo "=== web: not run, the native program it compares against did not build"
  echo "0 1" >"$logs/web.result"
fi
wait "$sanitizers"; cat "$logs/sanitizers.log"

for suite in release web sanitizers; do
  if [[ -f "$logs/$suite.result" ]]; then
    read -r p f <"$logs/$suite.result"
  else
    echo "=== $suite: ended without a result"
    p=0 f=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
