#!/usr/bin/env bash
# Processor time of the windowed game: the whole process's user + system time over a
# stretch of wall time, as a share of one core, in two moments:
# - "menu": the menu waiting for input;
# - "match": a match of two human players who press nothing (Play at once), which goes on
#   for as long as it is measured, so the figure is the match's alone.
# The window is WIDTHxHEIGHT (default 1280x960) on a virtual X display, drawn by Mesa's
# software OpenGL unless the environment says otherwise. Wakeups are the times the
# process's threads woke from a sleep.
# Usage: window_cpu.sh DIR [WIDTHxHEIGHT] [SECONDS]   (DIR holds roboduel and Rob.crd)
set -u

if [[ $# -lt 1 ]]; then
  echo "usage: $0 DIR [WIDTHxHEIGHT] [SECONDS]" >&2
  exit 2
fi
DIR="$(cd "$1" && pwd -P)" || exit 2
SIZE="${2:-1280x960}"
SECONDS_EACH="${3:-10}"

if [[ -z "${DISPLAY:-}" ]]; then
  exec timeout 300 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"

WORK="$(mktemp -d)"
PID=""
cleanup() {
  if [[ -n "$PID" ]] && kill -0 "$PID" 2>/dev/null; then
    kill -TERM "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

(cd "$WORK" && exec "$DIR/roboduel" --window "$SIZE" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null) &
PID=$!

WINDOW=""
for ((i = 0; i < 100; i++)); do
  WINDOW="$(xdotool search --name '^Robo Duel$' 2>/dev/null | head -n 1)"
  [[ -n "$WINDOW" ]] && break
  sleep 0.1
done
[[ -n "$WINDOW" ]] || { echo "no window"; cat "$WORK/stderr"; exit 1; }
for ((i = 0; i < 150; i++)); do
  grep -q 'Loading\.\{10\}$' "$WORK/stdout" 2>/dev/null && break
  sleep 0.1
done
sleep 1

# Nanoseconds all the process's threads have run (the scheduler's count, finer than the
# clock ticks of /proc/PID/stat).
runtime() { awk '{ n += $1 } END { printf "%.0f", n }' /proc/"$PID"/task/*/schedstat; }

# Times the process's threads were switched to after sleeping (voluntary switches).
wakeups() { awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }' /proc/"$PID"/task/*/status; }

# Share of one core used over SECONDS_EACH seconds, in percent, and wakeups per second.
measure() {
  local t0 t1 w0 w1 s0 s1
  t0="$(runtime)"; s0="$(wakeups)"; w0="$(date +%s.%N)"
  sleep "$SECONDS_EACH"
  t1="$(runtime)"; s1="$(wakeups)"; w1="$(date +%s.%N)"
  awk -v t="$((t1 - t0))" -v s="$((s1 - s0))" -v w0="$w0" -v w1="$w1" \
    'BEGIN { printf "cpu_percent %.3f wakeups_per_second %.0f", 100 * t / 1e9 / (w1 - w0), s / (w1 - w0) }'
}

# Window pixel of screen pixel (x, y): the 640 x 350 screen fills the largest centred 4:3
# rectangle of the window.
click_screen() {
  local WIDTH HEIGHT vw vh x y
  eval "$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(WIDTH|HEIGHT)=')"
  if ((WIDTH * 3 <= HEIGHT * 4)); then
    vw=$WIDTH; vh=$(((WIDTH * 6 + 4) / 8))
  else
    vh=$HEIGHT; vw=$(((HEIGHT * 8 + 3) / 6))
  fi
  x=$(((WIDTH - vw) / 2 + ((2 * $1 + 1) * vw) / 1280))
  y=$(((HEIGHT - vh) / 2 + ((2 * $2 + 1) * vh) / 700))
  xdotool mousemove --window "$WINDOW" "$x" "$y" click 1 2>/dev/null
  sleep 0.3
}

echo "menu $(measure)"
click_screen 280 320 # Play
sleep 1
echo "match $(measure)"
# The match must still be on when measured: its window still open and the game running.
kill -0 "$PID" 2>/dev/null || { echo "the game ended during the match"; cat "$WORK/stderr"; exit 1; }
kill -TERM "$PID" 2>/dev/null
wait "$PID" 2>/dev/null
PID=""
exit 0
