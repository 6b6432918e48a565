#!/usr/bin/env bash
# The real program under Xvfb, driven by real keystrokes, shows pixel for pixel the frames the
# headless runner makes for the same keys: the title with the mass prompt, the end of a flight
# at the "Neue Werteingabe ? (j/n)" prompt, and "Press any key to continue" after "n"; the key
# after that ends the program with status 0. Masses 1 (the longest flight) and 30.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner

# The expected pictures, made one after another in the background while the real program runs.
# The flights' end states are checked by the number of steps taken (412 and 178).
(
    reference_frame "$RUNNER" prompt '' wait 3 't=0 (0x00000000)' 'answer=""'
    reference_frame "$RUNNER" asked1 '1\r' wait 8 't=4120 (0x4580c000)' 'answer=""'
    reference_frame "$RUNNER" end1 '1\rn\rx' end 't=4120 (0x4580c000)' 'answer="n"'
    reference_frame "$RUNNER" asked30 '30\r' wait 8 't=1780 (0x44de8000)' 'answer=""'
    reference_frame "$RUNNER" end30 '30\rn\rx' end 't=1780 (0x44de8000)' 'answer="n"'
) &
E2E_PIDS+=("$!")

start_xvfb

# run_to_end MASS: one whole run of the real program with this mass, answered "n" and a key.
run_to_end() {
    local mass="$1"
    start_flyby "$FLYBY"
    wait_for_screen prompt "mass $mass: the title and mass prompt"
    wait_reference "asked$mass"
    type_line "$mass"
    local entered="$EPOCHREALTIME"
    wait_for_screen "asked$mass" "mass $mass: the j/n prompt after the flight" 90
    if [ "$mass" = 1 ]; then
        echo "info: mass 1: the j/n prompt was on the screen" \
            "$(awk -v a="$entered" -v b="$SCREEN_AT" 'BEGIN { printf "%.2f", b - a }') s after Enter" \
            "(412 steps of 0.05 s: 20.6 s)"
    fi
    type_line n
    wait_for_screen "end$mass" "mass $mass: \"Press any key to continue\" after n"
    xdotool key --window "$FLYBY_WIN" x 2>/dev/null
    expect_flyby_exit "mass $mass: the key after \"Press any key to continue\""
    echo "ok: mass $mass"
}

run_to_end 1
run_to_end 30
echo "PASS"
