#!/usr/bin/env bash
# configure.sh BUILD_DIR CXX [CMAKE_ARGS...]
# Configures a Ninja build of clearlot. A folder configured earlier with
# another generator or compiler is started afresh, since CMake cannot switch
# either in place.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$1
cxx=$2
shift 2

cxx_path=$(command -v "$cxx")
cache="$build_dir/CMakeCache.txt"
if [[ -f "$cache" ]]; then
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  if [[ "$generator" != "Ninja" || "$(readlink -f "$compiler")" != "$(readlink -f "$cxx_path")" ]]; then
    rm -rf "$cache" "$build_dir/CMakeFiles"
  fi
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx_path" "$@"
