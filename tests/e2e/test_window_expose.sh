#!/usr/bin/env bash
# A window that covered the program's window goes away while the program waits at the mass
# prompt, with nothing new to show: without a compositor the uncovered part is blank until the
# program draws it again, so the window must show its picture again by itself.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
TOOLS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}"

start_xvfb
"$FLYBY" >"$E2E_TMP/out.log" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")
WIN=$(wait_for_window '^Untitled$' 15) || fail "no window named Untitled appeared"
xdotool windowmove --sync "$WIN" 0 0 2>/dev/null || xdotool windowmove "$WIN" 0 0

# grab_until_equal OUT EXPECTED SECONDS: grabs until the window shows EXPECTED.
grab_until_equal() {
    for _ in $(seq 1 $(($3 * 10))); do
        "$TOOLS/x-grab-window" "$WIN" "$1" "$2" >/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The mass prompt at rest: two grabs a second apart are equal.
"$TOOLS/x-wait-region" "$WIN" 0 48 16 16 30 >/dev/null || fail "the mass prompt did not appear"
settled=""
for _ in $(seq 1 20); do
    "$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/before.png" >/dev/null || fail "could not grab the window"
    sleep 1
    if "$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/again.png" "$E2E_TMP/before.png" >/dev/null; then
        settled=yes
        break
    fi
done
[ -n "$settled" ] || fail "the window never came to rest at the mass prompt"

xlogo -geometry 400x300+0+0 >/dev/null 2>&1 &
COVER=$!
E2E_PIDS+=("$COVER")
covered=""
for _ in $(seq 1 50); do
    if ! "$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/covered.png" "$E2E_TMP/before.png" >/dev/null; then
        covered=yes
        break
    fi
    sleep 0.1
done
[ -n "$covered" ] || fail "the covering window never showed over the program's window"
kill "$COVER"
wait "$COVER" 2>/dev/null

grab_until_equal "$E2E_TMP/after.png" "$E2E_TMP/before.png" 5 ||
    fail "the uncovered part was not drawn again: $("$TOOLS/x-grab-window" "$WIN" "$E2E_TMP/after.png" "$E2E_TMP/before.png")"
kill -0 "$PID" 2>/dev/null || fail "the program ended: $(cat "$E2E_TMP/out.log")"
echo "PASS"
