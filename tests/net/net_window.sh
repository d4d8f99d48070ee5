#!/usr/bin/env bash
# Two game windows on one virtual X display play across the loopback network: the host
# stays in its menu beyond the silence limit and clicks Play, both players press keys in
# their own window, the host's "h" shows the same help on both, the guest's Escape ends the
# match on both (the same number of frames on each side), the host quits from its menu
# and the guest then says on its text screen that the host left, until a key (status 14);
# a second host on a port in use says so at once, until a key (status 13). Screenshots of both windows
# during the match go to OUT_DIR when given.
# Usage: net_window.sh BIN_DIR [OUT_DIR]   (runs itself under xvfb-run when no display is set)
# NET_MODE_OPTIONS, when set, is given to both programs (--rollback plays the same test
# with rollback).
set -u
BIN="$(cd "${1:?usage: net_window.sh BIN_DIR [OUT_DIR]}" && pwd)"
OUT="${2:-}"
MODE_OPTIONS="${NET_MODE_OPTIONS:-}"

fail() {
  echo "FAIL: network window test: $*"
  for side in host guest; do
    [[ -f "$WORK/$side.err" ]] && { echo "--- $side:"; cat "$WORK/$side.err"; echo; }
  done
  exit 1
}

if [[ -z "${DISPLAY:-}" ]]; then
  command -v xvfb-run >/dev/null || { echo "FAIL: xvfb-run not found"; exit 1; }
  timeout 240 xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
  exit $?
fi

WORK="$(mktemp -d)"
HOST_PID=""
GUEST_PID=""
cleanup() {
  for pid in $HOST_PID $GUEST_PID; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

# The window helpers: click_play is the one used here.
source "$(dirname "${BASH_SOURCE[0]}")/../window_common.sh"

source "$(dirname "${BASH_SOURCE[0]}")/../wait_common.sh"

# The game window that is not $1 (the one that opened last).
newWindow() {
  local i w
  for ((i = 0; i < 100; ++i)); do
    w="$(xdotool search --name '^Robo Duel$' 2>/dev/null | grep -vx "${1:-none}" | head -n 1)"
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

press() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --window "$1" "$2" 2>/dev/null
}

cd "$WORK"
"$BIN/roboduel" --window 640x480 --host 0 --bind 127.0.0.1 $MODE_OPTIONS >host.out 2>host.err </dev/null &
HOST_PID=$!
waitFor host.err "Waiting for a guest on port" 150 || fail "the host does not wait for a guest"
PORT="$(sed -n 's/.*Waiting for a guest on port \([0-9]*\).*/\1/p' host.err | head -n 1)"
HOST_WINDOW="$(newWindow)" || fail "no host window"
"$BIN/roboduel" --window 640x480 --join "127.0.0.1:$PORT" $MODE_OPTIONS >guest.out 2>guest.err </dev/null &
GUEST_PID=$!
waitFor host.err "a guest has joined" 150 || fail "the guest did not join"
waitFor guest.err "Waiting for the host" 50 || fail "the guest does not wait for the host"
GUEST_WINDOW="$(newWindow "$HOST_WINDOW")" || fail "no guest window"
# Side by side, so that neither covers the other.
xdotool windowmove --sync "$HOST_WINDOW" 0 0 2>/dev/null
xdotool windowmove --sync "$GUEST_WINDOW" 700 0 2>/dev/null

# Longer in the menu than the 5 s of silence that count as a loss: the link stays up.
sleep 6
click_play "$HOST_WINDOW"
sleep 1
# Each player on their own keyboard, either key block for their own robot.
for key in e 7 d; do press "$HOST_WINDOW" "$key"; sleep 0.3; done
for key in KP_7 r 5; do press "$GUEST_WINDOW" "$key"; sleep 0.3; done
press "$HOST_WINDOW" plus
sleep 0.5
SHOTS="${OUT:-$WORK}"
mkdir -p "$SHOTS"
import -window "$HOST_WINDOW" "$SHOTS/net_host.png" 2>/dev/null
import -window "$GUEST_WINDOW" "$SHOTS/net_guest.png" 2>/dev/null
# The host's "h" shows the help on both screens, the same picture; each player leaves it
# with two keys of their own.
press "$HOST_WINDOW" h
sleep 1
import -window "$HOST_WINDOW" "$SHOTS/net_host_help.png" 2>/dev/null
import -window "$GUEST_WINDOW" "$SHOTS/net_guest_help.png" 2>/dev/null
differing="$(compare -metric AE "$SHOTS/net_host_help.png" "$SHOTS/net_guest_help.png" /dev/null 2>&1)"
[[ "$differing" == "0" ]] || fail "the help screens differ in $differing pixels"
differing="$(compare -metric AE "$SHOTS/net_host.png" "$SHOTS/net_host_help.png" /dev/null 2>&1)"
[[ "$differing" != "0" ]] || fail "the host shows no help"
for window in "$HOST_WINDOW" "$GUEST_WINDOW"; do press "$window" space; sleep 0.3; press "$window" space; done
sleep 0.5
press "$GUEST_WINDOW" Escape
waitFor host.err "match 1: " 100 || fail "the match did not end on the host"
waitFor guest.err "match 1: " 100 || fail "the match did not end on the guest"
hostFrames="$(sed -n 's/.*match 1: \([0-9]*\) frames.*/\1/p' host.err)"
guestFrames="$(sed -n 's/.*match 1: \([0-9]*\) frames.*/\1/p' guest.err)"
[[ "$hostFrames" == "$guestFrames" && "$hostFrames" -gt 20 ]] ||
  fail "the sides played $hostFrames and $guestFrames frames"
# After the closing animation: the host in its menu, the guest waiting again.
sleep 2
waitFor guest.err "Waiting for the host" 50 || fail "the guest does not wait again"
grep -q "out of step" host.err guest.err && fail "the sides parted"
press "$HOST_WINDOW" Escape
wait "$HOST_PID"
hostStatus=$?
HOST_PID=""
[[ $hostStatus -eq 0 ]] || fail "the host ended with $hostStatus"
# The guest says on its text screen that the host left, and stays until a key.
waitFor guest.err "the host left" 100 || fail "the guest does not say that the host left"
sleep 1.5
kill -0 "$GUEST_PID" 2>/dev/null || fail "the guest's window did not wait for a key"
import -window "$GUEST_WINDOW" "$SHOTS/net_guest_left.png" 2>/dev/null
press "$GUEST_WINDOW" x
for ((i = 0; i < 100; ++i)); do kill -0 "$GUEST_PID" 2>/dev/null || break; sleep 0.1; done
wait "$GUEST_PID"
guestStatus=$?
GUEST_PID=""
[[ $guestStatus -eq 14 ]] || fail "the guest ended with $guestStatus, not 14 (the host left)"

summary="$(grep -h 'match 1:' host.err | sed 's/^roboduel: //')"

# A port already open: the second host says so on its text screen at once, before the
# loading line, until a key, and ends with 13.
"$BIN/roboduel" --window 640x480 --host 0 --bind 127.0.0.1 >host.out 2>host.err </dev/null &
HOST_PID=$!
waitFor host.err "Waiting for a guest on port" 150 || fail "the host does not wait for a guest"
PORT="$(sed -n 's/.*Waiting for a guest on port \([0-9]*\).*/\1/p' host.err | head -n 1)"
HOST_WINDOW="$(newWindow)" || fail "no host window"
"$BIN/roboduel" --window 640x480 --host "$PORT" --bind 127.0.0.1 >second.out 2>second.err </dev/null &
GUEST_PID=$!
waitFor second.err "cannot listen on port $PORT" 50 || fail "the second host does not say that the port is in use"
SECOND_WINDOW="$(newWindow "$HOST_WINDOW")" || fail "no window for the second host"
sleep 1.5
kill -0 "$GUEST_PID" 2>/dev/null || fail "the second host's window did not wait for a key"
grep -q "Loading" second.out && fail "the second host showed the loading line first"
import -window "$SECOND_WINDOW" "$SHOTS/net_port_in_use.png" 2>/dev/null
press "$SECOND_WINDOW" x
for ((i = 0; i < 100; ++i)); do kill -0 "$GUEST_PID" 2>/dev/null || break; sleep 0.1; done
wait "$GUEST_PID"
secondStatus=$?
GUEST_PID=""
[[ $secondStatus -eq 13 ]] || fail "the second host ended with $secondStatus, not 13"
echo "network window test${MODE_OPTIONS:+ ($MODE_OPTIONS)}: $hostFrames frames on both sides; $summary"
