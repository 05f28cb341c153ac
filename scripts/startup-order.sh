#!/usr/bin/env bash
# scripts/startup-order.sh [BUILD_DIR]
# Writes cmake/startup-order.txt: the functions a headless start runs, as
# callgrind lists them, from a headless start of the first level (what the
# start-up benchmark times) and then of the launcher. The static program
# is linked with its code in this order, so a start maps a few neighbouring
# pages of code instead of touching most of the program; on these machines
# each page the kernel maps costs about a microsecond.
# A stale list only costs speed: functions it names that no longer exist are
# passed over, and new ones go after it. Run it again after large changes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/deps.sh" --bench || exit 2
[[ -x "$build/clearlot" ]] || { echo "startup-order.sh: no program at $build/clearlot; build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

profile() {  # NAME ARGS...: the mangled names of the functions one run calls
  local name=$1
  shift
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$name.out" "$build/clearlot" --headless \
    --prefs "$work/$name.json" "$@" >/dev/null 2>"$work/$name.log"
  # Each name is spelled out once, where it first appears, as fn=(id) name or
  # cfn=(id) name; a recursion level shows as a suffix 'N.
  sed -nE "s/^c?fn=\([0-9]+\) (.*)$/\1/p" "$work/$name.out" | sed -E "s/'[0-9]+$//" | grep -v -e '^0x' -e '^(below main)$'
}

# What runs before main that callgrind does not name: the resolvers the
# program calls as it relocates itself (one for each IRELATIVE relocation),
# the entry point, and the C library's start, which it shows as (below main).
before_main() {
  { readelf -rW "$build/clearlot" | awk '/IRELATIVE/ {print $NF}'
    readelf -hW "$build/clearlot" | awk '/Entry point/ {sub(/^0x/, "", $NF); print $NF}'
  } | awk 'NR == FNR {want[$1] = 1; next} {a = $1; sub(/^0+/, "", a)} ($2 ~ /^[tTwW]$/) && (a in want) {print $3}' \
    - <(nm --defined-only "$build/clearlot")
  echo __libc_start_main_impl
  echo __libc_start_call_main
}

out=$root/cmake/startup-order.txt
{
  echo "# The functions a headless start runs, written by scripts/startup-order.sh; the static"
  echo "# program's code is laid out in this order. Do not edit by hand."
  { before_main; profile level --scene 2 --until 1; profile launcher --until 1; } | awk '!seen[$0]++'
} >"$out"
echo "wrote $(grep -vc '^#' "$out") functions to $out"
