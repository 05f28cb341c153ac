#!/usr/bin/env bash
# scripts/tidy.sh [BUILD_DIR] [FILE...]
# clang-tidy 14 with .clang-tidy over src/ (or the FILEs given), from the
# compile commands of BUILD_DIR (default build/, configured by
# scripts/play.sh). Prints every finding and fails on any, but the
# readability-function-size findings scripts/tidy-pending.txt lists.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
if ! command -v run-clang-tidy-14 >/dev/null; then
  echo "tidy.sh: clang-tidy is not installed. With sudo:" >&2
  echo "sudo apt-get install -y --no-install-recommends clang-tidy-14" >&2
  echo "or in a root shell:" >&2
  echo "apt-get install -y --no-install-recommends clang-tidy-14" >&2
  exit 1
fi
[[ -f "$build/compile_commands.json" ]] || { echo "tidy.sh: no $build/compile_commands.json; run scripts/play.sh first" >&2; exit 1; }
cd "$root" || exit 1
files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  # The browser front end compiles only under emscripten, which build/ is not.
  mapfile -t files < <(git ls-files 'src/*.cpp' | grep -v '^src/frontends/web/')
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The compile commands are g++'s: clang is told to pass over g++'s own warning options.
run-clang-tidy-14 -p "$build" -j "${CLEARLOT_JOBS:-6}" -quiet -extra-arg=-Wno-unknown-warning-option \
  "${files[@]/#/$root/}" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log"
findings=0
pending=0
while IFS= read -r line; do
  file=${line%%:*}
  file=${file#"$root/"}
  if [[ "$line" == *"[readability-function-size]"* ]]; then
    function=$(sed -E "s/.*function '([^']+)'.*/\1/" <<<"$line")
    if grep -qxF "$file:$function" "$root/scripts/tidy-pending.txt"; then
      pending=$((pending + 1))
      continue
    fi
  fi
  echo "$line"
  findings=$((findings + 1))
done < <(grep -E '^/.*: (warning|error): ' "$log" | sort -u)
echo "tidy.sh: ${#files[@]} files, $findings findings ($pending pending function splits passed over)"
[[ $findings -eq 0 ]]
