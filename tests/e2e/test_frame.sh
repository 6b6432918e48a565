#!/usr/bin/env bash
# The real program under Xvfb shows the blank 640 x 400 start-up text screen pixel for pixel,
# exactly the frame that frame production makes of a fresh text screen. The program is held
# before its first statement by naming a hand-off file that does not exist: the error report
# ("Unhandled Error #53") waits for an answer while the start-up screen stays on show.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
TOOLS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}"

start_xvfb
summary=$("$TOOLS/make-text-frame" "$E2E_TMP/expected.png") || fail "could not make the expected frame"
[ "$summary" = "640x400 single colour 000000" ] || fail "the blank text frame is not black: $summary"

cd "$E2E_TMP" || fail "no temporary folder"
"$FLYBY" '(unique-tag:=/@*$+-)chain999.tmp' >"$E2E_TMP/out.log" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")

WIN=$(wait_for_window '^Untitled$' 15) || fail "no window named Untitled appeared"
BOX=$(wait_for_window '^Unhandled Error #53$' 15) || fail "no error report for the missing file"
# Without a window manager the window starts partly off the screen, where it cannot be read;
# the report goes out of its way.
xdotool windowmove --sync "$WIN" 0 0 2>/dev/null || xdotool windowmove "$WIN" 0 0
xdotool windowmove "$BOX" 700 600 2>/dev/null
# Frames come about every 32 ms and redraws every 16 ms; give the first ones time to arrive.
sleep 1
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

# No ends the program with status 0.
xdotool windowfocus --sync "$BOX" 2>/dev/null
xdotool key --window "$BOX" n 2>/dev/null
wait_for_exit "$PID" 5
status=$?
[ "$status" = 0 ] || fail "answering No gave exit status $status"
echo "PASS"
