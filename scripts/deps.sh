#!/usr/bin/env bash
# Makes sure the Debian packages that building and testing clearlot need are
# installed. As root it installs the missing ones; anyone else is told which
# are missing and given the command, both with sudo and for a root shell (a
# fresh Debian with a root password has no sudo), and a non-zero exit, since
# nothing can be built without them.
set -euo pipefail

# libclang-rt-dev carries clang's sanitizer runtimes; clang only recommends it.
# lld links the static program with the code a start runs side by side.
# The window needs SDL2, the GLES 3 headers the renderer takes its GL types from, EGL, glm, stb and
# the DejaVu fonts; libegl-mesa0 and libgl1-mesa-dri draw without a GPU or
# display (the tests draw off-screen), and xvfb-run needs xauth beside it.
# Box2D and SQLite are anchors the benchmarks compare against; the game links neither.
# rapidjson-dev reads scene and prefab files fast into nlohmann documents.
# libcurl sends the analytics queue to a collector from the window front end.
CLEARLOT_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-dev lld pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev rapidjson-dev
  libsdl2-dev libglm-dev libstb-dev fonts-dejavu-core
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth
  libbox2d-dev libsqlite3-dev
  libcurl4-openssl-dev
)
# Groups a command adds to those, named on the command line, so that one
# message names everything the command will need before anything is built:
#   --web   the browser build and its tests: emscripten (it brings node),
#           python3 to serve the page, fonttools to cut the fonts to the
#           glyphs the game shows, brotli for the compressed copies, and
#           chromium to play it in. npm comes with some builds of nodejs and
#           is a package of its own with Debian's.
#   --test  everything scripts/test.sh needs: the --web group, and the tools
#           that check the desktop entry and the AppStream metadata.
#   --bench valgrind, for bench/callgrind.sh's instruction counts.
web=0
for arg in "$@"; do
  case "$arg" in
    --web) web=1 ;;
    --test) web=1; CLEARLOT_PACKAGES+=(appstream desktop-file-utils) ;;
    --bench) CLEARLOT_PACKAGES+=(valgrind) ;;
    *) echo "deps.sh: unknown option $arg (use --web, --test or --bench)" >&2; exit 2 ;;
  esac
done
if [[ $web -eq 1 ]]; then
  CLEARLOT_PACKAGES+=(emscripten python3 python3-fonttools brotli chromium)
  command -v npm >/dev/null 2>&1 || CLEARLOT_PACKAGES+=(npm)
fi

missing=()
for package in "${CLEARLOT_PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ "$(id -u)" -eq 0 ]]; then
  echo "deps: installing ${missing[*]}" >&2
  apt-get update >&2
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" >&2
else
  list="${missing[*]}"
  # Each command stands alone on its line, so that it can be pasted as it is.
  cat >&2 <<EOF_MSG
deps: building clearlot needs Debian packages that are not installed (${list}); install them, then run this again. With sudo:
sudo apt-get update && sudo apt-get install -y --no-install-recommends ${list}
or in a root shell (su - opens one where there is no sudo):
apt-get update && apt-get install -y --no-install-recommends ${list}
EOF_MSG
  exit 1
fi
