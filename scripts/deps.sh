#!/usr/bin/env bash
# Makes sure the Debian packages that building and testing clearlot need are
# installed. As root it installs the missing ones; anyone else gets the one
# command to run and a non-zero exit, since nothing can be built without them.
set -euo pipefail

# libclang-rt-dev carries clang's sanitizer runtimes; clang only recommends it.
# The window needs SDL2 (with SDL_mixer), the GLES 3 headers the renderer takes its GL types from, EGL, glm, stb and
# the DejaVu fonts; libegl-mesa0 and libgl1-mesa-dri draw without a GPU or
# display (the tests draw off-screen), and xvfb-run needs xauth beside it.
CLEARLOT_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libglm-dev libstb-dev fonts-dejavu-core
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth
)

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
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2
else
  echo "sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
