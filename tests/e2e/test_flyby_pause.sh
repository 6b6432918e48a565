#!/usr/bin/env bash
# Pause holds the program until the next key. During the flight of mass 30 the Pause key
# freezes the picture; it stays the same for longer than the rest of the flight would take, so
# a program that only stopped showing frames while it went on would have reached the j/n prompt
# by then. The next key (x) lets the body move on, and it is used up by ending the pause: it is
# not typed into the answer, so the j/n prompt after the flight shows exactly the headless
# runner's frame with an empty answer. The run then ends with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner

make_mass30_references

start_xvfb

# grab NAME [AGAINST]: the window into $E2E_TMP/NAME.png, compared with $E2E_TMP/AGAINST.png
# when given (status 0 equal, 1 differing).
grab() {
    local status
    if [ $# = 2 ]; then
        "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" >/dev/null
    else
        "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/$1.png" >/dev/null
    fi
    status=$?
    [ "$status" = 2 ] && fail "could not grab the window"
    return "$status"
}

# moving WHAT: within 10 s, three grabs 0.3 s apart each differ from the one before.
moving() {
    local deadline=$((SECONDS + 10)) changes=0
    grab previous
    while [ "$changes" -lt 2 ]; do
        sleep 0.3
        if grab current previous; then
            [ "$SECONDS" -ge "$deadline" ] && fail "$1: the picture does not move"
        else
            changes=$((changes + 1))
            cp "$E2E_TMP/current.png" "$E2E_TMP/previous.png"
        fi
    done
}

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
wait_reference asked30
press 3 0 Return
entered=$SECONDS
moving "the flight of mass 30"
# The flight takes at least 178 steps of 0.05 s (8.9 s). The pause lasts until at least 10 s
# after Enter: a program that went on behind a frozen picture would be at the j/n prompt by then
# and would not move after the key.
sleep 3
press Pause
held_for=$((10 - (SECONDS - entered)))
[ "$held_for" -lt 3 ] && held_for=3
sleep 0.3
grab held
"$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/held_again.png" "$FLYBY_REFS/asked30.png" \
    >/dev/null &&
    fail "the flight was over before Pause was pressed"
for _ in $(seq 1 $((held_for * 2))); do
    sleep 0.5
    grab now held || fail "the picture changed while the program was paused"
done
echo "ok: the picture stayed the same for $held_for s after Pause"

press x
moving "after the key that ends the pause"
echo "ok: the body moves again after the key"
wait_for_screen asked30 "the j/n prompt after the flight, with an empty answer" 60
press n Return
wait_for_screen anykey30 "\"Press any key to continue\""
press x
expect_flyby_exit "the key after \"Press any key to continue\""
echo "PASS"
