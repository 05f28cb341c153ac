#!/usr/bin/env bash
# scripts/deps.sh as a user other than root on a machine missing packages: it
# must say what is missing in one sentence and give the command both with sudo
# and for a root shell (apt-get update first), each on a line of its own that
# runs as it is pasted; install nothing, and exit 1. With --test (what
# scripts/test.sh asks for before it builds anything) the one message also
# names the browser build's packages.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
shims=$(mktemp -d)
trap 'rm -rf "$shims"' EXIT
# A non-root id, a package database without libgtest-dev and emscripten, and
# apt-get that must not run from deps.sh itself.
printf '#!/bin/sh\n[ "$1" = "-u" ] && echo 1000 || echo "uid=1000"\n' >"$shims/id"
printf '#!/bin/sh\nfor a; do p=$a; done\ncase "$p" in libgtest-dev|emscripten) exit 1;; esac\necho "install ok installed"\n' >"$shims/dpkg-query"
printf '#!/bin/sh\necho "apt-get ran" >&2\nexit 99\n' >"$shims/apt-get"
chmod +x "$shims"/*

fail() { echo "deps_test: $1"; echo "--- output:"; echo "$out"; exit 1; }

# run_line LINE: runs a pasted command line with sudo and apt-get standing in,
# and prints what apt-get was asked to do, one call a line.
run_line() {
  local paste
  paste=$(mktemp -d)
  printf '#!/bin/sh\necho "$*" >>"%s/calls"\n' "$paste" >"$paste/apt-get"
  printf '#!/bin/sh\nexec "$@"\n' >"$paste/sudo"
  chmod +x "$paste"/*
  PATH="$paste:$PATH" bash -c "$1" >/dev/null 2>&1 || echo "the line failed to run"
  cat "$paste/calls" 2>/dev/null
  rm -rf "$paste"
}

for mode in "" --test; do
  out=$(PATH="$shims:$PATH" bash "$root/scripts/deps.sh" $mode 2>&1)
  rc=$?
  [[ $rc -eq 1 ]] || fail "deps.sh $mode: exit status $rc, expected 1"
  [[ "$out" != *"apt-get ran"* ]] || fail "deps.sh $mode: it ran apt-get as a user"
  first=$(head -n 1 <<<"$out")
  [[ "$first" == *libgtest-dev* && "$first" == *"not installed"* ]] || fail "deps.sh $mode: the first line does not say what is missing"
  if [[ $mode == --test ]]; then
    [[ "$first" == *emscripten* ]] || fail "deps.sh --test does not name the browser build's packages"
  else
    [[ "$first" != *emscripten* ]] || fail "deps.sh names the browser build's packages unasked"
  fi
  sudo_line=$(grep '^sudo apt-get' <<<"$out")
  root_line=$(grep '^apt-get' <<<"$out")
  [[ -n "$sudo_line" ]] || fail "deps.sh $mode: no line that starts with the sudo command"
  [[ -n "$root_line" ]] || fail "deps.sh $mode: no line that starts with the root-shell command"
  for line in "$sudo_line" "$root_line"; do
    calls=$(run_line "$line")
    [[ "$(head -n 1 <<<"$calls")" == update ]] || fail "\"$line\" does not update the package lists first: $calls"
    install=$(sed -n 2p <<<"$calls")
    [[ "$install" == "install -y --no-install-recommends "* && " $install " == *" libgtest-dev "* ]] ||
      fail "\"$line\" does not install what is missing: $calls"
    [[ $mode != --test || " $install " == *" emscripten "* ]] || fail "\"$line\" leaves emscripten out"
  done
done
echo "deps_test: ok"
