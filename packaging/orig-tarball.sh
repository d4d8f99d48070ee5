#!/usr/bin/env bash
# Makes the upstream tarball roboduel_VERSION.orig.tar.xz of a source tree in OUT_DIR,
# for the Debian source package: every file of the sources but debian/, in a folder
# roboduel-VERSION/, the version taken from CHANGELOG.md's first heading. The same
# sources give the same bytes: files sorted by name, owned by root, dated at the
# release's day. In a git checkout the tracked and the new unignored files are taken;
# elsewhere every file but the build folders.
# Usage: orig-tarball.sh SOURCE_DIR OUT_DIR
set -euo pipefail
src="${1:?usage: orig-tarball.sh SOURCE_DIR OUT_DIR}"
out="${2:?usage: orig-tarball.sh SOURCE_DIR OUT_DIR}"
heading="$(grep -m 1 -E '^## [0-9]' "$src/CHANGELOG.md")" || { echo "orig-tarball.sh: no version heading in CHANGELOG.md" >&2; exit 2; }
version="$(sed -E 's/^## ([0-9][0-9.]*) \(([0-9-]+)\)$/\1/' <<<"$heading")"
day="$(sed -E 's/^## ([0-9][0-9.]*) \(([0-9-]+)\)$/\2/' <<<"$heading")"
[[ "$version" != "$heading" ]] || { echo "orig-tarball.sh: CHANGELOG.md heading is not '## VERSION (YYYY-MM-DD)'" >&2; exit 2; }
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard
else
  (cd "$src" && find . -path ./debian -prune -o -path './build*' -prune -o -path ./.git -prune -o \
    \( -type f -o -type l \) -printf '%P\0')
fi | grep -z -v -E '^(debian/|build)' | while IFS= read -r -d '' file; do
  [[ -e "$src/$file" || -L "$src/$file" ]] && printf '%s\0' "$file"
done | LC_ALL=C sort -z >"$list"
tarball="$out/roboduel_$version.orig.tar.xz"
tar -C "$src" --null -T "$list" --transform "s,^,roboduel-$version/," --sort=name \
  --mtime="$day 00:00:00Z" --owner=0 --group=0 --numeric-owner --mode='u+rw,go+r,go-w' -cf - |
  xz -9 -T1 >"$tarball"
echo "$tarball"
