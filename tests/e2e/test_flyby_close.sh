#!/usr/bin/env bash
# The window manager's close request (x-close-window) ends the program with status 0 wherever it
# is: waiting at the mass prompt, during the flight, during the flight held by Pause, and
# waiting at "Press any key to continue". The program stops within a runtime loop iteration and
# one statement (the longest is the flight's 0.05 s delay), about a tenth of a second; the time
# from the request to the end of the process is printed and held to 3 s. That is generous for a
# machine loaded far beyond its two cores (up to 1.3 s seen there) and still catches a program
# that waits for a key or for the end of the flight (over 6 s away when the request comes).
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner
BOUND=3

make_mass30_references

start_xvfb

# close_and_time WHAT: sends the close request and waits for the process to end. The time is
# taken from the moment x-close-window returns: it waits until the server has delivered the
# request, so what follows is the program's own doing (on a loaded machine starting the tool
# alone can take a good part of a second; that time is shown too).
close_and_time() {
    local start="$EPOCHREALTIME" sent end status
    "$TOOLS/x-close-window" "$FLYBY_WIN" || fail "$1: could not send the close request"
    sent="$EPOCHREALTIME"
    for _ in $(seq 1 2000); do
        kill -0 "$FLYBY_PID" 2>/dev/null || break
        sleep 0.005
    done
    end="$EPOCHREALTIME"
    kill -0 "$FLYBY_PID" 2>/dev/null &&
        fail "$1: the program still runs 10 s after the close request"
    wait "$FLYBY_PID"
    status=$?
    local took tool
    took=$(awk -v a="$sent" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    tool=$(awk -v a="$start" -v b="$sent" 'BEGIN { printf "%.3f", b - a }')
    [ "$status" = 0 ] || fail "$1: exit status $status: $(cat "$E2E_TMP/flyby.log")"
    awk -v t="$took" -v b="$BOUND" 'BEGIN { exit !(t < b) }' ||
        fail "$1: the program ended $took s after the close request (bound $BOUND s)"
    echo "ok: $1: status 0, $took s after the close request (sending it took $tool s)"
}

# in_flight: starts the flight of mass 30 and waits until the body is seen moving.
in_flight() {
    press 3 0 Return
    sleep 1
    local deadline=$((SECONDS + 10))
    "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/before.png" >/dev/null || fail "could not grab"
    while :; do
        sleep 0.3
        "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/now.png" "$E2E_TMP/before.png" >/dev/null
        [ $? = 1 ] && return 0
        [ "$SECONDS" -ge "$deadline" ] && fail "nothing moves after the mass 30 was entered"
    done
}

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
close_and_time "at the mass prompt"

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
in_flight
close_and_time "during the flight"

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
in_flight
press Pause
sleep 0.3
"$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/held.png" >/dev/null || fail "could not grab"
sleep 0.3
"$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/now.png" "$E2E_TMP/held.png" >/dev/null ||
    fail "the flight still moves after Pause"
close_and_time "during the flight, held by Pause"

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
press 3 0 Return
wait_for_screen asked30 "the j/n prompt after the flight" 60
press n Return
wait_for_screen anykey30 "\"Press any key to continue\""
close_and_time "at \"Press any key to continue\""
echo "PASS"
