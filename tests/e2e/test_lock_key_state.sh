#!/usr/bin/env bash
# The lock and modifier key state read from a private Xvfb through the lock-key-state tool:
# toggles follow Caps Lock and Num Lock, held keys show while down, and the state from before
# the tool started is seen. The first argument (the program) is not used.
source "$(dirname "$0")/lib.sh"
trap 'exit 1' INT TERM HUP
BIN="${FLYBY_BIN_DIR:-$(dirname "${1:-.}")}"
TOOL="$BIN/lock-key-state"
[ -x "$TOOL" ] || fail "no lock-key-state in $BIN"

start_xvfb

# expect_state WHAT NAME=VALUE...: every field not named must be 0.
expect_state() {
    local what="$1" out name value want
    shift
    out=$(timeout 10 "$TOOL" 2>&1) || fail "$what: lock-key-state failed: $out"
    while read -r name value; do
        want=0
        for pair in "$@"; do [ "${pair%%=*}" = "$name" ] && want="${pair#*=}"; done
        [ "$value" = "$want" ] || fail "$what: $name is $value, expected $want"
    done <<<"$out"
    [ "$(wc -l <<<"$out")" = 10 ] || fail "$what: unexpected output: $out"
    echo "ok: $what"
}

expect_state "everything off at start"
xdotool key Caps_Lock
expect_state "Caps Lock on" caps_lock_on=1
xdotool key Num_Lock
expect_state "Num Lock on too" caps_lock_on=1 num_lock_on=1
xdotool key Caps_Lock
expect_state "Caps Lock off again" num_lock_on=1
xdotool key Num_Lock
expect_state "Num Lock off again"

# xdotool presses the left key as well for the right-hand modifiers, so only the left-hand
# ones are checked one by one.
for key in Shift_L:left_shift_held Control_L:left_ctrl_held Alt_L:left_alt_held \
    Scroll_Lock:scroll_lock_held; do
    xdotool keydown "${key%%:*}"
    expect_state "${key%%:*} held" "${key#*:}=1"
    xdotool keyup "${key%%:*}"
done
expect_state "all keys released"
echo "PASS"
