#!/usr/bin/env bash
# Two headless twins on loopback, on the screens of a session where no keys cross: the
# host reads help for seconds while the guest waits, in lockstep and rollback, and the
# match goes on to its banner; a guest whose game goes silent while its network layer
# still answers is dropped within the silence limit, at the match start or mid-match,
# and the host takes the next guest; a host that quits ends the guest as "the host left",
# and not before a guest that is behind has played the match to its end; a guest left
# waiting says so on its picture; an unusable address or port is said before the loading
# line.
# Usage: net_session.sh BIN_DIR   (every process is bounded by timeout; loopback only)
set -u
BIN="$(cd "${1:?usage: net_session.sh BIN_DIR}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/../twins_common.sh"

# Milliseconds since the epoch.
nowMillis() { echo $(( $(date +%s%N) / 1000000 )); }

# The host opens help at frame 40 and leaves it at 11 s of its virtual time, which its help
# screen reaches only after several seconds of real time; the guest leaves help at once.
{
  echo "@6s click 280 320"
  echo "frame 40 key h"
  echo "@11s key space"
  echo "@11.1s key space"
  for f in $(seq 60 9 1500); do echo "frame $f key e"; done
  echo "@200s key esc"
} > help_host.script
{
  echo "@6s key space"
  echo "@6.1s key space"
  for f in $(seq 75 23 1500); do echo "frame $f key 5"; done
} > help_guest.script

# 1. Help held on the host while the guest waits, in each mode ($1: label, $2: options).
helpMatch() {
  local label="$1" options="$2" opened closed guestStatus hostStatus
  startHost help_host.script "$options" || return
  timeout 120 "$BIN/roboduel-headless" help_guest.script --join "127.0.0.1:$PORT" $options \
    --net-log guest.net --log /dev/null 2>guest.err &
  local guestPid=$!
  waitFor host.net "net help open" 300 || { fail "$label: the host's help did not open"; return; }
  opened=$(nowMillis)
  waitFor host.net "net help closed" 600 || { fail "$label: the host's help did not close"; return; }
  closed=$(nowMillis)
  wait "$guestPid"
  guestStatus=$?
  wait "$HOST_PID"
  hostStatus=$?
  # Longer than the silence limit with a second to spare, or the case shows nothing.
  (( closed - opened >= 6000 )) || fail "$label: the host's help lasted only $(( closed - opened )) ms"
  grep -q "net help closed" guest.net || fail "$label: the guest did not show help"
  grep -q "^net waiting at frame" guest.net || fail "$label: the waiting guest did not say so on its picture"
  grep -q "connection lost" host.err guest.err && fail "$label: a side lost the other during help"
  grep -q "net end frame [0-9]* Rob1 Won" host.net || fail "$label: no banner on the host"
  sameFrames || fail "$label: the two sides' frames differ"
  [[ $hostStatus -eq 0 && $guestStatus -eq 14 ]] || fail "$label: host $hostStatus, guest $guestStatus (not 0 and 14)"
  grep -q ": the host left" guest.err || fail "$label: the guest does not say that the host left"
  echo "$label: help held $(( closed - opened )) ms on the host, the match went on: $(grep -h 'net end' host.net)"
}
helpMatch "help, lockstep" ""
helpMatch "help, rollback" "--rollback"

# 2. A guest that says nothing after its hello (its network layer still answering) holds
# the host only until the silence limit after the match start; then the host waits again
# and the next guest plays the match to its banner.
: > idle.script
{
  echo "@6s click 280 320"
  echo "@8.5s click 280 320"
  for f in $(seq 10 9 1500); do echo "frame $f key e"; done
  echo "@200s key esc"
} > squat_host.script
if startHost squat_host.script; then
  timeout 60 "$BIN/roboduel-headless-silent" idle.script --join "127.0.0.1:$PORT" --log /dev/null 2>squat.err &
  squatPid=$!
  if waitFor host.net "net match 1 " 100; then
    start=$(nowMillis)
    if waitFor host.net "net message connection lost" 100; then
      took=$(( $(nowMillis) - start ))
      echo "silent guest: dropped $took ms after the match start"
      (( took <= 6500 )) || fail "silent guest: dropped only after $took ms"
    else
      fail "silent guest: not dropped within 10 s of the match start"
    fi
  else
    fail "silent guest: the host did not start a match"
  fi
  killProgram "$squatPid"
  for ((i = 0; i < 50; ++i)); do
    (( $(grep -c "net message Waiting for a guest" host.net) >= 2 )) && break
    sleep 0.1
  done
  if (( $(grep -c "net message Waiting for a guest" host.net) < 2 )); then
    fail "silent guest: the host does not wait for a guest again"
  else
    timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$PORT" --net-log guest.net --log /dev/null \
      2>guest.err
    guestStatus=$?
    wait "$HOST_PID"
    hostStatus=$?
    [[ $hostStatus -eq 0 && $guestStatus -eq 14 ]] || fail "next guest: host $hostStatus, guest $guestStatus"
    grep -q "net end frame [0-9]* Rob1 Won" host.net || fail "next guest: no banner on the host"
    echo "next guest: $(grep -h 'net end' guest.net)"
  fi
fi

# 3. A guest whose game goes silent mid-match (from frame 200; its network layer still
# answering) is dropped by the waiting host within the silence limit.
echo "@6s click 280 320" > long_host.script
echo "frame 100000 key esc" >> long_host.script
if startHost long_host.script; then
  SILENT_FROM_FRAME=200 timeout 60 "$BIN/roboduel-headless-silent" idle.script --join "127.0.0.1:$PORT" \
    --net-log guest.net --log /dev/null 2>guest.err &
  silentPid=$!
  if waitFor host.net "net frame 195 " 200; then
    start=$(nowMillis)
    if waitFor host.net "net message connection lost" 100; then
      took=$(( $(nowMillis) - start ))
      echo "silent mid-match: dropped $took ms after frame 195"
      (( took <= 6500 )) || fail "silent mid-match: dropped only after $took ms"
    else
      fail "silent mid-match: not dropped within 10 s"
    fi
  else
    fail "silent mid-match: the match did not reach frame 195"
  fi
  killProgram "$silentPid"
  killProgram "$HOST_PID"
fi

# 4. A guest whose closing animation runs later than the host's (a test build): the host,
# which quits from its menu at once, waits until the guest has played the match to its
# end, so the guest shows the end and logs it before it hears that the host left.
for options in "" "--rollback"; do
  label="slow end${options:+, $options}"
  startHost ko_host.script "$options" || continue
  timeout 120 "$BIN/roboduel-headless-slow-end" ko_guest.script --join "127.0.0.1:$PORT" $options \
    --net-log guest.net --log /dev/null 2>guest.err
  guestStatus=$?
  wait "$HOST_PID"
  hostStatus=$?
  [[ $hostStatus -eq 0 && $guestStatus -eq 14 ]] || fail "$label: host $hostStatus, guest $guestStatus (not 0 and 14)"
  hostEnd="$(grep -h '^net end ' host.net)"
  guestEnd="$(grep -h '^net end ' guest.net)"
  [[ -n "$hostEnd" && "$hostEnd" == "$guestEnd" ]] || fail "$label: host '$hostEnd', guest '$guestEnd'"
  echo "$label: $guestEnd on the guest too, then: $(grep -h 'the host left\|connection lost' guest.err)"
done

# 5. What keeps a session from starting is said before the loading line, with status 13:
# an IPv6 address to join, and a port another host has open.
: > idle.script
timeout 30 "$BIN/roboduel-headless" idle.script --join "[::1]:5000" --log /dev/null 2>setup.err
got=$?
[[ $got -eq 13 ]] || fail "IPv6 address: status $got, not 13"
grep -q "IPv4 only" setup.err || fail "IPv6 address: $(cat setup.err)"
grep -q "Loading" setup.err && fail "IPv6 address: refused only after the loading line"
if startHost idle.script; then
  timeout 30 "$BIN/roboduel-headless" idle.script --host "$PORT" --bind 127.0.0.1 --log /dev/null 2>setup.err
  got=$?
  [[ $got -eq 13 ]] || fail "port in use: status $got, not 13"
  grep -q "cannot listen on port $PORT" setup.err || fail "port in use: $(cat setup.err)"
  grep -q "Loading" setup.err && fail "port in use: refused only after the loading line"
  echo "setup: $(grep -h 'cannot listen' setup.err), before the loading line"
  killProgram "$HOST_PID"
fi

[[ $status -eq 0 ]] && echo "network session: all passed"
exit $status
