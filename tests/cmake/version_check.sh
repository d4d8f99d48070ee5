#!/usr/bin/env bash
# The program's version made from the checkout by cmake/RoboDuelVersion.cmake, in scratch
# git repositories: the project version with the commit when there is no tag, the tag and
# the commits since it, "-dirty" for edited files, the project version for a folder that is
# not the top of a checkout (even inside one), a version given outright as it is given;
# the header is rewritten only when the version changes. Then the built programs print
# the version of the build's header.
# Usage: version_check.sh SOURCE_DIR BIN_DIR
set -u

if [[ $# -ne 2 ]]; then
  echo "usage: $0 SOURCE_DIR BIN_DIR" >&2
  exit 2
fi
SOURCE="$1"
BIN="$2"
SCRIPT="$SOURCE/cmake/RoboDuelVersion.cmake"

fail() {
  echo "FAIL: version: $*"
  exit 1
}

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export GIT_CONFIG_NOSYSTEM=1 HOME="$WORK"
g() { git -C "$WORK/repo" -c user.name=test -c user.email=test@example.org -c init.defaultBranch=main "$@" >/dev/null 2>&1; }

# The version the script writes for a folder, from the header it makes.
version_of() {
  rm -f "$WORK/v.h"
  cmake -DSOURCE_DIR="$1" -DFALLBACK=1.0 -DOUTPUT="$WORK/v.h" -P "$SCRIPT" || fail "the script failed for $1"
  sed -n 's/^#define ROBODUEL_VERSION "\(.*\)"$/\1/p' "$WORK/v.h"
}

expect() {
  local what="$1" got="$2" pattern="$3"
  [[ "$got" =~ ^$pattern$ ]] || fail "$what: '$got' does not match '$pattern'"
}

mkdir -p "$WORK/repo/sub" "$WORK/plain"
expect "not a checkout" "$(version_of "$WORK/plain")" "1\.0"
if ! command -v git >/dev/null; then
  # Without git (a build from a tarball) every folder gives the project version.
  echo "git not found: only the project version is checked"
  expect "no git" "$(version_of "$SOURCE")" "1\.0"
else
  echo one >"$WORK/repo/file"
  echo two >"$WORK/repo/sub/file"
  g init && g add -A && g commit -m one || fail "cannot make a scratch repository"
  first="$(git -C "$WORK/repo" rev-parse --short HEAD)"

  expect "no tag" "$(version_of "$WORK/repo")" "1\.0-g$first"
  expect "a folder inside a checkout" "$(version_of "$WORK/repo/sub")" "1\.0"
  echo edited >>"$WORK/repo/file"
  expect "an edited file" "$(version_of "$WORK/repo")" "1\.0-g$first-dirty"
  g checkout -- file
  g tag -a v2.3 -m v2.3
  expect "on a tag" "$(version_of "$WORK/repo")" "v2\.3"
  echo three >"$WORK/repo/file" && g commit -am two
  expect "after a tag" "$(version_of "$WORK/repo")" "v2\.3-1-g[0-9a-f]{7,}"

  # A version given outright is written as given, whatever the checkout says.
  cmake -DSOURCE_DIR="$WORK/repo" -DFALLBACK=1.0 -DFIXED=1.0-3 -DOUTPUT="$WORK/fixed.h" -P "$SCRIPT"
  grep -qx '#define ROBODUEL_VERSION "1.0-3"' "$WORK/fixed.h" || fail "a given version was not kept"

  # The same version leaves the header as it was (its time kept); a new one rewrites it.
  cmake -DSOURCE_DIR="$WORK/repo" -DFALLBACK=1.0 -DOUTPUT="$WORK/kept.h" -P "$SCRIPT"
  touch -d '2001-01-01 00:00:00' "$WORK/kept.h"
  cmake -DSOURCE_DIR="$WORK/repo" -DFALLBACK=1.0 -DOUTPUT="$WORK/kept.h" -P "$SCRIPT"
  [[ "$(stat -c %Y "$WORK/kept.h")" == "$(date -d '2001-01-01 00:00:00' +%s)" ]] || fail "an unchanged version rewrote the header"
  echo four >"$WORK/repo/file" && g commit -am three
  cmake -DSOURCE_DIR="$WORK/repo" -DFALLBACK=1.0 -DOUTPUT="$WORK/kept.h" -P "$SCRIPT"
  grep -q "\"v2\.3-2-g" "$WORK/kept.h" || fail "a new commit did not rewrite the header"
fi

# The built programs print the version of the build's header (made from this source
# folder at the last build; a commit since then changes it at the next).
header="$BIN/../generated/version/roboduel_version.h"
[[ -f "$header" ]] || fail "no $header"
built="$(sed -n 's/^#define ROBODUEL_VERSION "\(.*\)"$/\1/p' "$header")"
[[ -n "$built" ]] || fail "no version in $header"
for program in roboduel roboduel-headless; do
  [[ -x "$BIN/$program" ]] || continue
  [[ "$("$BIN/$program" --version)" == "$program $built" ]] ||
    fail "$program --version says '$("$BIN/$program" --version)', the build's version is '$built'"
done
echo "PASS: version: $built"
