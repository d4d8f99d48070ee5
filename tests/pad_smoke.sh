#!/usr/bin/env bash
# Smoke run of pad input in the real window: start DIR/pad-start-helper (the game with a
# virtual pad) on a virtual X display, press the pad's Start at the menu and expect a
# match (a moving picture unlike the menu), press Start again and expect the menu back,
# then Escape and exit status 0.
# Usage: pad_smoke.sh DIR   (runs itself under xvfb-run when no X display is set)
set -u

if [[ $# -ne 1 ]]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
DIR="$1"

fail() {
  echo "FAIL: pad smoke: $*"
  exit 1
}

# Without a display, run again inside a fresh virtual one.
source "$(dirname "${BASH_SOURCE[0]}")/window_common.sh"
run_under_xvfb_if_needed 120 1280x1024x24 "$0" "$DIR"

for tool in xdotool import compare; do
  command -v "$tool" >/dev/null || fail "$tool not found"
done
DIR="$(cd "$DIR" 2>/dev/null && pwd -P)" || fail "no directory $1"
PROGRAM="$DIR/pad-start-helper"
[[ -x "$PROGRAM" ]] || fail "$PROGRAM is not an executable program"

WORK="$(mktemp -d)"
PID=""
cleanup() {
  exec 3>&- 2>/dev/null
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

# The helper reads its pad presses from a pipe held open here.
mkfifo "$WORK/pad"
exec 3<>"$WORK/pad"
(cd "$WORK" && exec "$PROGRAM" <&3 >"$WORK/stdout" 2>"$WORK/stderr") &
PID=$!

WINDOW=""
for ((i = 0; i < 200; i++)); do
  kill -0 "$PID" 2>/dev/null || { show_output; fail "the program ended early"; }
  if grep -q 'Loading\.\{10\}$' "$WORK/stdout" 2>/dev/null; then
    WINDOW="$(xdotool search --name '^Robo Duel$' 2>/dev/null | head -n 1)"
    [[ -n "$WINDOW" ]] && break
  fi
  sleep 0.1
done
[[ -n "$WINDOW" ]] || { show_output; fail "no loaded window titled \"Robo Duel\" within 20 s"; }

shot() {
  import -window "$WINDOW" "$WORK/$1.png" 2>/dev/null || fail "cannot capture the window"
}
# True when two captures are the same picture.
same() {
  compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>/dev/null
}

# The menu: drawn once, then still.
sleep 1
shot menu
for ((i = 0; i < 20; i++)); do
  sleep 0.25
  shot menu2
  same menu menu2 && break
  cp "$WORK/menu2.png" "$WORK/menu.png"
done
same menu menu2 || { show_output; fail "the menu never stood still"; }

# Start: a match, whose star field moves from one capture to the next.
echo start >&3
matched=0
for ((i = 0; i < 40; i++)); do
  sleep 0.25
  shot a
  sleep 0.1
  shot b
  if ! same a menu && ! same a b; then
    matched=1
    break
  fi
done
[[ $matched -eq 1 ]] || { show_output; fail "Start at the menu did not begin a match"; }

# Start again ends the match: after its closing animation the menu is back as it was.
echo start >&3
back=0
for ((i = 0; i < 60; i++)); do
  sleep 0.25
  shot c
  if same c menu; then
    back=1
    break
  fi
done
[[ $back -eq 1 ]] || { show_output; fail "Start in the match did not return to the menu"; }

for ((attempt = 0; attempt < 3; attempt++)); do
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key Escape 2>/dev/null
  for ((i = 0; i < 30; i++)); do
    kill -0 "$PID" 2>/dev/null || break 2
    sleep 0.1
  done
done
kill -0 "$PID" 2>/dev/null && { show_output; fail "the program did not end after Escape"; }
wait "$PID"
status=$?
PID=""
[[ $status -eq 0 ]] || { show_output; fail "exit status $status, expected 0"; }
echo "PASS: pad smoke: the pad's Start began a match from the menu and ended it; Escape quit with status 0"
