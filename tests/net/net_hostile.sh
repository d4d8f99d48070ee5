#!/usr/bin/env bash
# Two headless twins on loopback, one of them a test build that breaks the protocol, in
# lockstep and in rollback: a side that sends the punch of the other side's robot is
# refused before any such key is played (a host drops that guest and waits for another,
# a guest ends with status 15); a side that sends no state hashes is found out of step
# at the first hash check it skipped.
# Usage: net_hostile.sh BIN_DIR   (every process is bounded by timeout; loopback only)
set -u
BIN="$(cd "${1:?usage: net_hostile.sh BIN_DIR}" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/../twins_common.sh"

echo "@6s click 280 320" > long_host.script
echo "frame 100000 key esc" >> long_host.script
: > long_guest.script
refusal="the other player sent a key robot [12] does not have: refused"

for mode in "" "--rollback"; do
  label="${mode:---lockstep}"

  # A steering guest: the host refuses it, plays none of its robot-1 punches (0x65, the
  # second key of a frame) and waits for a guest again.
  if startHost long_host.script "$mode"; then
    timeout 60 "$BIN/roboduel-headless-steering" long_guest.script --join "127.0.0.1:$PORT" $mode \
      --net-log guest.net --log /dev/null 2>guest.err
    guestStatus=$?
    waitFor host.net "net message $refusal" 50 || fail "$label steering guest: the host does not refuse it"
    waitFor host.net "net message Waiting for a guest.*" 50 &&
      [[ $(grep -c "net message Waiting for a guest" host.net) -eq 2 ]] ||
      fail "$label steering guest: the host does not wait for a guest again"
    grep -q "^net frame [0-9]* keys [-0-9a-f]* 65 " host.net && fail "$label steering guest: the host played its key"
    [[ $guestStatus -eq 10 ]] || fail "$label steering guest: it ended with $guestStatus, not 10"
    echo "$label steering guest: $(grep -h "net message .*refused" host.net | sed 's/^net message //')"
    killProgram "$HOST_PID"
  fi

  # A steering host: the guest refuses it with status 15, having played none of its
  # robot-2 punches (0x37, the first key of a frame).
  if HOST_PROGRAM=roboduel-headless-steering startHost long_host.script "$mode"; then
    timeout 60 "$BIN/roboduel-headless" long_guest.script --join "127.0.0.1:$PORT" $mode \
      --net-log guest.net --log /dev/null 2>guest.err
    guestStatus=$?
    [[ $guestStatus -eq 15 ]] || fail "$label steering host: the guest ended with $guestStatus, not 15"
    grep -q "$refusal" guest.err || fail "$label steering host: the guest does not say why"
    grep -q "^net frame [0-9]* keys 37 " guest.net && fail "$label steering host: the guest played its key"
    echo "$label steering host: guest status $guestStatus, $(grep -ho "the other player.*" guest.err)"
    killProgram "$HOST_PID"
  fi

  # A guest that sends no state hashes: the host stops the match at the first frame it
  # could not compare (once three hash intervals and the hash check's 10 s wait have
  # passed), and the guest is told.
  if startHost long_host.script "$mode"; then
    timeout 60 "$BIN/roboduel-headless-silent-hashes" long_guest.script --join "127.0.0.1:$PORT" $mode \
      --net-log guest.net --log /dev/null 2>guest.err &
    GUEST_PID=$!
    for side in host guest; do
      waitFor $side.net "out of step with the other player at frame 35" 200 ||
        fail "$label silent hashes: the $side does not say so"
    done
    echo "$label silent hashes: $(grep -h 'net message out of step' host.net | sed 's/^net message //')"
    killProgram "$GUEST_PID"
    killProgram "$HOST_PID"
  fi
done

[[ $status -eq 0 ]] && echo "hostile peers: all passed"
exit $status
