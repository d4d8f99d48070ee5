#!/usr/bin/env bash
# The lockstep input delay picked at each match start from the round trip: two headless
# twins through the test relay holding every datagram 60 ms each way (a round trip of about
# 120 ms) play with a delay of 5 on both sides, where 3 would make most frames wait; a delay
# given on either side is the one both play with; on loopback the delay stays 3.
# Usage: net_delay.sh BIN_DIR   (every process is bounded by timeout; loopback only)
set -u
BIN="$(cd "${1:?usage: net_delay.sh BIN_DIR}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/../twins_common.sh"

# A match to the banner: label, host options, guest options, relay delay in ms (0: none),
# the delay both sides must play with.
delayMatch() {
  local label="$1" hostOptions="$2" guestOptions="$3" oneWay="$4" want="$5" port
  startHost ko_host.script "$hostOptions" || return
  port="$PORT"
  if (( oneWay > 0 )); then
    startRelay 0 "$oneWay-$oneWay" || return
    port="$RELAY_PORT"
  fi
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$port" $guestOptions \
    --net-log guest.net --log /dev/null 2>guest.err
  local guestStatus=$?
  wait "$HOST_PID"
  (( oneWay > 0 )) && stopRelay
  [[ $guestStatus -eq 14 ]] || fail "$label: guest ended with $guestStatus, not 14 (the host left)"
  local side
  for side in host guest; do
    grep -q "^net match 1 seed [0-9]* speed [0-9]* delay $want\$" $side.net ||
      fail "$label: the $side did not play with delay $want: $(grep -h '^net match' $side.net)"
  done
  sameFrames || fail "$label: the two sides' frames differ"
  grep -q "net end frame [0-9]* Rob1 Won" host.net || fail "$label: no banner on the host"
  echo "$label: $(grep -h 'net summary' host.net | sed 's/^net summary //')"
}

delayMatch "loopback, picked" "" "" 0 3
# (A round trip measured up to 129 ms gives 5, from 130 ms 6: a loaded machine may add a few.)
delayMatch "60 ms each way, picked" "" "" 60 "[56]"
delayMatch "60 ms each way, the host gives 4" "--delay 4" "" 60 4
delayMatch "60 ms each way, the guest gives 7" "" "--delay 7" 60 7

[[ $status -eq 0 ]] && echo "picked delay: all passed"
exit $status
