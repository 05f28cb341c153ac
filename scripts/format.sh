#!/usr/bin/env bash
# scripts/format.sh [--check | --apply] [FILE...]
# The C++ sources in the style of .clang-format, by clang-format 14 (Debian's
# clang-format-14). --check (the default) names each file that would change
# and how many lines, and fails if any would; --apply rewrites them in place.
# Without FILEs: every C++ file git knows under src/ (but the web front end),
# tests/, bench/ and tools/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=check
files=()
for arg in "$@"; do
  case "$arg" in
    --check) mode=check ;;
    --apply) mode=apply ;;
    -*) echo "format.sh: unknown option $arg (use --check or --apply)" >&2; exit 2 ;;
    *) files+=("$arg") ;;
  esac
done
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$tool" ]]; then
  echo "format.sh: clang-format is not installed. With sudo:" >&2
  echo "sudo apt-get install -y --no-install-recommends clang-format-14" >&2
  echo "or in a root shell:" >&2
  echo "apt-get install -y --no-install-recommends clang-format-14" >&2
  exit 1
fi
cd "$root"
if [[ ${#files[@]} -eq 0 ]]; then
  # The web front end is left out: its EM_JS bodies are JavaScript, which
  # clang-format would take apart as C++ (`===` becomes `== =`).
  mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'tools/*.cpp' 'tools/*.h' ':!src/frontends/web/*')
fi
if [[ $mode == apply ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$tool" -i --style=file
  exit 0
fi
changed=0
total=0
for f in "${files[@]}"; do
  n=$("$tool" --style=file "$f" | diff "$f" - | grep -c '^[<>]' || true)
  if [[ $n -gt 0 ]]; then
    echo "$f: $n lines"
    changed=$((changed + 1))
    total=$((total + n))
  fi
done
if [[ $changed -gt 0 ]]; then
  echo "format.sh: $changed of ${#files[@]} files would change ($total lines); scripts/format.sh --apply rewrites them" >&2
  exit 1
fi
echo "format.sh: all ${#files[@]} files are formatted"
