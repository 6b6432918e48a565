#!/usr/bin/env bash
# A hand-off file named on the command line that does not exist: before its first statement the
# program asks "Unhandled Error #53" with the three lines "Line: 1 (in main module)", "File not
# found" and "Continue?" and the buttons Yes and No. The box draws its text and keeps it in no
# property, so it is read by its pixels: it must equal, pixel for pixel, the box that
# message-box-demo draws from the expected text (and differ from one drawn for line 2, which
# shows that the comparison tells the texts apart). Yes goes on into the program, which then
# shows exactly the headless runner's frames and runs to its end with status 0; No ends the
# program with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner
DEMO="$TOOLS/message-box-demo"
[ -x "$DEMO" ] || fail "no message-box-demo in $TOOLS"

# The program looks for the file in its own folder.
HAND_OFF='(unique-tag:=/@*$+-)chain998.tmp'
[ -e "$(dirname "$FLYBY")/chain998.tmp" ] && fail "chain998.tmp exists beside the program"
BOX_TEXT=$'Line: 1 (in main module)\nFile not found\nContinue?'
OTHER_TEXT=$'Line: 2 (in main module)\nFile not found\nContinue?'

make_mass30_references

start_xvfb

# grab_until_stable WINDOW OUT.png: grabs until two grabs 0.3 s apart are equal (10 s at most).
grab_until_stable() {
    local deadline=$((SECONDS + 10)) last="$E2E_TMP/last.png"
    rm -f "$last"
    while [ "$SECONDS" -lt "$deadline" ]; do
        rm -f "$2"
        if [ -s "$last" ]; then
            "$TOOLS/x-grab-window" "$1" "$2" "$last" >/dev/null 2>&1 && return 0
        else
            "$TOOLS/x-grab-window" "$1" "$2" >/dev/null 2>&1
        fi
        [ -s "$2" ] && cp "$2" "$last"
        sleep 0.3
    done
    return 1
}

# demo_box_picture TEXT OUT.png: the picture of a Yes/No box with this text, drawn by
# message-box-demo beside the program's box; the demo box is closed again.
demo_box_picture() {
    "$DEMO" "Expected" "$1" yesno >"$E2E_TMP/demo.out" 2>&1 &
    local pid=$! win
    E2E_PIDS+=("$pid")
    win=$(wait_for_window '^Expected$' 10) || fail "message-box-demo showed no box"
    xdotool windowmove --sync "$win" 700 420 2>/dev/null
    grab_until_stable "$win" "$2" || fail "could not read the demo box"
    "$TOOLS/x-close-window" "$win" || fail "could not close the demo box"
    wait_for_exit "$pid" 5 || fail "the demo box did not close: $(cat "$E2E_TMP/demo.out")"
}

# --- the report and Yes -------------------------------------------------------------------
start_flyby_with "$FLYBY" "$HAND_OFF"
BOX=$(wait_for_window '^Unhandled Error #53$' 15) || fail "no box 'Unhandled Error #53' appeared"
# Out of the program window's way (no window manager places it).
xdotool windowmove --sync "$BOX" 700 600 2>/dev/null

demo_box_picture "$BOX_TEXT" "$E2E_TMP/expected_box.png"
deadline=$((SECONDS + 10))
until result=$("$TOOLS/x-grab-window" "$BOX" "$E2E_TMP/box.png" "$E2E_TMP/expected_box.png"); do
    [ "$SECONDS" -ge "$deadline" ] && fail "the box does not show the expected text: $result"
    sleep 0.3
done
echo "ok: the box shows \"Line: 1 (in main module)\", \"File not found\", \"Continue?\" ($result)"
demo_box_picture "$OTHER_TEXT" "$E2E_TMP/other_box.png"
result=$("$TOOLS/x-grab-window" "$BOX" "$E2E_TMP/box.png" "$E2E_TMP/other_box.png")
[ $? = 1 ] || fail "the box cannot be told from one that says \"Line: 2\": $result"

xdotool windowfocus --sync "$BOX" 2>/dev/null
# The box goes at the key press; xdotool's complaint about the window it then misses is noise.
xdotool key --window "$BOX" y 2>/dev/null
wait_for_screen prompt "after Yes: the title and mass prompt"
press 3 0 Return
wait_for_screen asked30 "after Yes: the j/n prompt after the flight of mass 30" 60
press n Return
wait_for_screen anykey30 "after Yes: \"Press any key to continue\""
press x
expect_flyby_exit "after Yes, the key after \"Press any key to continue\""
echo "ok: Yes goes on into the program, which ends with status 0"

# --- No -----------------------------------------------------------------------------------
start_flyby_with "$FLYBY" "$HAND_OFF"
BOX=$(wait_for_window '^Unhandled Error #53$' 15) || fail "no box 'Unhandled Error #53' appeared"
xdotool windowmove --sync "$BOX" 700 600 2>/dev/null
xdotool windowfocus --sync "$BOX" 2>/dev/null
xdotool key --window "$BOX" n 2>/dev/null
expect_flyby_exit "answering No"
echo "ok: No ends the program with status 0"
echo "PASS"
