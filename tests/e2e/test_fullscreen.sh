#!/usr/bin/env bash
# Full screen without a window manager: Alt+Enter puts the window at the origin over the whole
# screen (not shifted by its old position), and the fifth press brings it back to the frame
# size (the program's 640 x 480 screen) where it was. The program keeps running throughout.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"

start_xvfb
"$FLYBY" >"$E2E_TMP/out.log" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")

WIN=$(wait_for_window '^Untitled$' 15) || fail "no window named Untitled appeared"

geometry() {
    xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}'
}

# wait_for_geometry EXPECTED TENTHS: true once the window has that geometry, looking every
# tenth of a second, at most TENTHS times.
wait_for_geometry() {
    for _ in $(seq 1 "$2"); do
        [ "$(geometry)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The window is found by name before it is shown, and the program places it at the origin
# while showing it, which can undo an earlier move: move it once it is on the screen, and go
# on only when it stands where it was put.
for _ in $(seq 1 100); do
    xwininfo -id "$WIN" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.05
done
xdotool windowmove --sync "$WIN" 20 30 2>/dev/null || xdotool windowmove "$WIN" 20 30
# The program switches to its 640 x 480 graphics screen at once; the window follows.
wait_for_geometry "20,30 640x480" 50 ||
    fail "the window did not settle at 20,30 640x480: $(geometry)"
sleep 0.5

# press_until EXPECTED: one Alt+Enter, then wait up to 3 s for the window to take the geometry.
press_until() {
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    xdotool key --clearmodifiers alt+Return 2>/dev/null
    wait_for_geometry "$1" 30
}

press_until "0,0 1024x768" || fail "first Alt+Enter: window is $(geometry), expected 0,0 1024x768"
for press in 2 3 4; do
    press_until "0,0 1024x768" || fail "press $press left full screen: $(geometry)"
done
press_until "20,30 640x480" || fail "fifth Alt+Enter: window is $(geometry), expected 20,30 640x480"
kill -0 "$PID" 2>/dev/null || fail "the program ended: $(cat "$E2E_TMP/out.log")"
echo "PASS"
