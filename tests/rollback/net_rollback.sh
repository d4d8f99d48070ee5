#!/usr/bin/env bash
# Rollback play between two headless twins on loopback, through the test relay: a match
# plays to its banner at 60 ms +- 20 each way with 5 % loss, and at 250 ms each way with
# N = 8; both sides' settled frames agree with each other and with a replay on one
# machine; own keys act exactly the input delay after they are read; neither side runs
# more than N frames ahead; the summary reports rollbacks (and, far apart, waits). The
# handshake names a difference of mode, N or delay; a side whose match parts is stopped
# by the hash check on both sides; bad options are refused.
# Usage: net_rollback.sh BIN_DIR   (every process is bounded by timeout; loopback only)
set -u
BIN="$(cd "${1:?usage: net_rollback.sh BIN_DIR}" && pwd)"
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
status=0
fail() { echo "FAIL: $*"; status=1; }

# Waits (at most $3 tenths of a second) for a line matching $2 in file $1.
waitFor() {
  local i
  for ((i = 0; i < $3; ++i)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The host punches until robot 2 is down, then quits from the menu; the guest guards now and then.
{
  echo "@6s click 280 320"
  for f in $(seq 10 9 1500); do echo "frame $f key e"; done
  echo "@200s key esc"
} > ko_host.script
for f in $(seq 15 23 1500); do echo "frame $f key 5"; done > ko_guest.script

# Ends a program started here (and the timeout around it) by its process id.
killProgram() {
  pkill -KILL -P "$1" 2>/dev/null
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# Starts a host with script $1 and options $2 (program: $HOST_PROGRAM, else the player);
# sets HOST_PID and PORT.
startHost() {
  rm -f host.net
  timeout 120 "$BIN/${HOST_PROGRAM:-roboduel-headless}" "$1" --host 0 --bind 127.0.0.1 $2 --net-log host.net --log /dev/null 2>host.err &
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

# A rollback match to the banner through a relay: label, loss, delay range, N, input delay.
rollbackMatch() {
  local label="$1" loss="$2" range="$3" n="$4" delay="$5"
  startHost ko_host.script "--rollback $n" && startRelay "$loss" "$range" || return
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$RELAY_PORT" --rollback "$n" \
    --net-log guest.net --log /dev/null 2>guest.err
  local guestStatus=$?
  wait "$HOST_PID"
  local hostStatus=$?
  kill -TERM "$RELAY_PID"; wait "$RELAY_PID"
  [[ $hostStatus -eq 0 ]] || fail "$label: host ended with $hostStatus"
  [[ $guestStatus -eq 10 ]] || fail "$label: guest ended with $guestStatus, not 10 (the host quit)"
  grep -q "net end frame [0-9]* Rob1 Won" host.net || fail "$label: no banner on the host"
  if ! diff <(grep "^net \(frame\|start\|end\|match\|player\)" host.net) \
            <(grep "^net \(frame\|start\|end\|match\|player\)" guest.net) >/dev/null; then
    fail "$label: the two sides' settled frames differ"
  fi
  "$BIN/net_log_replay" host.net >replay.out || fail "$label: the replay on one machine differs: $(cat replay.out)"
  local side keys late
  for side in host guest; do
    keys=$(grep -c "^net key " $side.net)
    # "net key KK read at frame P for frame F"
    late=$(awk -v d="$delay" '/^net key / { if ($10 != $7 + d) n++ } END { print n + 0 }' $side.net)
    (( keys > 10 )) || fail "$label: the $side read only $keys keys"
    (( late == 0 )) || fail "$label: $late of the $side's keys did not act $delay frames after they were read"
    grep -q "net summary .*most ahead [0-$n] of $n," $side.net || fail "$label: the $side ran more than $n frames ahead"
    echo "$label, $side: $(grep -h 'net summary' $side.net | sed 's/^net summary //')"
  done
  grep -q "net summary .*rollbacks [1-9]" host.net guest.net || fail "$label: no rollbacks reported"
}

# 1. An internet path: 60 ms +- 20 each way, 5 % of the datagrams lost.
rollbackMatch "60 ms" 5 40-80 8 1

# 2. Far apart: 250 ms each way with N = 8: both wait rather than run ahead, and agree.
rollbackMatch "250 ms" 0 250-250 8 1
grep -q "net summary .* [1-9][0-9]* stalls" host.net || fail "250 ms: the host never waited"

# 3. A guest whose match parts from the host's at frame 77 (a test build): the hash check
# of settled frames stops the match on both sides, which keep their recordings up to there.
echo "frame 100000 key esc" > long_guest.script
if startHost ko_host.script "--rollback --record host.rep"; then
  rm -f guest.rep
  timeout 60 "$BIN/roboduel-headless-parted-rollback" long_guest.script --join "127.0.0.1:$PORT" --rollback \
    --net-log guest.net --log /dev/null --record guest.rep 2>guest.err
  guestStatus=$?
  wait "$HOST_PID"
  hostStatus=$?
  for side in host guest; do
    grep -q "out of step with the other player at frame 105" $side.net || fail "out of step: the $side does not say so"
    grep -q "^h 70 " $side.rep || fail "out of step: the $side's recording lacks the frames before"
  done
  [[ $hostStatus -eq 0 && $guestStatus -eq 10 ]] || fail "out of step: host $hostStatus, guest $guestStatus"
  echo "out of step: $(grep -h 'net message out of step' host.net | sed 's/^net message //') on both sides"
fi

# 4. A host whose keys of the match's last frames are lost while it plays (a test build
# that does not send them then): once its match has ended it sends them again until the
# guest confirms them, so the guest, which could only predict them, settles the same end.
if HOST_PROGRAM=roboduel-headless-lost-tail startHost ko_host.script "--rollback"; then
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$PORT" --rollback \
    --net-log guest.net --log /dev/null 2>guest.err
  guestStatus=$?
  wait "$HOST_PID"
  hostStatus=$?
  [[ $hostStatus -eq 0 && $guestStatus -eq 10 ]] || fail "lost last keys: host $hostStatus, guest $guestStatus"
  grep -q "net end frame 356 Rob1 Won" host.net || fail "lost last keys: the match did not end at frame 356 as the test build expects"
  if ! diff <(grep "^net \(frame\|start\|end\|match\|player\)" host.net) \
            <(grep "^net \(frame\|start\|end\|match\|player\)" guest.net) >/dev/null; then
    fail "lost last keys: the two sides' settled frames differ"
  fi
  echo "lost last keys: $(grep -h 'net end' guest.net) on the guest too"
fi

# 5. The handshake names what differs (N, the delay, the mode), each side from its own view.
: > idle.script
handshakeCase() {
  local label="$1" hostArgs="$2" guestArgs="$3" hostSays="$4" guestSays="$5"
  startHost idle.script "$hostArgs" || return
  timeout 60 "$BIN/roboduel-headless" idle.script --join "127.0.0.1:$PORT" $guestArgs --log /dev/null 2>guest.err
  local guestStatus=$?
  [[ $guestStatus -eq 11 ]] || fail "$label: guest ended with $guestStatus, not 11"
  grep -q "$guestSays" guest.err || fail "$label: the guest does not say '$guestSays': $(cat guest.err)"
  waitFor host.net "net message .*$hostSays" 50 || fail "$label: the host does not say '$hostSays'"
  killProgram "$HOST_PID"
}
handshakeCase "frames" "--rollback" "--rollback 6" "rollback frames 8 here, 6 there" "rollback frames 6 here, 8 there"
handshakeCase "delay" "--rollback 4" "--rollback 4 --delay 2" "input delay 1 here, 2 there" "input delay 2 here, 1 there"
handshakeCase "mode" "" "--rollback" "lockstep here, rollback there" "rollback here, lockstep there"

# 6. Options out of range or without a link are refused.
for args in "--rollback" "--host 0 --rollback 0" "--host 0 --rollback 31" "--join 127.0.0.1 --rollback=x"; do
  timeout 10 "$BIN/roboduel-headless" idle.script $args --log /dev/null >/dev/null 2>err.out
  got=$?
  [[ $got -eq 2 ]] || fail "options '$args': status $got, not 2"
  grep -q -- "--rollback needs" err.out || fail "options '$args': $(cat err.out)"
done

[[ $status -eq 0 ]] && echo "rollback play: all passed"
exit $status
