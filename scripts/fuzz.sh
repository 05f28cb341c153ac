#!/usr/bin/env bash
# Runs the fuzz targets of the sanitizer build (build-asan/, made by
# scripts/test.sh or scripts/configure.sh with -DCLEARLOT_SANITIZE=ON and clang).
#
#   scripts/fuzz.sh [SECONDS] [KIND...]   each KIND (default: all) for SECONDS
#                                         (default 600), growing its corpus in
#                                         build-asan/fuzz/corpus/KIND; a crash is
#                                         saved in build-asan/fuzz/crashes/
#   scripts/fuzz.sh --smoke RUNS BINARY SCRATCH SEEDS
#                                         what ctest runs: RUNS inputs, fixed seed
#
# Kinds: level_file scene prefab materials build_list prefs taps command_line.
# CLEARLOT_FUZZ_FORK=N runs each target in libFuzzer's fork mode on N worker
# processes (at most 4 on the shared machine); a crash then ends only its worker.
# A crash found becomes a fixture of a regular test; rerun one input with
# build-asan/tests/fuzz/clearlot_fuzz_KIND FILE.
set -uo pipefail

if [[ "${1:-}" == "--smoke" ]]; then
  runs=$2 binary=$3 scratch=$4 seeds=$5
  rm -rf "$scratch"
  mkdir -p "$scratch"
  exec "$binary" -seed=1 -runs="$runs" -max_total_time=120 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch" "$seeds"
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${CLEARLOT_FUZZ_BUILD:-$root/build-asan}
seconds=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
kinds=("$@")
if [[ ${#kinds[@]} -eq 0 ]]; then
  kinds=(level_file scene prefab materials build_list prefs taps command_line)
fi

status=0
for kind in "${kinds[@]}"; do
  binary="$build/tests/fuzz/clearlot_fuzz_$kind"
  if [[ ! -x "$binary" ]]; then
    echo "fuzz: $binary is not built; build the sanitizer build first (scripts/test.sh)" >&2
    exit 2
  fi
  corpus="$build/fuzz/corpus/$kind"
  crashes="$build/fuzz/crashes"
  mkdir -p "$corpus" "$crashes"
  echo "=== fuzz $kind for $seconds s"
  fork=()
  if [[ -n "${CLEARLOT_FUZZ_FORK:-}" ]]; then fork=(-fork="$CLEARLOT_FUZZ_FORK" -ignore_crashes=1); fi
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" "$binary" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 "${fork[@]}" -artifact_prefix="$crashes/$kind-" "$corpus" \
    "$build/fuzz/seeds/$kind" || status=1
done
exit $status
