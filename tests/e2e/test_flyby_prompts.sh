#!/usr/bin/env bash
# The real program under Xvfb, driven by real keystrokes, shows pixel for pixel the frames the
# headless runner makes for the same keys, through refused masses and a restart: masses 0.5 and
# 31 are each refused with "Unsinnige Eingabe, nochmals..." and a new prompt, 5 flies to the
# j/n prompt, "j" brings back the title and mass prompt exactly as at the start, and a second
# flight (mass 30) runs to "Press any key to continue"; the key after it ends with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner

# The expected pictures, made one after another in the background while the real program runs.
# Mass 5 leaves after 343 steps, mass 30 after 178; a restart sets t back to 0.
(
    reference_frame "$RUNNER" prompt '' wait 3 't=0 (0x00000000)' 'answer=""'
    reference_frame "$RUNNER" refused1 '0.5\r' wait 3 't=0 (0x00000000)'
    reference_frame "$RUNNER" refused2 '0.5\r31\r' wait 3 't=0 (0x00000000)'
    reference_frame "$RUNNER" asked5 '0.5\r31\r5\r' wait 8 't=3430 (0x45566000)' 'answer=""'
    reference_frame "$RUNNER" again '0.5\r31\r5\rj\r' wait 8 't=0 (0x00000000)' 'answer="j"'
    reference_frame "$RUNNER" asked30 '0.5\r31\r5\rj\r30\r' wait 8 't=1780 (0x44de8000)' \
        'm=30 (0x41f00000)'
    reference_frame "$RUNNER" end '0.5\r31\r5\rj\r30\rn\rx' end 't=1780 (0x44de8000)' \
        'answer="n"'
) &
E2E_PIDS+=("$!")

start_xvfb
start_flyby "$FLYBY"
wait_for_screen prompt "the title and mass prompt"
type_line 0.5
wait_for_screen refused1 "mass 0.5 refused"
type_line 31
wait_for_screen refused2 "mass 31 refused"
type_line 5
wait_for_screen asked5 "mass 5: the j/n prompt after the flight" 90
echo "ok: masses 0.5 and 31 refused, mass 5 flew"

# What the user sees after "j" is the start screen itself: the runner's frame for the restart
# is the same picture as its frame of the untouched program.
wait_reference again
cmp -s "$FLYBY_REFS/again.png" "$FLYBY_REFS/prompt.png" ||
    fail "the runner's screen after j differs from its start screen"
type_line j
wait_for_screen again "j: the title and mass prompt again"
type_line 30
wait_for_screen asked30 "second round, mass 30: the j/n prompt after the flight" 90
type_line n
wait_for_screen end "second round: \"Press any key to continue\" after n"
xdotool key --window "$FLYBY_WIN" x 2>/dev/null
expect_flyby_exit "the key after \"Press any key to continue\""
echo "ok: j started again; the second round ran to its end"
echo "PASS"
