# Shared helpers for the end-to-end tests: a private Xvfb server, waiting for windows, and
# clean-up of everything a test started, on every way out.
set -uo pipefail

E2E_PIDS=()
E2E_TMP="$(mktemp -d)"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

e2e_cleanup() {
    for pid in "${E2E_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# start_xvfb [SCREEN]: starts Xvfb (screen 1024x768x24 unless given) on a display number the
# server picks itself (so tests running side by side never share one) and exports DISPLAY.
# shellcheck disable=SC2120 # the screen is optional
start_xvfb() {
    local file="$E2E_TMP/display"
    : >"$file"
    Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 "${1:-1024x768x24}" 5>"$file" \
        >"$E2E_TMP/xvfb.log" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    local n=""
    for _ in $(seq 1 200); do
        n=$(tr -dc '0-9' <"$file")
        if [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
            export DISPLAY=":$n"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "could not start Xvfb: $(cat "$E2E_TMP/xvfb.log")"
}

# wait_for_window NAME_REGEX [SECONDS] -> prints the window id
wait_for_window() {
    local name="$1" seconds="${2:-10}" id
    for _ in $(seq 1 $((seconds * 20))); do
        id=$(xdotool search --name "$name" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# wait_for_exit PID SECONDS -> returns the process's exit status, or 124 on time-out
wait_for_exit() {
    local pid="$1" seconds="$2"
    for _ in $(seq 1 $((seconds * 100))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.01
    done
    return 124
}

# --- flyby screens: the real window against the headless runner's frames ---------------------

# use_runner: sets TOOLS (the folder of the test tools) and RUNNER (the headless runner) for the
# program in $FLYBY.
use_runner() {
    TOOLS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}"
    RUNNER="$TOOLS/flyby-headless"
    [ -x "$RUNNER" ] || fail "no flyby-headless in $TOOLS"
}
# The runner (no window) makes the expected pictures for a key sequence; the real program gets
# the same keys as real keystrokes, and its window is read back until it shows that picture.

FLYBY_REFS="$E2E_TMP/refs"
mkdir -p "$FLYBY_REFS"

# reference_frame RUNNER NAME KEYS end
# reference_frame RUNNER NAME KEYS wait SECONDS [VARIABLE_LINE...]
# Writes the runner's last frame for KEYS to $FLYBY_REFS/NAME.png, then NAME.result: "ok" or
# what went wrong. "end": the keys run the program to its end, status 0. "wait": the program is
# left waiting for input and stopped by a time-out of SECONDS; each VARIABLE_LINE (as printed by
# --variables, e.g. "t=4120 (0x4580c000)") must then hold, to show how far it got. The clock runs
# 20 times faster: screens at rest do not depend on it. Safe to run in the background.
reference_frame() {
    local runner="$1" name="$2" keys="$3" how="$4" out="$FLYBY_REFS/$2"
    local args=(--speed 20 --frame "$out.png" --variables)
    [ -n "$keys" ] && args+=(--keys "$keys")
    local want=0 result=ok
    if [ "$how" = wait ]; then
        args+=(--timeout "$5")
        want=124
        shift 5
    else
        args+=(--timeout 60)
        shift 4
    fi
    "$runner" "${args[@]}" >"$out.out" 2>"$out.err"
    local status=$?
    if [ "$status" != "$want" ]; then
        result="runner status $status, not $want: $(tr '\n' ' ' <"$out.err")"
    elif grep -q "message box" "$out.err"; then
        result="a message box came up: $(tr '\n' ' ' <"$out.err")"
    elif [ ! -s "$out.png" ]; then
        result="no frame written: $(tr '\n' ' ' <"$out.err")"
    else
        local line
        for line in "$@"; do
            grep -qxF "$line" "$out.out" || result="'$line' not among the variables: $(tr '\n' ' ' <"$out.out")"
        done
    fi
    echo "$result" >"$out.result.new" && mv "$out.result.new" "$out.result"
}

# wait_reference NAME [SECONDS]: waits for a reference made in the background; fails unless ok.
wait_reference() {
    local name="$1" seconds="${2:-90}" result
    for _ in $(seq 1 $((seconds * 10))); do
        if [ -e "$FLYBY_REFS/$name.result" ]; then
            result=$(cat "$FLYBY_REFS/$name.result")
            [ "$result" = ok ] || fail "reference '$name': $result"
            return 0
        fi
        sleep 0.1
    done
    fail "reference '$name' was not made within $seconds s"
}

# start_flyby PROGRAM: starts the real program; sets FLYBY_PID and FLYBY_WIN, the window moved
# to the origin (without a window manager it starts partly off the screen, where it cannot be
# read).
start_flyby() {
    "$1" >"$E2E_TMP/flyby.log" 2>&1 &
    FLYBY_PID=$!
    E2E_PIDS+=("$FLYBY_PID")
    FLYBY_WIN=$(wait_for_window '^Untitled$' 20) || fail "no window named Untitled appeared"
    xdotool windowmove --sync "$FLYBY_WIN" 0 0 2>/dev/null || xdotool windowmove "$FLYBY_WIN" 0 0
}

# type_line TEXT: real keystrokes into the window: TEXT, then Enter.
type_line() {
    [ -n "$1" ] && xdotool type --window "$FLYBY_WIN" -- "$1" 2>/dev/null
    xdotool key --window "$FLYBY_WIN" Return 2>/dev/null
}

# wait_for_screen NAME WHAT [SECONDS]: reads the window (x-grab-window from $TOOLS) until it
# equals $FLYBY_REFS/NAME.png and still does 0.3 s later, so only a screen at rest counts. Sets
# SCREEN_AT to the time ($EPOCHREALTIME) of the first equal reading. On failure the last reading
# and the expected picture are kept in $E2E_KEEP (default ./e2e-failures) and the comparison's
# summary goes in the message.
wait_for_screen() {
    local name="$1" what="$2" seconds="${3:-20}"
    local expected="$FLYBY_REFS/$name.png" shown="$E2E_TMP/shown_$name.png"
    local first="" summary="" status
    wait_reference "$name"
    local deadline=$((${EPOCHREALTIME%.*} + seconds))
    while :; do
        kill -0 "$FLYBY_PID" 2>/dev/null || fail "$what: the program ended: $(cat "$E2E_TMP/flyby.log")"
        summary=$("$TOOLS/x-grab-window" "$FLYBY_WIN" "$shown" "$expected" 2>&1)
        status=$?
        if [ "$status" = 0 ]; then
            if [ -z "$first" ]; then
                first="$EPOCHREALTIME"
                sleep 0.3
                continue
            fi
            # shellcheck disable=SC2034 # read by the caller
            SCREEN_AT="$first"
            return 0
        fi
        first=""
        if [ "${EPOCHREALTIME%.*}" -ge "$deadline" ]; then
            local keep
            keep="${E2E_KEEP:-$PWD/e2e-failures}/$(basename "$0" .sh)"
            mkdir -p "$keep" && cp "$shown" "$keep/$name-window.png" 2>/dev/null &&
                cp "$expected" "$keep/$name-expected.png"
            fail "$what: the window does not show the runner's frame '$name' after $seconds s" \
                "(x-grab-window status $status: $summary; pictures in $keep)"
        fi
        sleep 0.2
    done
}

# expect_flyby_exit WHAT: the program ends with status 0 within 5 s.
expect_flyby_exit() {
    wait_for_exit "$FLYBY_PID" 5
    local status=$?
    [ "$status" = 0 ] || fail "$1: exit status $status: $(cat "$E2E_TMP/flyby.log")"
}

# --- Real keystrokes and command-line arguments (the test_flyby_* tests beside test_flyby_runs)

# start_flyby_with PROGRAM [ARGUMENT...]: start_flyby with command-line arguments.
start_flyby_with() {
    local program="$1"
    shift
    "$program" "$@" >"$E2E_TMP/flyby.log" 2>&1 &
    FLYBY_PID=$!
    E2E_PIDS+=("$FLYBY_PID")
    FLYBY_WIN=$(wait_for_window '^Untitled$' 20) || fail "no window named Untitled appeared"
    xdotool windowmove --sync "$FLYBY_WIN" 0 0 2>/dev/null || xdotool windowmove "$FLYBY_WIN" 0 0
}

# press KEY...: key presses as from the keyboard (the X test extension, so modifiers are really
# held) into the program's window, which gets the focus first; 30 ms apart, so that the program,
# polling every 10 ms, takes each one. KEY is an xdotool key name such as ctrl+a or F1.
press() {
    xdotool windowfocus --sync "$FLYBY_WIN" 2>/dev/null ||
        xdotool windowfocus "$FLYBY_WIN" 2>/dev/null
    xdotool key --delay 30 "$@" 2>/dev/null || fail "xdotool could not press: $*"
}

# make_mass30_references: the runner's frames for the mass prompt (prompt), the end of the
# flight of mass 30 at the j/n prompt (asked30) and "Press any key to continue" after "n"
# (anykey30), made side by side in the background while the real program runs.
make_mass30_references() {
    reference_frame "$RUNNER" prompt '' wait 4 't=0 (0x00000000)' 'answer=""' &
    E2E_PIDS+=("$!")
    reference_frame "$RUNNER" asked30 '30\r' wait 8 't=1780 (0x44de8000)' 'answer=""' &
    E2E_PIDS+=("$!")
    reference_frame "$RUNNER" anykey30 '30\rn\r' wait 8 't=1780 (0x44de8000)' 'answer="n"' &
    E2E_PIDS+=("$!")
}
