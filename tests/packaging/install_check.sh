#!/usr/bin/env bash
# `cmake --install` lays out the programs, the shape file, the desktop entry, the icons,
# the metainfo and the manual pages, and the installed programs find Rob.crd through
# their links, whatever the current folder; under the prefix /usr the links are in
# /usr/games.
# Usage: install_check.sh BUILD_DIR
set -u
BUILD="${1:?usage: install_check.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cmake --install "$BUILD" --prefix "$work/prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
p="$work/prefix"
for file in lib/roboduel/Rob.crd lib/roboduel/roboduel-headless share/applications/roboduel.desktop \
    share/metainfo/org.roboduel.roboduel.metainfo.xml share/man/man6/roboduel-headless.6.gz \
    share/doc/roboduel/copyright share/doc/roboduel/changelog.Debian.gz; do
  [[ -s "$p/$file" ]] || fail "missing $file"
done
for size in 16 22 24 32 48 64 128 256; do
  [[ -s "$p/share/icons/hicolor/${size}x${size}/apps/roboduel.png" ]] || fail "missing the ${size}-pixel icon"
done
[[ -L "$p/bin/roboduel-headless" ]] || fail "bin/roboduel-headless is not a link"
if [[ -e "$p/lib/roboduel/roboduel" ]]; then
  [[ -L "$p/bin/roboduel" ]] || fail "bin/roboduel is not a link"
  [[ -s "$p/share/man/man6/roboduel.6.gz" ]] || fail "missing roboduel.6.gz"
  "$p/bin/roboduel" --version | grep -qx "roboduel [0-9A-Za-z][0-9A-Za-z.+~_-]*" || fail "installed roboduel --version"
fi
gzip -t "$p"/share/man/man6/*.gz || fail "a manual page is not gzip"

# The installed tool plays from another folder: Escape in the menu ends it with 0.
printf '@6s key esc\n' >"$work/quit.script"
(cd "$work" && "$p/bin/roboduel-headless" quit.script --log frames.log 2>"$work/err.txt")
tool_status=$?
[[ $tool_status -eq 0 && -s "$work/frames.log" ]] || fail "installed roboduel-headless: status $tool_status: $(cat "$work/err.txt")"

DESTDIR="$work/stage" cmake --install "$BUILD" --prefix /usr >/dev/null || fail "install to /usr with DESTDIR"
[[ "$(readlink "$work/stage/usr/games/roboduel-headless")" == "../lib/roboduel/roboduel-headless" ]] ||
  fail "the /usr install does not link /usr/games/roboduel-headless"
[[ -e "$work/stage/usr/bin" ]] && fail "the /usr install put something in /usr/bin"

[[ $status -eq 0 ]] && echo "PASS: install layout"
exit $status
