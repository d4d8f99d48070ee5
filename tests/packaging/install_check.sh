#!/usr/bin/env bash
# `cmake --install` lays out the programs, the shape file, the documents, the desktop
# entry, the icons, the metainfo and the manual pages; the installed programs find
# Rob.crd in the data folder, whatever the current folder; the README each program's
# --help and manual page name is installed there; under the prefix /usr the programs
# are in /usr/games.
# Usage: install_check.sh BUILD_DIR
set -u
BUILD="${1:?usage: install_check.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

cmake --install "$BUILD" --prefix "$work/prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
p="$work/prefix"
for file in bin/roboduel-headless share/games/roboduel/Rob.crd share/applications/roboduel.desktop \
    share/metainfo/org.roboduel.roboduel.metainfo.xml share/man/man6/roboduel-headless.6.gz \
    share/doc/roboduel/README.md share/doc/roboduel/CHANGELOG.md \
    share/doc/roboduel-tools/README.md share/doc/roboduel-tools/CHANGELOG.md; do
  [[ -s "$p/$file" ]] || fail "missing $file"
done
[[ -e "$p/lib" ]] && fail "something was installed in lib/: $(find "$p/lib" | head -n 3)"
[[ -e "$p/bin/Rob.crd" ]] && fail "Rob.crd was installed beside the programs"
for size in 16 22 24 32 48 64 128 256; do
  [[ -s "$p/share/icons/hicolor/${size}x${size}/apps/roboduel.png" ]] || fail "missing the ${size}-pixel icon"
done
programs=(roboduel-headless)
if [[ -e "$p/bin/roboduel" ]]; then
  programs+=(roboduel)
  [[ -s "$p/share/man/man6/roboduel.6.gz" ]] || fail "missing roboduel.6.gz"
  "$p/bin/roboduel" --version | grep -qx "roboduel [0-9A-Za-z][0-9A-Za-z.+~_-]*" || fail "installed roboduel --version"
fi
gzip -t "$p"/share/man/man6/*.gz || fail "a manual page is not gzip"

# The installed tool plays a match from another folder, reading the installed Rob.crd.
printf '@6s click 280 320\nframe 5 key e\nframe 30 key esc\n@60s key esc\n' >"$work/match.script"
(cd "$work" && "$p/bin/roboduel-headless" match.script --log frames.log 2>"$work/err.txt")
tool_status=$?
[[ $tool_status -eq 0 && -s "$work/frames.log" ]] || fail "installed roboduel-headless: status $tool_status: $(cat "$work/err.txt")"

# The staged /usr install: programs in /usr/games, nothing in /usr/bin, and the README
# each program's --help and manual page name is the installed one (built for /usr, the
# texts name /usr; for another prefix, that prefix).
DESTDIR="$work/stage" cmake --install "$BUILD" --prefix /usr >/dev/null || fail "install to /usr with DESTDIR"
[[ -x "$work/stage/usr/games/roboduel-headless" && ! -L "$work/stage/usr/games/roboduel-headless" ]] ||
  fail "the /usr install has no program /usr/games/roboduel-headless"
[[ -e "$work/stage/usr/bin" ]] && fail "the /usr install put something in /usr/bin"
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")"
for program in "${programs[@]}"; do
  readme="$("$p/bin/$program" --help | grep -o '/[^ ]*README\.md')"
  [[ -n "$readme" ]] || { fail "$program --help names no README.md path"; continue; }
  [[ -s "$work/prefix/${readme#"$prefix/"}" ]] || fail "$program --help names $readme, which the install does not hold"
  page="$(gzip -dc "$p/share/man/man6/$program.6.gz")"
  grep -qF "$readme" <<<"$page" || fail "the manual page of $program does not name $readme"
  grep -q 'the README' <<<"$page" && fail "the manual page of $program names 'the README' without its path"
done

[[ $status -eq 0 ]] && echo "PASS: install layout"
exit $status
