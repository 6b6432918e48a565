#!/usr/bin/env bash
# The built package works once installed: unpacked into a temporary root that is then made
# read-only (and, when the test runs as root, run as an unprivileged user, for whom it really is
# read-only), its flyby-headless runs a whole mass-30 flight with status 0 and the same last
# frame as the build tree's runner, and its flyby opens its window under Xvfb from an unrelated
# working directory and ends with status 0 on Alt+F4. Neither writes anything into the tree.
#   test_package_installed.sh PACKAGE.deb BUILD_TREE_RUNNER
source "$(dirname "$0")/../e2e/lib.sh"
DEB="$1"
BUILT_RUNNER="$2"
[ -f "$DEB" ] || fail "no package $DEB"
[ -x "$BUILT_RUNNER" ] || fail "no runner $BUILT_RUNNER"

# Everything the unprivileged user needs lies below a folder it may enter.
chmod 755 "$E2E_TMP"
TREE="$E2E_TMP/root"
OUT="$E2E_TMP/out"
ELSEWHERE="$E2E_TMP/elsewhere"
mkdir -p "$TREE" "$OUT" "$ELSEWHERE"
chmod 777 "$OUT" "$ELSEWHERE"
dpkg-deb -x "$DEB" "$TREE" || fail "dpkg-deb cannot unpack $DEB"
BIN="$TREE/usr/bin"
for program in flyby flyby-headless; do
    [ -x "$BIN/$program" ] || fail "the package has no /usr/bin/$program"
done
chmod -R a-w "$TREE"
before=$(find "$TREE" -printf '%p %s %T@\n' | sort)

AS_USER=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || fail "running as root needs setpriv to drop privileges"
    AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi

# --- the runner: a whole flight of mass 30 ----------------------------------------------------
keys='30\rn\rx'
(cd "$ELSEWHERE" && "${AS_USER[@]}" "$BIN/flyby-headless" --keys "$keys" --speed 8 --timeout 60 \
    --frame "$OUT/installed.png" --variables) >"$OUT/installed.out" 2>"$OUT/installed.err"
status=$?
[ "$status" = 0 ] || fail "the installed runner gave status $status: $(cat "$OUT/installed.err")"
grep -q "message box" "$OUT/installed.err" && fail "a message box came up: $(cat "$OUT/installed.err")"
grep -qx "t=1780 (0x44de8000)" "$OUT/installed.out" ||
    fail "the installed runner's flight did not take 178 steps: $(cat "$OUT/installed.out")"
"$BUILT_RUNNER" --keys "$keys" --speed 8 --timeout 60 --frame "$OUT/built.png" \
    >/dev/null 2>"$OUT/built.err" || fail "the build tree's runner failed: $(cat "$OUT/built.err")"
cmp -s "$OUT/installed.png" "$OUT/built.png" ||
    fail "the installed runner's last frame differs from the build tree's"
echo "ok: the installed flyby-headless flies mass 30 to the end, same last frame"

# --- the window program: started from elsewhere, ended by Alt+F4 ------------------------------
start_xvfb
(cd "$ELSEWHERE" && exec "${AS_USER[@]}" "$BIN/flyby") >"$OUT/flyby.log" 2>&1 &
PID=$!
E2E_PIDS+=("$PID")
WIN=$(wait_for_window '^Untitled$' 20) || fail "no window named Untitled appeared: $(cat "$OUT/flyby.log")"
xdotool windowmove --sync "$WIN" 0 0 2>/dev/null || xdotool windowmove "$WIN" 0 0
sleep 1.5
kill -0 "$PID" 2>/dev/null || fail "the installed flyby ended on its own: $(cat "$OUT/flyby.log")"
xdotool windowfocus --sync "$WIN" 2>/dev/null
xdotool key --window "$WIN" alt+F4 2>/dev/null
wait_for_exit "$PID" 5
status=$?
[ "$status" = 0 ] || fail "the installed flyby gave status $status on Alt+F4: $(cat "$OUT/flyby.log")"
echo "ok: the installed flyby opens its window from $ELSEWHERE and ends with status 0 on Alt+F4"

after=$(find "$TREE" -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "something was written into the installed tree: $(diff <(echo "$before") <(echo "$after"))"
chmod -R u+w "$TREE"
echo "PASS"
