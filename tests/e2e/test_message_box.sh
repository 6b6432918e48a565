#!/usr/bin/env bash
# The message box dialog under its own Xvfb, answered with keys, mouse clicks and the window
# manager's close request, through the message-box-demo tool. The first argument (the program)
# is not used; the tools are taken from FLYBY_BIN_DIR.
source "$(dirname "$0")/lib.sh"
trap 'exit 1' INT TERM HUP
BIN="${FLYBY_BIN_DIR:-$(dirname "${1:-.}")}"
DEMO="$BIN/message-box-demo"
CLOSE="$BIN/x-close-window"
[ -x "$DEMO" ] || fail "no message-box-demo in $BIN"

start_xvfb

BOX_COUNT=0
# show_box TITLE TEXT [yesno] [OWNER]: starts the demo, waits for its box to be viewable and
# gives it the focus; sets BOX_PID, BOX_WIN and BOX_OUT.
show_box() {
    BOX_COUNT=$((BOX_COUNT + 1))
    BOX_OUT="$E2E_TMP/box$BOX_COUNT"
    "$DEMO" "$@" >"$BOX_OUT.out" 2>"$BOX_OUT.err" &
    BOX_PID=$!
    E2E_PIDS+=("$BOX_PID")
    BOX_WIN=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$BOX_WIN" ] || fail "box '$1' did not appear: $(cat "$BOX_OUT.err")"
    timeout 5 xdotool windowfocus --sync "$BOX_WIN" >/dev/null 2>&1 ||
        fail "box '$1' could not be given the focus"
}

# expect_answer NUMBER WHAT: the demo ends with status 0 within 5 s and printed NUMBER.
expect_answer() {
    wait_for_exit "$BOX_PID" 5
    local status=$?
    [ "$status" = 124 ] && fail "$2: the box did not close"
    [ "$status" = 0 ] || fail "$2: demo exit status $status: $(cat "$BOX_OUT.err")"
    local got
    got=$(cat "$BOX_OUT.out")
    [ "$got" = "$1" ] || fail "$2: answered '$got', expected $1"
    echo "ok: $2 -> $got"
}

# expect_still_open WHAT: the box is still up half a second later.
expect_still_open() {
    sleep 0.5
    kill -0 "$BOX_PID" 2>/dev/null || fail "$1: the box closed (answer '$(cat "$BOX_OUT.out")')"
    echo "ok: $1 -> no answer"
}

# click X Y: a left click at window position (X, Y) of the current box.
click() {
    xdotool mousemove --window "$BOX_WIN" "$1" "$2" click 1 >/dev/null 2>&1 ||
        fail "could not click at $1,$2"
}

# The buttons sit centred in a row along the bottom (Yes left of No), at least 88 x 28 pixels,
# 12 apart and 16 above the bottom edge; these points lie inside them.
button_points() {
    eval "$(xdotool getwindowgeometry --shell "$BOX_WIN")"
    ROW_Y=$((HEIGHT - 30))
    LEFT_X=$((WIDTH / 2 - 30))
    RIGHT_X=$((WIDTH / 2 + 30))
    MID_X=$((WIDTH / 2))
}

TEXT=$'Line: 13 (in main module)\nIllegal function call\nContinue?'

show_box "Box 1" "$TEXT" yesno
xdotool key n
expect_answer 7 "Yes/No box, key n"

show_box "Box 2" "$TEXT" yesno
xdotool key y
expect_answer 6 "Yes/No box, key y"

show_box "Box 3" "$TEXT" yesno
xdotool key Return
expect_answer 6 "Yes/No box, Enter"

show_box "Box 4" "$TEXT" yesno
xdotool key Escape
expect_answer 7 "Yes/No box, Escape"

# Enter held down since before the box opened repeats into it but must not answer it.
xdotool keydown Return
show_box "Box 4a" "$TEXT" yesno
sleep 1
xdotool keyup Return
expect_still_open "Yes/No box, Enter held from before"
xdotool key n
expect_answer 7 "Yes/No box, key n after the held Enter"

show_box "Box 5" "$TEXT" yesno
button_points
click 25 25
expect_still_open "Yes/No box, click on the text"
click "$LEFT_X" "$ROW_Y"
expect_answer 6 "Yes/No box, click on Yes"

show_box "Box 6" "$TEXT" yesno
button_points
click "$RIGHT_X" "$ROW_Y"
expect_answer 7 "Yes/No box, click on No"

show_box "Box 7" "Out of memory"
xdotool key n
expect_still_open "OK box, key n"
xdotool key Return
expect_answer 1 "OK box, Enter"

show_box "Box 8" "Out of memory"
xdotool key Escape
expect_answer 1 "OK box, Escape"

show_box "Box 9" "Out of memory"
button_points
click "$MID_X" "$ROW_Y"
expect_answer 1 "OK box, click on OK"

if [ -x "$CLOSE" ]; then
    show_box "Box 10" "$TEXT" yesno
    "$CLOSE" "$BOX_WIN" || fail "could not send the close request"
    expect_answer 7 "Yes/No box, close request"
else
    echo "skipped: close request (no x-close-window in $BIN)"
fi

# An owned box is transient for its owner and gives the focus back to it when it closes.
xlogo -geometry 200x200+10+10 >/dev/null 2>&1 &
E2E_PIDS+=("$!")
OWNER=$(timeout 10 xdotool search --sync --onlyvisible --class '^xlogo$' 2>/dev/null | head -n 1)
[ -n "$OWNER" ] || fail "the owner window (xlogo) did not appear"
show_box "Box 11" "$TEXT" yesno "$OWNER"
xprop -id "$BOX_WIN" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$OWNER")" ||
    fail "owned box is not transient for its owner: $(xprop -id "$BOX_WIN" WM_TRANSIENT_FOR)"
xdotool key n
expect_answer 7 "owned Yes/No box, key n"
FOCUS=$(xdotool getwindowfocus 2>/dev/null)
[ "$FOCUS" = "$OWNER" ] || fail "focus after the owned box is $FOCUS, expected the owner $OWNER"
echo "ok: focus went back to the owner"

echo "PASS"
