#!/usr/bin/env bash
# Builds clearlot and its level tool in ./build and opens the window at scene 0.
# Extra arguments go to the game: scripts/play.sh --size 1280x720 --fps
# With --headless it plays without a window, events on stdout:
#   scripts/play.sh --headless --taps my-taps.txt --until 10
# The build's own output goes to stderr, so stdout carries only events.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/configure.sh" "$root/build" g++ -DCMAKE_BUILD_TYPE=Release >&2
# The level tool and the icons too: the README's "Making a level" and "Installing"
# run build/clearlot-levels and cmake --install.
ninja -C "$root/build" clearlot_installable >&2
for arg in "$@"; do
  if [[ "$arg" == "--headless" ]]; then
    exec "$root/build/clearlot" --events --scene 0 "$@"
  fi
done
exec "$root/build/clearlot" --scene 0 "$@"
