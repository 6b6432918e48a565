#!/usr/bin/env bash
# Real keystrokes reach the program: a digit typed at the mass prompt appears on the screen,
# and Alt+F4 and Ctrl+Break each end the program with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
TOOLS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}"

start_xvfb

# start_program -> sets PID and WIN, the window moved to the origin and focused
start_program() {
    "$FLYBY" >"$E2E_TMP/out.log" 2>&1 &
    PID=$!
    E2E_PIDS+=("$PID")
    WIN=$(wait_for_window '^Untitled$' 15) || fail "no window named Untitled appeared"
    xdotool windowmove --sync "$WIN" 0 0 2>/dev/null || xdotool windowmove "$WIN" 0 0
    sleep 1.5
    xdotool windowfocus --sync "$WIN" 2>/dev/null
}

# expect_exit WHAT: the program must end with status 0 within 3 s
expect_exit() {
    wait_for_exit "$PID" 3
    local status=$?
    [ "$status" = 0 ] || fail "$1 gave exit status $status"
}

start_program
"$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/before.png" >/dev/null || fail "could not grab the window"
xdotool key --window "$WIN" 5 2>/dev/null
sleep 0.5
result=$("$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/after.png" "$E2E_TMP/before.png")
[ $? = 1 ] || fail "typing 5 changed nothing on the screen: $result"
xdotool key --window "$WIN" alt+F4 2>/dev/null
expect_exit "Alt+F4"

start_program
xdotool key --window "$WIN" ctrl+Pause 2>/dev/null
expect_exit "Ctrl+Break"
echo "PASS"
