#!/usr/bin/env bash
# Each program's manual page shows every option its --help lists in its SYNOPSIS and
# describes it under OPTIONS, and reads without warnings from man.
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
  text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)"
  synopsis="$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<<"$text")"
  options="$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text")"
  listed="$("$BIN/$program" --help | sed -n '/^Options:/,/^$/p' | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
  [[ -n "$listed" ]] || fail "$program --help lists no options"
  for option in $listed; do
    checked=$((checked + 1))
    [[ "$option" == --help || "$option" == --version ]] && grep -qF -- "$option" <<<"$synopsis" && continue
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$synopsis" || fail "$program: $option is not in the SYNOPSIS"
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$options" || fail "$program: $option is not under OPTIONS"
  done
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done
[[ $checked -gt 0 ]] || fail "no program checked"
[[ $status -eq 0 ]] && echo "PASS: manual pages: $checked options"
exit $status
