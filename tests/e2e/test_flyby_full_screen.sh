#!/usr/bin/env bash
# The picture in full screen (test_fullscreen.sh checks the window's geometry through the cycle).
# On a 1024 x 768 screen the 640 x 480 frame has the screen's own aspect ratio, so keeping it
# leaves no bands; this test uses a 1600 x 960 screen instead, where the frame kept in shape is
# scaled exactly 2 times, 1280 x 960 at x = 160, between two black bands 160 pixels wide.
# At the mass prompt, Alt+Enter steps through: stretched over the whole screen, the same
# smoothed, aspect kept with black bands, the same smoothed, and back to the 640 x 480 window,
# which shows exactly the headless runner's frame again. Checked per step by flyby_picture.py
# against that frame: where the frame lies, that the bands are black and the picture between
# them is not, and without smoothing that each frame pixel shows as itself (at the exact scale,
# as a 2 x 2 block).
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner
PICTURE="$(dirname "$0")/flyby_picture.py"
command -v python3 >/dev/null || fail "python3 is needed to check the pictures"

reference_frame "$RUNNER" prompt '' wait 4 't=0 (0x00000000)' 'answer=""' &
E2E_PIDS+=("$!")

start_xvfb 1600x960x24

geometry() {
    xwininfo -id "$FLYBY_WIN" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}'
}

# step GEOMETRY MODE [smooth]: one Alt+Enter; waits until the window has the geometry and shows
# a new picture at rest, then checks that picture.
step() {
    local want="$1" previous="$E2E_TMP/step.png" deadline=$((SECONDS + 15))
    shift
    press alt+Return
    while [ "$(geometry)" != "$want" ]; do
        [ "$SECONDS" -ge "$deadline" ] &&
            fail "Alt+Enter to $*: the window is $(geometry), not $want"
        sleep 0.1
    done
    # The picture changes with every step; wait for the new one and for it to stay.
    while :; do
        if ! "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/new.png" "$previous" >/dev/null; then
            sleep 0.3
            "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/again.png" "$E2E_TMP/new.png" \
                >/dev/null && break
        fi
        [ "$SECONDS" -ge "$deadline" ] && fail "Alt+Enter to $*: no new picture at rest"
        sleep 0.2
    done
    mv "$E2E_TMP/new.png" "$previous"
    local result
    result=$(python3 "$PICTURE" "$1" "$FLYBY_REFS/prompt.png" "$previous" "${@:2}") ||
        fail "Alt+Enter to $*: $result"
    echo "ok: $*: $result"
}

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
"$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/step.png" >/dev/null || fail "could not grab"

step "0,0 1600x960" stretched
step "0,0 1600x960" stretched smooth
step "0,0 1600x960" aspect
step "0,0 1600x960" aspect smooth
press alt+Return
wait_for_screen prompt "back in the window after the fifth Alt+Enter"
[ "$(geometry)" = "0,0 640x480" ] || fail "back in the window: it is $(geometry), not 0,0 640x480"
echo "ok: back in the 640 x 480 window with the runner's frame"

# The program still runs: the close request ends it with status 0.
"$TOOLS/x-close-window" "$FLYBY_WIN" || fail "could not send the close request"
expect_flyby_exit "the close request after the full-screen cycle"
echo "PASS"
