#!/usr/bin/env bash
# Replays of the real window, on a virtual X display: a short match played with keys sent
# by xdotool and recorded with --record is checked on the headless twin (--verify: every
# stored state hash must match, so the window and the twin run the same game); the same
# file shown with --replay ends at once on Escape with status 0; an existing FILE is not
# replaced without --force, and --force replaces no device; a recording that cannot be
# written fails the run; a recording cut short by SIGINT replays its complete frames; a
# replay that differs, one recorded with another shape file and one that cannot be read
# each keep their message on the window's text screen until a key, then end with their
# status.
# Usage: replay_smoke.sh DIR   (DIR holds roboduel, roboduel-headless and Rob.crd; runs
# itself under xvfb-run when no X display is set)
set -u

if [[ $# -ne 1 ]]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
DIR="$1"

fail() {
  echo "FAIL: replay smoke: $*"
  exit 1
}

# The window helpers (run_under_xvfb_if_needed, running, find_window, press, click_play,
# expect_end). Without a display, run again inside a fresh virtual one.
source "$(dirname "${BASH_SOURCE[0]}")/window_common.sh"
run_under_xvfb_if_needed 120 1280x1024x24 "$0" "$DIR"

command -v xdotool >/dev/null || fail "xdotool not found"
DIR="$(cd "$DIR" 2>/dev/null && pwd -P)" || fail "no directory $1"
for program in roboduel roboduel-headless; do
  [[ -x "$DIR/$program" ]] || fail "$DIR/$program is not an executable program"
done

WORK="$(mktemp -d)"
PID=""
cleanup() {
  if [[ -n "$PID" ]] && kill -0 "$PID" 2>/dev/null; then
    kill -KILL "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Starts the game with arguments, its outputs in the work folder.
start() {
  rm -f "$WORK/stdout" "$WORK/stderr"
  (cd "$WORK" && exec "$DIR/roboduel" "$@" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null) &
  PID=$!
}

failcase() {
  echo "--- standard error:"; cat "$WORK/stderr" 2>/dev/null
  fail "$CASE: $*"
}

REPLAY="$WORK/fight.rep"

CASE="recording a match in the window"
start --record "$REPLAY"
find_window
sleep 6.5 # the loading line, then the menu
click_play
sleep 1
press c 1 e 7 plus x asterisk d 4
sleep 0.5
press h
sleep 0.5
press space
sleep 0.3
press space
sleep 0.5
press minus r 9 c
sleep 0.7
press Escape # ends the match; the closing animation follows
sleep 3
press Escape # quits from the menu
expect_end 0 10
grep -q '^match$' "$REPLAY" || failcase "no match recorded"
grep -q '^f 68+20+20' "$REPLAY" || grep -q ' 68+20+20$' "$REPLAY" || failcase "the help key was not recorded"
grep -q '^end ' "$REPLAY" || failcase "the match's end was not recorded"

CASE="the recording checked on the twin"
"$DIR/roboduel-headless" --replay "$REPLAY" --verify >"$WORK/verify" 2>&1 ||
  { cat "$WORK/verify"; fail "$CASE: a stored state hash differs"; }
grep -q ': 1 match, [0-9]* frames checked' "$WORK/verify" || { cat "$WORK/verify"; fail "$CASE: no report"; }

CASE="an existing FILE is kept"
cp "$REPLAY" "$WORK/kept"
start --record "$REPLAY"
expect_end 6 5
cmp -s "$REPLAY" "$WORK/kept" || failcase "the file was changed"
grep -q 'already exists' "$WORK/stderr" || failcase "no message"

CASE="--force replaces only a regular file"
start --record /dev/full --force
expect_end 6 5
grep -q '/dev/full: is not a regular file' "$WORK/stderr" || failcase "no message"

CASE="a recording that cannot be written fails the run"
# A file size limit of none fails the recording's writes as a full disk does; standard
# error goes through a pipe, which the limit does not bound.
rm -f "$WORK/stdout" "$WORK/stderr"
(cd "$WORK" && trap '' XFSZ && ulimit -f 0 && exec "$DIR/roboduel" --record full.rep >/dev/null </dev/null) \
  2> >(cat >"$WORK/stderr") &
PID=$!
find_window
sleep 6.5
press Escape # quits from the menu
expect_end 6 10
sleep 0.5 # the pipe's last bytes
grep -q 'the recording could not be written whole' "$WORK/stderr" || failcase "no message"

CASE="a recording cut short by SIGINT"
CUT="$WORK/cut.rep"
start --record "$CUT"
find_window
sleep 6.5
click_play
sleep 1
press c 9 x
sleep 1
kill -INT "$PID"
expect_end 255 5
"$DIR/roboduel-headless" --replay "$CUT" --verify >"$WORK/cut" 2>&1 ||
  { cat "$WORK/cut"; fail "$CASE: its complete frames do not replay"; }
grep -q 'the recording is cut short after frame [1-9][0-9]* of match 1' "$WORK/cut" ||
  { cat "$WORK/cut"; fail "$CASE: the cut is not reported"; }

CASE="the recording shown in the window, Escape ends it"
start --replay "$REPLAY"
find_window
sleep 1
press Escape
expect_end 0 3

# The window shows text, not a match: light pixels in its top rows (the message) and
# nothing at all below them.
expect_text_screen() {
  local shot="$WORK/shot.png" top rest
  sleep "$1"
  running || failcase "the window closed instead of showing the message"
  import -window "$WINDOW" "$shot" 2>/dev/null || failcase "no screenshot of the window"
  top="$(convert "$shot" -gravity North -crop 100%x15%+0+0 +repage -format '%[fx:maxima]' info:)"
  rest="$(convert "$shot" -gravity South -crop 100%x70%+0+0 +repage -format '%[fx:maxima]' info:)"
  [[ "$top" != 0 && "$rest" == 0 ]] || failcase "the window does not show the text screen (top $top, below $rest)"
}

# Each replay failure: the message on standard error and on the text screen until a key.
command -v import >/dev/null || fail "import (ImageMagick) not found"
awk '/^f / && ++n <= 20 { print "f 63 -"; next } { print }' "$REPLAY" >"$WORK/differs.rep"
sed 's/^shape .*/shape 0123456789abcdef/' "$REPLAY" >"$WORK/shape.rep"
printf 'roboduel-replay 1\nprogram 1.0\nmatch\nshape 12\n' >"$WORK/bad.rep"
for failure in "differs 3 replay differs from the recording between frame 0 (last matching hash) and frame 35" \
  "shape 6 recorded with another shape file" "bad 6 line 4: 'shape HASH' expected"; do
  read -r name status message <<<"$failure"
  CASE="a replay failure shown in the window: $name"
  start --replay "$WORK/$name.rep"
  find_window
  expect_text_screen 2
  grep -qF "$message" "$WORK/stderr" || failcase "no message: $message"
  press x
  expect_end "$status" 5
done

echo "PASS: replay smoke: $(cat "$WORK/verify")"
