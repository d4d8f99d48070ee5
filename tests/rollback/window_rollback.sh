#!/usr/bin/env bash
# Two game windows on one virtual X display play a short match across loopback, once in
# lockstep and once with rollback: the host clicks Play, each side types its keys, Escape
# on the host ends the match and then quits. Each side records the match; both recordings
# replay on the twin to their stored hashes and hold the same frames.
# Usage: window_rollback.sh DIR   (DIR holds roboduel, roboduel-headless and Rob.crd; the
# script runs itself under xvfb-run when no X display is set)
set -u
DIR="${1:?usage: window_rollback.sh DIR}"
if [[ -z "${DISPLAY:-}" ]]; then
  command -v xvfb-run >/dev/null || { echo "FAIL: xvfb-run not found"; exit 1; }
  timeout 200 xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" "$DIR"
  exit $?
fi
DIR="$(cd "$DIR" && pwd -P)"
WORK="$(mktemp -d)"
HOST_PID=""
GUEST_PID=""
cleanup() {
  for p in $HOST_PID $GUEST_PID; do
    kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
status=0
fail() { echo "FAIL: window $MODE: $*"; status=1; }

# The window of a process, by its id.
windowOf() {
  local i w
  for ((i = 0; i < 100; i++)); do
    w="$(xdotool search --all --pid "$1" --name '^Robo Duel$' 2>/dev/null | head -n 1)"
    [[ -n "$w" ]] && { echo "$w"; return; }
    sleep 0.1
  done
}

# Keys into a window, one at a time with a pause between.
typeInto() {
  local window="$1" key
  shift
  for key in "$@"; do
    xdotool windowfocus --sync "$window" key "$key" 2>/dev/null
    sleep 0.15
  done
}

# Clicks the menu's Play button of a window (screen pixel 280, 320 of 640 x 350, the
# picture scaled into the largest centred 4:3 rectangle).
clickPlay() {
  local WIDTH HEIGHT vw vh x y
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  if ((WIDTH * 3 <= HEIGHT * 4)); then vw=$WIDTH; vh=$(((WIDTH * 6 + 4) / 8)); else vh=$HEIGHT; vw=$(((HEIGHT * 8 + 3) / 6)); fi
  x=$(((WIDTH - vw) / 2 + (561 * vw) / 1280))
  y=$(((HEIGHT - vh) / 2 + (641 * vh) / 700))
  xdotool windowfocus --sync "$1" mousemove --window "$1" "$x" "$y" click 1 2>/dev/null
}

waitFor() {
  local i
  for ((i = 0; i < $3; ++i)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

playMatch() {
  MODE="$1"
  local extra="$2"
  rm -f host.rep guest.rep host.err guest.err
  "$DIR/roboduel" --window 640x480 --host 0 --bind 127.0.0.1 $extra --record host.rep 2>host.err &
  HOST_PID=$!
  waitFor host.err "Waiting for a guest on port" 100 || { fail "the host did not start"; return; }
  local port
  port="$(sed -n 's/.*Waiting for a guest on port \([0-9]*\).*/\1/p' host.err | head -n 1)"
  "$DIR/roboduel" --window 640x480 --join "127.0.0.1:$port" $extra --record guest.rep 2>guest.err &
  GUEST_PID=$!
  waitFor host.err "a guest has joined" 100 || { fail "the guest did not join"; return; }
  local hostWindow guestWindow
  hostWindow="$(windowOf "$HOST_PID")"
  guestWindow="$(windowOf "$GUEST_PID")"
  [[ -n "$hostWindow" && -n "$guestWindow" ]] || { fail "two windows not found"; return; }
  xdotool windowmove --sync "$hostWindow" 0 0 2>/dev/null
  xdotool windowmove --sync "$guestWindow" 800 0 2>/dev/null
  sleep 3 # the loading line of both
  clickPlay "$hostWindow"
  sleep 1
  typeInto "$hostWindow" e e x
  typeInto "$guestWindow" 5 1 7
  typeInto "$hostWindow" e r
  sleep 0.5
  command -v import >/dev/null && import -window root "screen-$MODE.png" 2>/dev/null
  typeInto "$hostWindow" Escape
  sleep 3 # the closing animation, then the host's menu
  typeInto "$hostWindow" Escape
  local i
  for ((i = 0; i < 100; i++)); do
    kill -0 "$HOST_PID" 2>/dev/null || kill -0 "$GUEST_PID" 2>/dev/null || break
    sleep 0.1
  done
  wait "$HOST_PID"; local hostStatus=$?
  wait "$GUEST_PID"; local guestStatus=$?
  HOST_PID=""; GUEST_PID=""
  [[ $hostStatus -eq 0 ]] || fail "host ended with $hostStatus: $(tail -n 3 host.err)"
  [[ $guestStatus -eq 10 ]] || fail "guest ended with $guestStatus, not 10: $(tail -n 3 guest.err)"
  for side in host guest; do
    "$DIR/roboduel-headless" --replay $side.rep --verify >verify.out 2>&1 ||
      fail "the $side's recording does not replay: $(cat verify.out)"
  done
  diff <(grep '^f ' host.rep) <(grep '^f ' guest.rep) >/dev/null || fail "the two recordings differ"
  grep -q '^f .*6[59]\|^f 65' host.rep || fail "the host's keys are not in the match"
  grep -q '^f .* 3[57]\|^f .*31' host.rep || fail "the guest's keys are not in the match"
  echo "window $MODE: $(grep -c '^f ' host.rep) frames alike on both sides; $(grep -h 'roboduel: match' host.err)"
  [[ -n "${ROBODUEL_KEEP_SCREENS:-}" ]] && cp "screen-$MODE.png" "$ROBODUEL_KEEP_SCREENS/"
}

playMatch lockstep ""
playMatch rollback "--rollback"
[[ $status -eq 0 ]] && echo "window play in both modes: all passed"
exit $status
