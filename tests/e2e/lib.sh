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

# Starts Xvfb on a display number the server picks itself (so tests running side by side
# never share one) and exports DISPLAY.
start_xvfb() {
    local file="$E2E_TMP/display"
    : >"$file"
    Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1024x768x24 5>"$file" \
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
