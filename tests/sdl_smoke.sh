#!/usr/bin/env bash
# Window tests of the game on a virtual X display, each run started from another folder:
# - a plain run: the loading line on standard output, Escape at the menu ends with 0;
# - standard output closed: the failed write is runtime error 101, shown in the window
#   until a key;
# - standard error closed and no shape file: Play shows runtime error 2 in the window
#   until a key, and the status is 2;
# - the shape file a pipe: Play shows the error at once; the close button ends with its
#   status, SIGINT with 255;
# - the shape file a huge file of nothing: SIGINT while it is read ends with 255 at once;
# - the mouse held on the game speed's "-" for 13 s: the value, read from the slider's bar,
#   keeps stepping every 4 ticks to the end of the hold; then held on player 1's "Computer"
#   box, the box keeps toggling every 5 ticks;
# - no display at all: one line on standard error and status 1.
# Usage: sdl_smoke.sh DIR   (DIR holds roboduel, Rob.crd and x11-close-window; the
# script runs itself under xvfb-run when no X display is set)
set -u

if [[ $# -ne 1 ]]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
DIR="$1"

fail() {
  echo "FAIL: sdl smoke: $*"
  exit 1
}

# The window helpers (run_under_xvfb_if_needed, running, find_window, press, click_play,
# expect_end). Without a display, run again inside a fresh virtual one.
source "$(dirname "${BASH_SOURCE[0]}")/window_common.sh"
run_under_xvfb_if_needed 240 1920x1080x24 "$0" "$DIR"

command -v xdotool >/dev/null || fail "xdotool not found"
command -v import >/dev/null && command -v convert >/dev/null || fail "ImageMagick's import and convert not found"
DIR="$(cd "$DIR" 2>/dev/null && pwd -P)" || fail "no directory $1"
PROGRAM="$DIR/roboduel"
CLOSE="$DIR/x11-close-window"
[[ -x "$PROGRAM" ]] || fail "$PROGRAM is not an executable program"
[[ -x "$CLOSE" ]] || fail "$CLOSE is not an executable program"

WORK="$(mktemp -d)"
PID=""
CASE=""
cleanup() {
  if [[ -n "$PID" ]] && kill -0 "$PID" 2>/dev/null; then
    kill -KILL "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

show_output() {
  echo "--- standard output:"; cat "$WORK/stdout" 2>/dev/null; echo
  echo "--- standard error:"; cat "$WORK/stderr" 2>/dev/null
}

failcase() {
  show_output
  fail "$CASE: $*"
}

# Starts a program from the work folder: OUTPUTS is "both", "no-stdout" (standard output
# closed) or "no-stderr" (standard error closed).
start() {
  local program="$1" outputs="$2"
  rm -f "$WORK/stdout" "$WORK/stderr"
  case "$outputs" in
    both) (cd "$WORK" && exec "$program" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null) & ;;
    no-stdout) (cd "$WORK" && exec "$program" >&- 2>"$WORK/stderr" </dev/null) & ;;
    no-stderr) (cd "$WORK" && exec "$program" >"$WORK/stdout" 2>&- </dev/null) & ;;
  esac
  PID=$!
}

# Waits for the loading line: "Loading." and nine more dots, one every 10 ticks (about 5 s).
wait_loaded() {
  local i
  for ((i = 0; i < 150; i++)); do
    grep -q 'Loading\.\{10\}$' "$WORK/stdout" 2>/dev/null && return
    running || failcase "the program ended before the loading line was complete"
    sleep 0.1
  done
  failcase "no complete loading line within 15 s"
}

# Expects the program still running after a while: the error stays on the screen.
expect_shown() {
  sleep "$1"
  running || failcase "the window closed instead of showing the error"
}

expect_stderr() {
  [[ "$(cat "$WORK/stderr")" == "$1" ]] || failcase "standard error is not: $1"
}

# Program copies beside a missing shape file, beside a pipe named Rob.crd and beside a
# sparse Rob.crd of a terabyte of zero bytes (minutes to read through).
mkdir -p "$WORK/bare" "$WORK/fifo" "$WORK/huge"
cp "$PROGRAM" "$WORK/bare/roboduel"
cp "$PROGRAM" "$WORK/fifo/roboduel"
cp "$PROGRAM" "$WORK/huge/roboduel"
mkfifo "$WORK/fifo/Rob.crd"
truncate -s 1T "$WORK/huge/Rob.crd"

CASE="plain run"
start "$PROGRAM" both
wait_loaded
[[ "$(cat "$WORK/stdout")" == "$DIR/"$'\n'"Loading.........." ]] ||
  failcase "standard output is not the program's directory and the loading line"
find_window
# Escape, pressed again in case the first arrived before the menu listened.
sleep 1
for ((attempt = 0; attempt < 3; attempt++)); do
  press Escape
  for ((i = 0; i < 30; i++)); do
    running || break 2
    sleep 0.1
  done
done
expect_end 0

CASE="standard output closed"
start "$PROGRAM" no-stdout
find_window
expect_shown 1
expect_stderr "Runtime error 101 at standard output."
press x
expect_end 101

CASE="standard error closed, no shape file"
start "$WORK/bare/roboduel" no-stderr
wait_loaded
find_window
sleep 1.5
click_play
expect_shown 1.5
press x
expect_end 2

CASE="shape file a pipe, window closed"
start "$WORK/fifo/roboduel" both
wait_loaded
find_window
sleep 1.5
click_play
expect_shown 1.5
expect_stderr "Runtime error 5 at $WORK/fifo/Rob.crd (not a regular file)."
"$CLOSE" "$WINDOW" || failcase "cannot ask the window to close"
expect_end 5

CASE="shape file a pipe, SIGINT"
start "$WORK/fifo/roboduel" both
wait_loaded
find_window
sleep 1.5
click_play
expect_shown 1.5
kill -INT "$PID"
expect_end 255

CASE="shape file huge, SIGINT while it is read"
start "$WORK/huge/roboduel" both
wait_loaded
find_window
sleep 1.5
click_play
sleep 1
running || failcase "the program ended before the shape file was read through"
kill -INT "$PID"
expect_end 255

# The game speed on screen: the slider's red bar along the track's middle row (screen row 282,
# x 191 to 429 filled at value 1) in a 1280 x 960 window, which shows each screen pixel as two
# window columns. The bar ends at 430 - 240 * value / 90, rounded. Prints "SECONDS VALUE".
speed_now() {
  local t0 t1 red
  t0="$(date +%s%N)"
  red="$(import -window "$WINDOW" png:- 2>/dev/null | convert png:- -crop 1280x1+0+774 +repage txt:- |
    grep -c '#AA0000')"
  t1="$(date +%s%N)"
  awk -v t0="$t0" -v t1="$t1" -v red="$red" -v start="$HOLD_START" \
    'BEGIN { printf "%.3f %d\n", (t0 + t1) / 2e9 - start / 1e9, int((240 - red / 2) * 3 / 8 + 0.5) }'
}

# Ticks (1193182 / 65536 a second) per step of the value between two "SECONDS VALUE" readings.
ticks_per_step() {
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " ");
    printf "%.2f", (q[2] > p[2] ? (q[1] - p[1]) * 1193182 / 65536 / (q[2] - p[2]) : 999) }'
}

CASE="held mouse button"
start "$PROGRAM" both
wait_loaded
find_window
sleep 1.5
HOLD_START="$(date +%s%N)"
read -r _ before <<<"$(speed_now)"
[[ "$before" -eq 1 ]] || failcase "game speed $before before the hold, expected 1"
# The "-" button's middle, screen pixel (174, 282).
xdotool mousemove --window "$WINDOW" 349 774 mousedown 1 2>/dev/null
HOLD_START="$(date +%s%N)"
readings=()
for at in 1 5 9 13; do
  sleep "$(awk -v at="$at" -v start="$HOLD_START" -v now="$(date +%s%N)" \
    'BEGIN { s = at - (now - start) / 1e9; print (s > 0 ? s : 0) }')"
  readings+=("$(speed_now)")
done
xdotool mouseup 1 2>/dev/null
early="$(ticks_per_step "${readings[0]}" "${readings[1]}")"
late="$(ticks_per_step "${readings[2]}" "${readings[3]}")"
echo "held mouse button: game speed ${readings[*]} (seconds value); a step every $early and $late ticks"
for ticks in "$early" "$late"; do
  awk -v t="$ticks" 'BEGIN { exit !(t >= 3.5 && t <= 4.6) }' ||
    failcase "the held \"-\" stepped every $early ticks from 1 s to 5 s and every $late from 9 s to 13 s, not 4"
done
# Player 1's "Computer" box, screen pixel (140, 135): ticked, it makes the computer speed
# slider below it red (its track's middle row, screen row 185). Its toggles from 9 s to 13 s
# of the hold are counted from pictures taken as fast as they come (one every 0.1 s or so).
xdotool mousemove --window "$WINDOW" 281 371 mousedown 1 2>/dev/null
HOLD_START="$(date +%s%N)"
toggles=0
ticked=""
while (($(date +%s%N) - HOLD_START < 13000000000)); do
  now=$(($(date +%s%N) - HOLD_START))
  red="$(import -window "$WINDOW" png:- 2>/dev/null | convert png:- -crop 1280x1+0+508 +repage txt:- |
    grep -c '#AA0000')"
  ((now < 9000000000)) && continue
  [[ -n "$ticked" && $((red > 20)) -ne "$ticked" ]] && ((++toggles))
  ticked=$((red > 20))
done
xdotool mouseup 1 2>/dev/null
echo "held mouse button: the \"Computer\" box toggled $toggles times from 9 s to 13 s"
# Every 5 ticks is 14.6 times in 4 s; 11 is every 6.6 ticks.
((toggles >= 11)) || failcase "the held \"Computer\" box toggled $toggles times from 9 s to 13 s, not every 5 ticks"
press Escape
expect_end 0

CASE="no display"
rm -f "$WORK/stderr"
(cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$PROGRAM" \
  >"$WORK/stdout" 2>"$WORK/stderr" </dev/null) &
PID=$!
expect_end 1
[[ "$(wc -l <"$WORK/stderr")" -eq 1 ]] && grep -q '^roboduel: cannot open the display' "$WORK/stderr" ||
  failcase "standard error is not our one line"

echo "PASS: sdl smoke: plain run, closed outputs, errors shown in the window, a pipe or a huge file as shape file, a held mouse button, no display"
