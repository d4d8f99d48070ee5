# Helpers the window smoke scripts share (sourced, not run). The sourcing script defines
# fail MESSAGE and failcase MESSAGE (report and exit) and sets PID (the game's process).

# Without an X display, runs SCRIPT DIR again inside a fresh virtual one of SCREEN
# (WxHxDEPTH), bounded by SECONDS, and exits with its status; with one, returns.
run_under_xvfb_if_needed() {
  local seconds="$1" screen="$2" script="$3" dir="$4" status
  [[ -n "${DISPLAY:-}" ]] && return
  command -v xvfb-run >/dev/null || fail "xvfb-run not found"
  timeout "$seconds" xvfb-run -a -s "-screen 0 $screen" bash "$script" "$dir"
  status=$?
  [[ $status -eq 124 ]] && fail "timed out under xvfb-run"
  exit $status
}

running() { kill -0 "$PID" 2>/dev/null; }

# Sets WINDOW to the game's window, found by its exact title.
find_window() {
  local i
  WINDOW=""
  for ((i = 0; i < 100; i++)); do
    WINDOW="$(xdotool search --name '^Robo Duel$' 2>/dev/null | head -n 1)"
    [[ -n "$WINDOW" ]] && return
    sleep 0.1
  done
  failcase "no window titled \"Robo Duel\""
}

# Presses keys (xdotool key names) in the game's window.
press() {
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key "$@" 2>/dev/null
}

# Clicks the menu's Play button (screen pixel 280, 320) in window $1 (default $WINDOW),
# placed as the window scales the 640 x 350 screen into its largest centred 4:3 rectangle.
click_play() {
  local window="${1:-$WINDOW}" WIDTH HEIGHT vw vh x y
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  if ((WIDTH * 3 <= HEIGHT * 4)); then
    vw=$WIDTH; vh=$(((WIDTH * 6 + 4) / 8))
  else
    vh=$HEIGHT; vw=$(((HEIGHT * 8 + 3) / 6))
  fi
  x=$(((WIDTH - vw) / 2 + (561 * vw) / 1280))
  y=$(((HEIGHT - vh) / 2 + (641 * vh) / 700))
  xdotool mousemove --window "$window" "$x" "$y" click 1 2>/dev/null
}

# Waits up to SECONDS (default 5) for the end and expects the exit STATUS.
expect_end() {
  local status="$1" seconds="${2:-5}" i got
  for ((i = 0; i < seconds * 10; i++)); do
    running || break
    sleep 0.1
  done
  running && failcase "the program did not end within $seconds s"
  wait "$PID"
  got=$?
  PID=""
  [[ $got -eq $status ]] || failcase "exit status $got, expected $status"
}
