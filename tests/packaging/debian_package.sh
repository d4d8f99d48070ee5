#!/usr/bin/env bash
# The Debian packages the way a maintainer makes them, then installed and tested: the
# upstream tarball from the sources (packaging/orig-tarball.sh), unpacked in a temporary
# folder with debian/ beside it, the build dependencies installed (apt-get build-dep),
# dpkg-buildpackage -us -uc, lintian --pedantic on the .changes (run as nobody from a
# folder nobody can read, so the checkout may sit in a private folder such as /root),
# the metainfo, desktop entry and manual pages validated, the binary packages installed
# with apt, the autopkgtests of debian/tests run on them (autopkgtest's null runner),
# the programs run from an ordinary user's PATH, and the packages purged with nothing
# of theirs left. Runs as root on a Debian 12 machine. Usage: debian_package.sh ROOT [JOBS]
set -euo pipefail
ROOT="$(cd "${1:?usage: debian_package.sh ROOT [JOBS]}" && pwd)"
JOBS="${2:-$(nproc)}"
export DEBIAN_FRONTEND=noninteractive
pkgdir="$(mktemp -d)"
trap 'rm -rf "$pkgdir"' EXIT
chmod 755 "$pkgdir"
fail() { echo "FAIL: $*"; exit 1; }

version="$(sed -n -E '1s/^roboduel \(([^)]*)\).*/\1/p' "$ROOT/debian/changelog")"
upstream="${version%-*}"
changelog_version="$(grep -m 1 -E '^## [0-9]' "$ROOT/CHANGELOG.md" | sed -E 's/^## ([0-9][0-9.]*).*/\1/')"
[[ "$upstream" == "$changelog_version" ]] ||
  fail "debian/changelog's version $version does not match CHANGELOG.md's $changelog_version"

bash "$ROOT/packaging/orig-tarball.sh" "$ROOT" "$pkgdir" >/dev/null
src="$pkgdir/roboduel-$upstream"
tar -C "$pkgdir" -xJf "$pkgdir/roboduel_$upstream.orig.tar.xz"
cp -a "$ROOT/debian" "$src/"
timeout 600 apt-get build-dep -y -q "$src" </dev/null >"$pkgdir/build-dep.log" 2>&1 ||
  { tail -n 20 "$pkgdir/build-dep.log"; fail "apt-get build-dep"; }
if ! (cd "$src" && timeout 1800 dpkg-buildpackage -us -uc -j"$JOBS" </dev/null >"$pkgdir/build.log" 2>&1); then
  tail -n 40 "$pkgdir/build.log"
  fail "dpkg-buildpackage"
fi
grep -E '^dpkg-deb: building|tests passed' "$pkgdir/build.log"
changes="$pkgdir/roboduel_${version}_$(dpkg --print-architecture).changes"
[[ -s "$changes" ]] || fail "no $changes"

# Every tag counts, the informational and experimental ones too; overrides need a reason.
(cd "$pkgdir" && timeout 600 runuser -u nobody -- lintian --pedantic -I -E \
  --fail-on error,warning,info,pedantic,experimental "$changes" </dev/null)
echo "lintian: no tags"
for file in "$ROOT"/debian/*lintian-overrides "$ROOT"/debian/source/lintian-overrides; do
  # Each override sits in a group of lines under a comment that gives the reason.
  awk -v file="$file" '/^#/ { reason = 1; next } !NF { reason = 0; next }
    !reason { print file ": an override without a reason above it: " $0; bad = 1 } END { exit bad }' "$file" ||
    fail "unreasoned lintian override"
done

debs=("$pkgdir"/*.deb)
dpkg-deb -x "$pkgdir/roboduel_${version}_$(dpkg --print-architecture).deb" "$pkgdir/unpacked"
appstreamcli validate --pedantic --no-net "$pkgdir/unpacked/usr/share/metainfo/org.roboduel.roboduel.metainfo.xml"
desktop-file-validate "$pkgdir/unpacked/usr/share/applications/roboduel.desktop"

timeout 600 apt-get install -y -q "${debs[@]}" </dev/null >"$pkgdir/install.log" 2>&1 ||
  { tail -n 20 "$pkgdir/install.log"; fail "apt-get install"; }
installed="$(dpkg -L roboduel roboduel-data roboduel-tools | sort -u)"
for page in roboduel roboduel-headless; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "man $page: $warnings"
done
runuser -u nobody -- sh -lc 'cd / && roboduel --version && roboduel-headless --version' </dev/null

# The autopkgtests on the installed packages; the null runner uses this machine as it is.
(cd "$pkgdir" && timeout 900 autopkgtest --no-built-binaries "$src" -- null </dev/null >"$pkgdir/autopkgtest.log" 2>&1) ||
  { tail -n 40 "$pkgdir/autopkgtest.log"; fail "autopkgtest"; }
sed -n '/@@@@ summary/,$p' "$pkgdir/autopkgtest.log" | grep -E 'PASS|FAIL|SKIP'

timeout 600 apt-get purge -y -q roboduel roboduel-data roboduel-tools </dev/null >"$pkgdir/purge.log" 2>&1 ||
  { tail -n 20 "$pkgdir/purge.log"; fail "apt-get purge"; }
left=""
while IFS= read -r path; do
  [[ -n "$path" && "$path" != /. && ( -f "$path" || -L "$path" ) ]] && left+=" $path"
done <<<"$installed"
for path in /usr/share/games/roboduel /usr/share/doc/roboduel /usr/share/doc/roboduel-data /usr/share/doc/roboduel-tools; do
  [[ -e "$path" ]] && left+=" $path"
done
[[ -z "$left" ]] || fail "the purged packages left files behind:$left"
dpkg -l 'roboduel*' 2>/dev/null | grep -E '^(ii|rc)' && fail "a package is still known to dpkg"
echo "PASS: Debian packages $version built, clean in lintian, tested installed, purged"
