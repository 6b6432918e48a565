#!/usr/bin/env bash
# The real program under Xvfb: the window "Untitled" appears, follows the program's switch to
# its 640 x 480 graphics screen with its whole picture on the screen (no window manager places it
# here, so the program must), and the process stays alive at the mass prompt; the close button
# ends it with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
TOOLS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}"

start_xvfb
"$FLYBY" >"$E2E_TMP/out.log" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")

WIN=$(wait_for_window '^Untitled$' 15) || fail "no window named Untitled appeared"
for _ in $(seq 1 40); do
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] && break
    sleep 0.1
done
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 640x480"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || fail "window sits at ($X, $Y): its top row or left column is off the screen"
sleep 1
kill -0 "$PID" 2>/dev/null || fail "the program ended on its own: $(cat "$E2E_TMP/out.log")"

"$TOOLS/x-close-window" "$WIN" || fail "could not send the close request"
wait_for_exit "$PID" 5
status=$?
[ "$status" = 0 ] || fail "exit status after the close request was $status"
echo "PASS"
