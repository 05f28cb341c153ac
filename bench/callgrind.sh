#!/usr/bin/env bash
# bench/callgrind.sh [BUILD_DIR] [SEED]
# Instruction counts (callgrind) of one level played headless, the stable
# figure to compare future work against, and what --autoplay adds on top:
#   start-up   clearlot --headless --scene 51 --until 0
#   tap script the same level played from the tap script of a won seed
#              (written by `clearlot-levels solve --seed SEED`), --until 60
#   autoplay   the same seed played by --autoplay, --until 60
# The game's own cost is tap script - start-up; the autoplay overhead is
# autoplay - tap script (its search, its rest test and its replay).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
seed=${2:-1}
until=60
# valgrind is installed as root, or named with the command to install it.
"$root/scripts/deps.sh" --bench || exit 1
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not on PATH" >&2; exit 1; }
[[ -x "$build/clearlot" && -x "$build/clearlot-levels" ]] ||
  { echo "callgrind.sh: no clearlot or clearlot-levels in $build (scripts/play.sh builds both)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/clearlot-levels" solve --seed "$seed" "$root/assets/levels/level_50.txt" >"$work/taps.txt" 2>"$work/solve.log"
grep -q "won in the game" "$work/taps.txt" || { echo "seed $seed is not won by the solver; pick another" >&2; exit 1; }

count() {  # NAME ARGS...: prints the instruction count of one run
  local name=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$build/clearlot" --headless --scene 51 \
    --seed "$seed" --prefs "$work/$name.json" "$@" >/dev/null 2>"$work/$name.log"
  local n
  n=$(sed -n 's/^summary: //p' "$work/$name.out")
  [[ -n "$n" ]] || { echo "callgrind.sh: valgrind gave no count for the $name run" >&2; exit 1; }
  echo "$n"
}

startup=$(count startup --until 0)
taps=$(count taps --taps "$work/taps.txt" --until "$until")
auto=$(count autoplay --autoplay --until "$until")
game=$((taps - startup))
overhead=$((auto - taps))
echo "start-up:                 $startup instructions"
echo "level from its tap script: $taps instructions ($game of them the game's $until simulated seconds)"
echo "the same seed by autoplay: $auto instructions"
awk -v g="$game" -v o="$overhead" -v u="$until" 'BEGIN {
  printf "game per simulated second:     %.0f instructions\n", g / u
  printf "autoplay overhead per second:  %.0f instructions, %.2f x the game\n", o / u, o / g }'
