#!/usr/bin/env bash
# Builds clearlot for the browser into ./build-web with Debian's emscripten
# and serves the page on 127.0.0.1 (port 8080, or --port N), printing its
# address; open it in a phone's browser on the same machine, or forward the
# port. With --no-serve it only builds; the static folder is build-web/site,
# served compressed as a static host serves it (scripts/serve-web.py).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve=1
port=8080
while [[ $# -gt 0 ]]; do
  case "$1" in
    --no-serve) serve=0 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --port=*) port=${1#--port=} ;;
    -h|--help) sed -n '2,6s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "web.sh: unknown option $1 (use --no-serve or --port N)" >&2; exit 2 ;;
  esac
  shift
done
if ! [[ "$port" =~ ^[0-9]+$ ]] || (( port < 1 || port > 65535 )); then
  echo "web.sh: --port $port: not a port number" >&2
  exit 2
fi

"$root/scripts/deps.sh" --web
# emscripten's JavaScript tools find their node modules (acorn) only here.
export NODE_PATH=/usr/share/nodejs
build="$root/build-web"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  # node 20 refuses emcmake's default emulator flag; the emulator runs nothing
  # of ours but must be accepted when CMake asks.
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >&2
fi
ninja -C "$build" -j "${CLEARLOT_JOBS:-$(nproc)}" clearlot_web clearlot_web_page >&2
echo "web.sh: the page is in $build/site" >&2

if [[ $serve -eq 1 ]]; then
  exec python3 "$root/scripts/serve-web.py" "$build/site" --port "$port"
fi
