#!/usr/bin/env bash
# "Press any key to continue" ends on every byte from 1 to 255 (127 arrives as the Delete key),
# with status 0 and nothing reported. The first key ends the program, so each byte gets a run of
# its own; the runs mostly sleep, so several go at once.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
HEADLESS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}/flyby-headless"
[ -x "$HEADLESS" ] || fail "no flyby-headless next to $FLYBY"

for ((b = 1; b <= 255; b++)); do
    while [ "$(jobs -rp | wc -l)" -ge 12 ]; do wait -n; done
    (
        hex=$(printf '%02X' "$b")
        # Mass 30 is the shortest way to the end.
        "$HEADLESS" --keys "30\\rn\\r\\x$hex" --speed 50 --timeout 40 --variables \
            >"$E2E_TMP/$hex.out" 2>"$E2E_TMP/$hex.err"
        echo $? >"$E2E_TMP/$hex.status"
    ) &
done
wait

for ((b = 1; b <= 255; b++)); do
    hex=$(printf '%02X' "$b")
    status=$(cat "$E2E_TMP/$hex.status" 2>/dev/null)
    [ "$status" = 0 ] || fail "the key \\x$hex: runner status $status: $(cat "$E2E_TMP/$hex.err")"
    [ -s "$E2E_TMP/$hex.err" ] && fail "the key \\x$hex: unexpected report: $(cat "$E2E_TMP/$hex.err")"
    # The key came at the end, not earlier: the answer before it was n.
    grep -qx 'answer="n"' "$E2E_TMP/$hex.out" || fail "the key \\x$hex: the answer is not n: $(cat "$E2E_TMP/$hex.out")"
done
echo "PASS"
