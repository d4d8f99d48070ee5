#!/usr/bin/env bash
# Processor time of the windowed game: the whole process's user + system time over a
# stretch of wall time, as a share of one core, in two moments:
# - "menu": the menu waiting for input;
# - "match": a computer-against-computer match (both "Computer" boxes ticked, Play).
# The window is WIDTHxHEIGHT (default 1280x960) on a virtual X display, drawn by Mesa's
# software OpenGL unless the environment says otherwise. The game prints its present
# times (count, p50, p99) on standard error as it ends; they are shown too.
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

# Clock ticks of user + system time the process has used.
ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat"; }
HZ="$(getconf CLK_TCK)"

# Share of one core used over SECONDS_EACH seconds, in percent.
measure() {
  local t0 t1 w0 w1
  t0="$(ticks)"; w0="$(date +%s.%N)"
  sleep "$SECONDS_EACH"
  t1="$(ticks)"; w1="$(date +%s.%N)"
  awk -v t="$((t1 - t0))" -v hz="$HZ" -v w0="$w0" -v w1="$w1" 'BEGIN { printf "%.2f", 100 * t / hz / (w1 - w0) }'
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

echo "menu cpu_percent $(measure)"
click_screen 135 135 # player 1's "Computer" box
click_screen 435 135 # player 2's "Computer" box
# The slowest computer players keep a match going for the whole measurement.
click_screen 121 185
click_screen 421 185
click_screen 280 320 # Play
sleep 1
echo "match cpu_percent $(measure)"
kill -TERM "$PID" 2>/dev/null
wait "$PID" 2>/dev/null
PID=""
grep -i "present" "$WORK/stderr"
exit 0
