#!/usr/bin/env bash
# The real program under Xvfb: once it has drawn its first frames, the start-up window shows
# the blank 640 x 400 text screen pixel for pixel, exactly the frame that frame production
# makes of a fresh text screen, and that frame is black.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
TOOLS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}"

start_xvfb
summary=$("$TOOLS/make-text-frame" "$E2E_TMP/expected.png") || fail "could not make the expected frame"
[ "$summary" = "640x400 single colour 000000" ] || fail "the blank text frame is not black: $summary"

"$FLYBY" >"$E2E_TMP/out.log" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")

WIN=$(wait_for_window '^Untitled$' 15) || fail "no window named Untitled appeared"
# Without a window manager the window starts partly off the screen, where it cannot be read.
xdotool windowmove --sync "$WIN" 0 0 2>/dev/null || xdotool windowmove "$WIN" 0 0
# Frames come about every 32 ms and redraws every 16 ms; give the first ones time to arrive.
sleep 1.5
kill -0 "$PID" 2>/dev/null || fail "the program ended on its own: $(cat "$E2E_TMP/out.log")"

result=""
for _ in 1 2 3 4 5; do
    result=$("$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/shown.png" "$E2E_TMP/expected.png")
    status=$?
    [ "$status" = 0 ] && break
    [ "$status" = 2 ] && fail "could not grab the window"
    sleep 0.5
done
[ "$status" = 0 ] || fail "the window does not show the blank text frame: $result"
echo "PASS"
