# Set-up and helpers the two-twin network scripts share (sourced, not run). The sourcing
# script sets BIN (the folder of the built programs). Sourcing this makes a fresh work
# folder and goes there (it goes, with every program still running, when the script ends),
# sets status 0 and fail MESSAGE, and writes the knock-out scripts ko_host.script and
# ko_guest.script.

WORK="$(mktemp -d)"
trap 'for j in $(jobs -p); do pkill -KILL -P "$j"; kill -KILL "$j"; done 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
status=0
fail() { echo "FAIL: $*"; status=1; }

# The host punches until robot 2 is down, then quits from the menu; the guest guards now and then.
{
  echo "@6s click 280 320"
  for f in $(seq 10 9 1500); do echo "frame $f key e"; done
  echo "@200s key esc"
} > ko_host.script
for f in $(seq 15 23 1500); do echo "frame $f key 5"; done > ko_guest.script

source "$(dirname "${BASH_SOURCE[0]}")/wait_common.sh"

# Ends a program started under timeout (pid $1): the program itself, then timeout.
killProgram() {
  pkill -KILL -P "$1" 2>/dev/null
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# Starts a host on loopback with script $1 and further options $2 (split at spaces), its net
# log in host.net and its errors in host.err (program: $HOST_PROGRAM, else the player);
# clears the last run's files; sets HOST_PID and PORT.
startHost() {
  rm -f host.net host.err host.rep guest.net guest.err
  timeout 120 "$BIN/${HOST_PROGRAM:-roboduel-headless}" "$1" --host 0 --bind 127.0.0.1 ${2:-} --net-log host.net \
    --log /dev/null 2>host.err &
  HOST_PID=$!
  waitFor host.net "net hosting port" 50 || { fail "host did not start"; return 1; }
  PORT="$(sed -n 's/^net hosting port //p' host.net)"
}

# Starts a relay to the host's port with loss $1 and delay $2; sets RELAY_PID and RELAY_PORT.
startRelay() {
  rm -f relay.out
  timeout 150 "$BIN/net_relay" --to "$PORT" --loss "$1" --delay "$2" --seconds 120 > relay.out &
  RELAY_PID=$!
  waitFor relay.out "relay listening" 50 || { fail "relay did not start"; return 1; }
  RELAY_PORT="$(sed -n 's/^relay listening on 127.0.0.1://p' relay.out)"
}

# Ends the relay by a SIGTERM to the relay itself, not to the timeout around it: timeout
# follows a signal it passes on with SIGCONT, which can cancel the stop that a sanitizer
# build's leak check at exit waits for, and that check then waits for ever.
stopRelay() {
  pkill -TERM -P "$RELAY_PID"
  wait "$RELAY_PID" 2>/dev/null
}

# Whether host.net and guest.net hold the same frames, match starts and ends, and players.
sameFrames() {
  diff <(grep "^net \(frame\|start\|end\|match\|player\)" host.net) \
       <(grep "^net \(frame\|start\|end\|match\|player\)" guest.net) >/dev/null
}

# Once a host with ko_host.script and --record host.rep has started: a guest of the test
# build $1 (further options $2) plays long_guest.script, its match parting from the host's
# at frame 77. The next hash check stops the match on both sides, which keep their
# recordings up to there, and the host is back in its menu.
outOfStepMatch() {
  local side guestStatus hostStatus
  rm -f guest.rep
  timeout 60 "$BIN/$1" long_guest.script --join "127.0.0.1:$PORT" ${2:-} --net-log guest.net --log /dev/null \
    --record guest.rep 2>guest.err
  guestStatus=$?
  wait "$HOST_PID"
  hostStatus=$?
  for side in host guest; do
    grep -q "out of step with the other player at frame 105" $side.net || fail "out of step: the $side does not say so"
    grep -q "^h 70 " $side.rep || fail "out of step: the $side's recording lacks the frames before"
  done
  [[ $hostStatus -eq 0 && $guestStatus -eq 14 ]] || fail "out of step: host $hostStatus, guest $guestStatus"
  echo "out of step: $(grep -h 'net message out of step' host.net | sed 's/^net message //') on both sides"
}
