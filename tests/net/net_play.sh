#!/usr/bin/env bash
# Two headless twins playing across the loopback network: a host and a guest play a
# scripted match to its banner, directly and through the lossy relay, and both sides'
# state hashes agree at every frame and with a replay on one machine; a killed guest is
# noticed by the host within 6 s, which then waits again; a killed host ends the guest
# with its status; another shape file is refused on both sides; Ctrl+Break leaves at
# once; a state that parts is stopped on both sides; a network log that cannot be written
# is reported.
# Usage: net_play.sh BIN_DIR   (every process is bounded by timeout; loopback only)
set -u
BIN="$(cd "${1:?usage: net_play.sh BIN_DIR}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/../twins_common.sh"

# Every host records its matches.
hostRecord="--record host.rep"

# A match to the banner with guest on $1 (a port); logs host.net and guest.net.
koMatch() {
  local label="$1" port="$2"
  rm -f guest.rep
  timeout 120 "$BIN/roboduel-headless" ko_guest.script --join "127.0.0.1:$port" --net-log guest.net --log /dev/null \
    --record guest.rep 2>guest.err
  local guestStatus=$?
  wait "$HOST_PID"
  local hostStatus=$?
  [[ $hostStatus -eq 0 ]] || fail "$label: host ended with $hostStatus"
  # The host quit from its menu: the guest says that the host left, with its own status.
  [[ $guestStatus -eq 14 ]] || fail "$label: guest ended with $guestStatus, not 14"
  grep -q ": the host left" guest.err || fail "$label: the guest does not say that the host left"
  grep -q "net end frame [0-9]* Rob1 Won" host.net || fail "$label: no banner on the host"
  sameFrames || fail "$label: the two sides' frames differ"
  "$BIN/net_log_replay" host.net >replay.out || fail "$label: the replay on one machine differs: $(cat replay.out)"
  # Each side's recording plays again on one machine to its stored hashes.
  for side in host guest; do
    timeout 60 "$BIN/roboduel-headless" --replay $side.rep --verify >verify.out 2>&1 ||
      fail "$label: the $side's recording does not replay: $(cat verify.out)"
  done
  echo "$label: $(grep -h 'net summary' host.net)"
}

# 1. Directly on loopback.
startHost ko_host.script "$hostRecord" && koMatch direct "$PORT"

# 2. Through the relay: 10 % of the datagrams dropped, each held 20 to 80 ms.
if startHost ko_host.script "$hostRecord" && startRelay 10 20-80; then
  koMatch relay "$RELAY_PORT"
  stopRelay
  grep "^relay" relay.out | sed -n '2,3p'
  grep -q "net summary .* [1-9][0-9]* stalls" host.net || fail "relay: no stalls reported"
fi

# 3. The guest killed mid-match: the host says so within 6 s and waits for a guest again.
# (Through a relay that holds each datagram 20 to 40 ms, so that the twins, which are
# faster than real time, take long enough over the match to be cut off in it.)
echo "@6s click 280 320" > long_host.script
echo "frame 100000 key esc" >> long_host.script
: > long_guest.script
if startHost long_host.script "$hostRecord" && startRelay 0 20-40; then
  timeout 120 "$BIN/roboduel-headless" long_guest.script --join "127.0.0.1:$RELAY_PORT" --net-log guest.net --log /dev/null 2>guest.err &
  GUEST_PID=$!
  waitFor host.net "net frame 200 " 100 || fail "kill guest: the match did not run"
  killProgram "$GUEST_PID"
  start=$(date +%s%N)
  if waitFor host.net "net message connection lost" 80; then
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "kill guest: host saw the loss after $took ms"
    (( took <= 6000 )) || fail "kill guest: loss seen after $took ms"
  else
    fail "kill guest: the host did not notice"
  fi
  [[ $(grep -c "net message Waiting for a guest" host.net) -eq 2 ]] || fail "kill guest: the host does not wait again"
  # The round trip measured while the guest was there (each way 20 to 40 ms), not 0 once it is gone.
  roundTrip="$(sed -n 's/^net summary .*round trip \([0-9]*\) ms.*/\1/p' host.net)"
  (( ${roundTrip:-0} >= 30 )) || fail "kill guest: the summary's round trip is '$roundTrip' ms"
  echo "kill guest: round trip $roundTrip ms in the summary"
  killProgram "$HOST_PID"
  stopRelay
fi

# 4. The host killed mid-match: the guest ends with status 10 and says why.
if startHost long_host.script "$hostRecord" && startRelay 0 20-40; then
  timeout 120 "$BIN/roboduel-headless" long_guest.script --join "127.0.0.1:$RELAY_PORT" --net-log guest.net --log /dev/null 2>guest.err &
  GUEST_PID=$!
  waitFor guest.net "net frame 200 " 100 || fail "kill host: the match did not run"
  killProgram "$HOST_PID"
  wait "$GUEST_PID"
  guestStatus=$?
  [[ $guestStatus -eq 10 ]] || fail "kill host: guest ended with $guestStatus, not 10"
  grep -q "connection lost" guest.err || fail "kill host: the guest did not say why"
  echo "kill host: guest ended with $guestStatus: $(grep -h 'connection lost' guest.err)"
  stopRelay
fi

# 5. Another shape file on the guest's side: both name the difference, the guest ends with 11.
mkdir -p other
cp "$BIN/Rob.crd" other/Rob.crd
echo "" >> other/Rob.crd
if startHost long_host.script "$hostRecord"; then
  timeout 60 "$BIN/roboduel-headless" long_guest.script --program "$WORK/other/roboduel-headless" \
    --join "127.0.0.1:$PORT" --net-log guest.net --log /dev/null 2>guest.err
  guestStatus=$?
  [[ $guestStatus -eq 11 ]] || fail "mismatch: guest ended with $guestStatus, not 11"
  grep -q "shape file Rob.crd differs" guest.err || fail "mismatch: the guest does not name the difference"
  waitFor host.net "net message .*shape file Rob.crd differs" 50 || fail "mismatch: the host does not name the difference"
  echo "mismatch: $(grep -ho 'roboduel-headless: .*differs' guest.err)"
  killProgram "$HOST_PID"
fi

# 5b. The same with both shape files spelt rob.crd: each side hashes the file it reads.
mkdir -p lower_host lower_guest
cp "$BIN/Rob.crd" lower_host/rob.crd
cp other/Rob.crd lower_guest/rob.crd
if startHost long_host.script "--program $WORK/lower_host/roboduel-headless"; then
  timeout 60 "$BIN/roboduel-headless" long_guest.script --program "$WORK/lower_guest/roboduel-headless" \
    --join "127.0.0.1:$PORT" --net-log guest.net --log /dev/null 2>guest.err
  guestStatus=$?
  [[ $guestStatus -eq 11 ]] || fail "mismatch, rob.crd: guest ended with $guestStatus, not 11"
  grep -q "shape file Rob.crd differs" guest.err || fail "mismatch, rob.crd: the guest does not name the difference"
  killProgram "$HOST_PID"
fi

# 6. Ctrl+Break on the guest mid-match: it ends with 255 and the host hears of it at once.
if startHost long_host.script "$hostRecord"; then
  echo "@8s ctrlbreak" > break_guest.script
  timeout 60 "$BIN/roboduel-headless" break_guest.script --join "127.0.0.1:$PORT" --net-log guest.net --log /dev/null 2>guest.err
  guestStatus=$?
  [[ $guestStatus -eq 255 ]] || fail "ctrl+break: guest ended with $guestStatus, not 255"
  start=$(date +%s%N)
  waitFor host.net "net message connection lost" 30 || fail "ctrl+break: the host was not told at once"
  echo "ctrl+break: guest ended with $guestStatus, the host knew after $(( ($(date +%s%N) - start) / 1000000 )) ms"
  killProgram "$HOST_PID"
fi

# 7. A guest whose match parts from the host's (a test build that takes a health point
# from robot 1 at frame 77): the next hash check stops the match on both sides, which keep
# their recordings up to there, and the host is back in its menu.
startHost ko_host.script "$hostRecord" && outOfStepMatch roboduel-headless-parted

# 8. A host whose keys of the match's last frames are lost while it plays (a test build
# that does not send them then): once its match has ended it sends them again until the
# guest confirms them, so the guest too plays to the banner before the host quits.
if HOST_PROGRAM=roboduel-headless-lost-tail startHost ko_host.script "$hostRecord"; then
  koMatch "lost last keys" "$PORT"
  grep -q "net end frame 358 Rob1 Won" host.net || fail "lost last keys: the match did not end at frame 358 as the test build expects"
fi

# 9. A network log that cannot be written (a full device) is reported when the run ends.
if startHost long_host.script "$hostRecord"; then
  echo "@8s ctrlbreak" > break_guest.script
  timeout 60 "$BIN/roboduel-headless" break_guest.script --join "127.0.0.1:$PORT" --net-log /dev/full --log /dev/null 2>guest.err
  guestStatus=$?
  [[ $guestStatus -eq 255 ]] || fail "full network log: guest ended with $guestStatus, not 255"
  grep -q "cannot write the network log /dev/full" guest.err || fail "full network log: not reported"
  killProgram "$HOST_PID"
fi

[[ $status -eq 0 ]] && echo "network play: all passed"
exit $status
