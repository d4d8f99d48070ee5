#!/usr/bin/env bash
# Each program's manual page shows every option its --help lists in its SYNOPSIS and
# describes it under OPTIONS (read from the page's source; CI's package step checks that
# man reads the pages without warnings).
# Usage: manual_check.sh BIN_DIR PAGES_DIR
set -u
BIN="${1:?usage: manual_check.sh BIN_DIR PAGES_DIR}"
PAGES="${2:?usage: manual_check.sh BIN_DIR PAGES_DIR}"
status=0
fail() { echo "FAIL: $*"; status=1; }
checked=0
for program in roboduel roboduel-headless; do
  [[ -x "$BIN/$program" ]] || continue
  page="$PAGES/$program.6"
  [[ -s "$page" ]] || { fail "no manual page $page"; continue; }
  # The page's source, its escaped hyphens plain: "\-\-host" reads "--host".
  text="$(sed 's/\\-/-/g' "$page")"
  synopsis="$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' <<<"$text")"
  options="$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' <<<"$text")"
  listed="$("$BIN/$program" --help | sed -n '/^Options:/,/^$/p' | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
  [[ -n "$listed" ]] || fail "$program --help lists no options"
  for option in $listed; do
    checked=$((checked + 1))
    [[ "$option" == --help || "$option" == --version ]] && grep -qF -- "$option" <<<"$synopsis" && continue
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$synopsis" || fail "$program: $option is not in the SYNOPSIS"
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$options" || fail "$program: $option is not under OPTIONS"
  done
done
[[ $checked -gt 0 ]] || fail "no program checked"
[[ $status -eq 0 ]] && echo "PASS: manual pages: $checked options"
exit $status
