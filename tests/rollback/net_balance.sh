#!/usr/bin/env bash
# Balanced rollback between two headless twins through the test relay holding every
# datagram 120 ms each way, N = 12: the guest starts a one-way time after the host, and the
# host, ahead, waits a fraction of a frame now and then until both run equally far ahead;
# each side's summary gives both sides' advantage, which balance to within a frame; the
# settled frames of both sides agree.
# Usage: net_balance.sh BIN_DIR   (every process is bounded by timeout; loopback only)
set -u
BIN="$(cd "${1:?usage: net_balance.sh BIN_DIR}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/../twins_common.sh"

if startHost ko_host.script "--rollback 12" && startRelay 0 120-120; then
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$RELAY_PORT" --rollback 12 \
    --net-log guest.net --log /dev/null 2>guest.err
  wait "$HOST_PID"
  stopRelay
  sameFrames || fail "the two sides' settled frames differ"
  for side in host guest; do
    line="$(grep -h 'net summary' $side.net)"
    echo "$side: ${line#net summary }"
    # "advantage A here, B there, W balancing waits"
    read -r here there waits < <(sed -n 's/.* advantage \(-\?[0-9.]*\) here, \(-\?[0-9.]*\) there, \([0-9]*\) balancing waits.*/\1 \2 \3/p' <<<"$line")
    [[ -n "${here:-}" ]] || { fail "$side: no advantage in the summary"; continue; }
    awk -v a="$here" -v b="$there" 'BEGIN { d = (a - b) / 2; exit !(d >= -1 && d <= 1) }' ||
      fail "$side: ahead by $here, the other side by $there: not balanced"
    [[ $side == host ]] && hostWaits=$waits || guestWaits=$waits
  done
  (( ${hostWaits:-0} > ${guestWaits:-0} )) || fail "the host, which starts ahead, made no more balancing waits than the guest"
fi

[[ $status -eq 0 ]] && echo "balanced rollback: all passed"
exit $status
