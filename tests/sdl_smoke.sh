#!/usr/bin/env bash
# Smoke run of the windowed game: start DIR/roboduel on a virtual X display, let the
# loading line run, press Escape at the menu, and expect exit status 0 with the
# program's directory and the whole loading line on standard output.
# Usage: sdl_smoke.sh DIR   (runs itself under xvfb-run when no X display is set)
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

# Without a display, run again inside a fresh virtual one; a hang there ends by timeout.
if [[ -z "${DISPLAY:-}" ]]; then
  command -v xvfb-run >/dev/null || fail "xvfb-run not found"
  timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$DIR"
  status=$?
  if [[ $status -eq 124 ]]; then
    fail "timed out under xvfb-run"
  fi
  exit $status
fi

command -v xdotool >/dev/null || fail "xdotool not found"
DIR="$(cd "$DIR" 2>/dev/null && pwd -P)" || fail "no directory $1"
PROGRAM="$DIR/roboduel"
[[ -x "$PROGRAM" ]] || fail "$PROGRAM is not an executable program"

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

show_output() {
  echo "--- standard output:"; cat "$WORK/stdout"; echo
  echo "--- standard error:"; cat "$WORK/stderr"
}

# Started from another directory: the program must find its own.
(cd "$WORK" && exec "$PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null) &
PID=$!

# The loading line: "Loading." and nine more dots, one every 10 ticks (about 5 s).
LOADED='Loading\.\{10\}$'
for ((i = 0; i < 150; i++)); do
  grep -q "$LOADED" "$WORK/stdout" 2>/dev/null && break
  if ! kill -0 "$PID" 2>/dev/null; then
    wait "$PID"
    status=$?
    show_output
    fail "the program ended with status $status before the loading line was complete"
  fi
  sleep 0.1
done
if ! grep -q "$LOADED" "$WORK/stdout"; then
  show_output
  fail "no complete loading line within 15 s"
fi

EXPECTED="$DIR/"$'\n'"Loading.........."
if [[ "$(cat "$WORK/stdout")" != "$EXPECTED" ]]; then
  show_output
  fail "standard output is not the program's directory and the loading line"
fi

# The window, by its exact title.
WINDOW=""
for ((i = 0; i < 50; i++)); do
  WINDOW="$(xdotool search --name '^Robo Duel$' 2>/dev/null | head -n 1)"
  [[ -n "$WINDOW" ]] && break
  sleep 0.1
done
[[ -n "$WINDOW" ]] || { show_output; fail "no window titled \"Robo Duel\""; }

# Give the menu a moment to come up, then Escape, pressed again in case the first
# arrived before the menu listened.
sleep 1
for ((attempt = 0; attempt < 3; attempt++)); do
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key Escape 2>/dev/null
  for ((i = 0; i < 30; i++)); do
    kill -0 "$PID" 2>/dev/null || break 2
    sleep 0.1
  done
done

if kill -0 "$PID" 2>/dev/null; then
  show_output
  fail "the program did not end after Escape"
fi
wait "$PID"
status=$?
PID=""
if [[ $status -ne 0 ]]; then
  show_output
  fail "exit status $status, expected 0"
fi
echo "PASS: sdl smoke: loading line shown, Escape at the menu ended the program with status 0"
