#!/usr/bin/env bash
# The program without a window: flyby-headless types the keys, keeps the frames and reports the
# variables. A run answered to its end exits with status 0 and the trajectory of the chosen
# mass; a run left waiting for input ends at its time-out with status 124; bad options are
# refused before anything starts. No display is needed.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
HEADLESS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}/flyby-headless"
[ -x "$HEADLESS" ] || fail "no flyby-headless next to $FLYBY"

# png_size FILE -> "WIDTHxHEIGHT" from the PNG header
png_size() {
    local b
    b=($(od -An -tu1 -j16 -N8 "$1")) || return 1
    echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# variable NAME FILE -> the decimal value printed for NAME
variable() {
    sed -n "s/^$1=\([^ ]*\).*/\1/p" "$2"
}

# near VALUE EXPECTED TOLERANCE
near() {
    awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(v != "" && d <= t) }'
}

run() {
    "$HEADLESS" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
}

# --- refused options ------------------------------------------------------------------------
for bad in "--keys 1\\q" "--keys \\x4" "--speed 0" "--speed fast" "--timeout -1" "--frobnicate"; do
    # shellcheck disable=SC2086
    run $bad
    status=$?
    [ "$status" = 2 ] || fail "\"$bad\" gave status $status, not 2"
    [ -s "$E2E_TMP/err" ] || fail "\"$bad\" was refused without a message"
done

# --- waiting for input: the time-out ends the run -------------------------------------------
start=$(date +%s)
run --timeout 3 --frame "$E2E_TMP/waiting.png" --variables
status=$?
[ "$status" = 124 ] || fail "a run waiting for input ended with status $status, not 124: $(cat "$E2E_TMP/err")"
[ $(($(date +%s) - start)) -le 10 ] || fail "the time-out of 3 s took over 10 s"
grep -q "timed out after 3 s" "$E2E_TMP/err" || fail "no time-out message: $(cat "$E2E_TMP/err")"
[ "$(png_size "$E2E_TMP/waiting.png")" = 640x480 ] ||
    fail "the frame at the mass prompt is $(png_size "$E2E_TMP/waiting.png"), not 640x480"
# The program parked at its key poll, so its variables are reported: the start values.
grep -qx "x=-630 (0xc41d8000)" "$E2E_TMP/out" || fail "no start value of x: $(cat "$E2E_TMP/out")"
grep -qx 'answer=""' "$E2E_TMP/out" || fail "answer is not empty: $(cat "$E2E_TMP/out")"

# --- mass 1 to the end, with every frame recorded --------------------------------------------
run --keys '1\rn\rx' --speed 4 --timeout 60 --frame "$E2E_TMP/end.png" --frames "$E2E_TMP/frames" \
    --variables
status=$?
[ "$status" = 0 ] || fail "the run to the end gave status $status: $(cat "$E2E_TMP/err")"
grep -q "message box" "$E2E_TMP/err" && fail "a message box came up: $(cat "$E2E_TMP/err")"
[ "$(png_size "$E2E_TMP/end.png")" = 640x480 ] ||
    fail "the last frame is $(png_size "$E2E_TMP/end.png"), not 640x480"
grep -qx "t=4120 (0x4580c000)" "$E2E_TMP/out" || fail "mass 1 did not take 412 steps: $(cat "$E2E_TMP/out")"
near "$(variable x "$E2E_TMP/out")" 631.214 0.001 || fail "mass 1 left at x=$(variable x "$E2E_TMP/out")"
near "$(variable y "$E2E_TMP/out")" 181.819 0.001 || fail "mass 1 left at y=$(variable y "$E2E_TMP/out")"
grep -qx "m=1 (0x3f800000)" "$E2E_TMP/out" || fail "the mass is not 1: $(cat "$E2E_TMP/out")"
grep -qx 'answer="n"' "$E2E_TMP/out" || fail "the answer is not n: $(cat "$E2E_TMP/out")"

frames=$(ls "$E2E_TMP/frames" | wc -l)
# One frame for nearly every step of the body (412), whatever is lost to a busy machine.
[ "$frames" -ge 200 ] || fail "only $frames frames were recorded"
newest=$(ls "$E2E_TMP/frames" | sort | tail -n 1)
cmp -s "$E2E_TMP/frames/$newest" "$E2E_TMP/end.png" || fail "the newest recorded frame $newest is not the last frame"

# --- mass 30 leaves by the y limit ------------------------------------------------------------
run --keys '30\rn\rx' --speed 4 --timeout 60 --variables
status=$?
[ "$status" = 0 ] || fail "the mass 30 run gave status $status: $(cat "$E2E_TMP/err")"
grep -qx "t=1780 (0x44de8000)" "$E2E_TMP/out" || fail "mass 30 did not take 178 steps: $(cat "$E2E_TMP/out")"
near "$(variable x "$E2E_TMP/out")" 226.160 0.001 || fail "mass 30 left at x=$(variable x "$E2E_TMP/out")"
near "$(variable y "$E2E_TMP/out")" 453.497 0.001 || fail "mass 30 left at y=$(variable y "$E2E_TMP/out")"

# --- refused masses and answers, then a second round ----------------------------------------
# More keys than the key buffer holds at once, so the buffer's ring wraps.
run --keys '0.5\r31\r30\rJ\rja\rj\r1\rn\rx' --speed 4 --timeout 90 --variables
status=$?
[ "$status" = 0 ] || fail "the two-round run gave status $status: $(cat "$E2E_TMP/err") $(cat "$E2E_TMP/out")"
grep -qx "t=4120 (0x4580c000)" "$E2E_TMP/out" || fail "the second round (mass 1) did not take 412 steps: $(cat "$E2E_TMP/out")"
grep -qx 'answer="n"' "$E2E_TMP/out" || fail "the last answer is not n: $(cat "$E2E_TMP/out")"
echo "PASS"
