#!/usr/bin/env bash
# scripts/deps.sh as a user other than root on a machine missing a package:
# it must say what is missing in one sentence and give the command both with
# sudo and for a root shell (apt-get update first), install nothing, exit 1.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
shims=$(mktemp -d)
trap 'rm -rf "$shims"' EXIT
# A non-root id, a package database without libgtest-dev, and apt-get that must not run.
printf '#!/bin/sh\n[ "$1" = "-u" ] && echo 1000 || echo "uid=1000"\n' >"$shims/id"
printf '#!/bin/sh\nfor a; do p=$a; done\n[ "$p" = libgtest-dev ] && exit 1\necho "install ok installed"\n' >"$shims/dpkg-query"
printf '#!/bin/sh\necho "apt-get ran" >&2\nexit 99\n' >"$shims/apt-get"
chmod +x "$shims"/*
out=$(PATH="$shims:$PATH" bash "$root/scripts/deps.sh" 2>&1)
rc=$?
fail() { echo "deps_test: $1"; echo "--- output:"; echo "$out"; exit 1; }
[[ $rc -eq 1 ]] || fail "exit status $rc, expected 1"
[[ "$out" != *"apt-get ran"* ]] || fail "it ran apt-get as a user"
first=$(head -n 1 <<<"$out")
[[ "$first" == *libgtest-dev* && "$first" == *"not installed"* ]] || fail "the first line does not say what is missing"
grep -q '^ *with sudo: *sudo apt-get update && sudo apt-get install .*libgtest-dev' <<<"$out" || fail "no sudo command"
grep -q 'root shell: *apt-get update && apt-get install .*libgtest-dev' <<<"$out" || fail "no root-shell command"
echo "deps_test: ok"
