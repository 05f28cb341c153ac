#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR: `cmake --install` into a scratch
# prefix, then the installed game from another folder: it plays the README's
# example to the same event log as the build's program, reads its data from
# the prefix (a scene removed there fails the start, naming the prefix's
# file), opens its window off-screen through lib/clearlot/, and its desktop
# entry and AppStream metadata pass their validators.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install_test: $1"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
for f in bin/clearlot bin/clearlot-levels lib/clearlot/libclearlot_window.so share/clearlot/assets/build.json \
  share/clearlot/sounds/tap.wav share/clearlot/fonts/atlas.bin share/clearlot/scene-images/baked \
  share/applications/org.clearlot.clearlot.desktop share/metainfo/org.clearlot.clearlot.metainfo.xml \
  share/icons/hicolor/256x256/apps/org.clearlot.clearlot.png share/icons/hicolor/48x48/apps/org.clearlot.clearlot.png; do
  [[ -e "$prefix/$f" ]] || fail "the install holds no $f"
done

cd "$work" || exit 1
example=(--headless --scene 2 --events --taps "$source/docs/examples/level-1.taps" --until 30)
env -u CLEARLOT_ASSETS -u CLEARLOT_SOUNDS "$prefix/bin/clearlot" "${example[@]}" --prefs "$work/a/prefs.json" \
  >installed.txt 2>installed.err || fail "the installed game failed: $(cat installed.err)"
env -u CLEARLOT_ASSETS -u CLEARLOT_SOUNDS "$build/clearlot" "${example[@]}" --prefs "$work/b/prefs.json" \
  >built.txt 2>built.err || fail "the build's game failed: $(cat built.err)"
grep -q '"event":"level_won"' installed.txt || fail "the installed game did not win the README's example"
cmp -s installed.txt built.txt || fail "the installed game's event log differs from the build's"

# Its data comes from the prefix, not from the source tree it was built from.
mv "$prefix/share/clearlot/assets/scenes/levels/level_01.json" "$work/level_01.json"
env -u CLEARLOT_ASSETS "$prefix/bin/clearlot" "${example[@]}" --prefs "$work/c/prefs.json" >/dev/null 2>missing.err
rc=$?
mv "$work/level_01.json" "$prefix/share/clearlot/assets/scenes/levels/level_01.json"
[[ $rc -eq 2 ]] || fail "with a scene removed from the prefix the installed game exited $rc, not 2"
grep -q "level_01" missing.err || fail "the installed game did not name the scene it missed: $(cat missing.err)"

# The window, off-screen: the hand-over to lib/clearlot/ and the window's own data.
# Mesa leaves allocations that LeakSanitizer reports in a sanitizer build, as the window tests know.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 env -u CLEARLOT_ASSETS "$prefix/bin/clearlot" --scene 2 \
  --size 360x640 --screenshot "$work/shot.png" --at 0.5 --prefs "$work/d/prefs.json" >/dev/null 2>window.err ||
  fail "the installed window did not take its screenshot: $(cat window.err)"
[[ -s "$work/shot.png" ]] || fail "the installed window wrote no screenshot"

# The installed level tool finds the installed levels.
"$prefix/bin/clearlot-levels" validate >/dev/null 2>levels.err || fail "clearlot-levels validate failed: $(cat levels.err)"

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "install_test: $tool is not installed (scripts/deps.sh --test installs it)"; exit 77; }
done
desktop-file-validate "$prefix/share/applications/org.clearlot.clearlot.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/org.clearlot.clearlot.metainfo.xml" || fail "the AppStream metadata is not valid"
echo "install_test: ok"
