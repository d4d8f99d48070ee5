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
source "$(dirname "${BASH_SOURCE[0]}")/../twins_common.sh"

# A rollback match to the banner through a relay: label, loss, delay range, N, input delay.
rollbackMatch() {
  local label="$1" loss="$2" range="$3" n="$4" delay="$5"
  startHost ko_host.script "--rollback $n" && startRelay "$loss" "$range" || return
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$RELAY_PORT" --rollback "$n" \
    --net-log guest.net --log /dev/null 2>guest.err
  local guestStatus=$?
  wait "$HOST_PID"
  local hostStatus=$?
  stopRelay
  [[ $hostStatus -eq 0 ]] || fail "$label: host ended with $hostStatus"
  [[ $guestStatus -eq 14 ]] || fail "$label: guest ended with $guestStatus, not 14 (the host left)"
  grep -q "net end frame [0-9]* Rob1 Won" host.net || fail "$label: no banner on the host"
  sameFrames || fail "$label: the two sides' settled frames differ"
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
startHost ko_host.script "--rollback --record host.rep" && outOfStepMatch roboduel-headless-parted-rollback --rollback

# 4. A host whose keys of the match's last frames are lost while it plays (a test build
# that does not send them then): once its match has ended it sends them again until the
# guest confirms them, so the guest, which could only predict them, settles the same end.
if HOST_PROGRAM=roboduel-headless-lost-tail startHost ko_host.script "--rollback"; then
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$PORT" --rollback \
    --net-log guest.net --log /dev/null 2>guest.err
  guestStatus=$?
  wait "$HOST_PID"
  hostStatus=$?
  [[ $hostStatus -eq 0 && $guestStatus -eq 14 ]] || fail "lost last keys: host $hostStatus, guest $guestStatus"
  grep -q "net end frame 356 Rob1 Won" host.net || fail "lost last keys: the match did not end at frame 356 as the test build expects"
  sameFrames || fail "lost last keys: the two sides' settled frames differ"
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
