#!/usr/bin/env bash
# Builds clearlot in ./build and plays it headless, events on stdout.
# Extra arguments go to the game: scripts/play.sh --taps my-taps.txt --until 10
# The build's own output goes to stderr, so stdout carries only events.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/configure.sh" "$root/build" g++ -DCMAKE_BUILD_TYPE=Release >&2
ninja -C "$root/build" clearlot >&2
exec "$root/build/clearlot" --headless --events --scene 0 "$@"
