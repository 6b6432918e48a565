#!/usr/bin/env bash
# Measures the real program in its window under a private Xvfb and prints three figures with
# their targets:
#   1. processor use while the program waits at the mass prompt: utime + stime of the whole
#      process over 10 s once it has settled, in % of one core, with a per-thread breakdown;
#   2. the wall time of a whole mass-1 flight, from the Enter after "1" until the line
#      "Neue Werteingabe ? (j/n)" shows in the window, against 412 x 0.05 s = 20.6 s;
#   3. the peak resident memory (VmHWM) of the process over the mass-1 run.
#
#   scripts/measure.sh [RUNS]
#
# RUNS (default 1) flies RUNS times (answering "j" in between) and judges the median flight.
# The program is watched only from outside, through its window and /proc, so nothing in it
# changes for the measurement; the time to the question includes up to one frame period
# (about 32 ms) before the question is drawn and up to 5 ms before it is seen.
#
# The build goes to build-measure/ (Release, as scripts/run.sh builds it); MEASURE_BUILD_DIR
# names another build tree, which keeps its own settings. Not part of the test command: the
# figures depend on the machine and on what else runs on it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth xdotool x11-utils

runs=${1:-1}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || {
    echo "usage: scripts/measure.sh [RUNS]" >&2
    exit 2
}

BUILD="${MEASURE_BUILD_DIR:-$ROOT/build-measure}"
echo "== build ($BUILD)"
if [ -n "${MEASURE_BUILD_DIR:-}" ] && [ -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" >/dev/null
else
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DFLYBY_TESTS=OFF \
        -DFLYBY_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" --target flyby x-wait-region -j"$(nproc)" >/dev/null

set +e
IDLE_SECONDS=10
SETTLE_SECONDS=3
IDEAL_FLIGHT=20.6 # 412 steps of 0.05 s
FLIGHT_LIMIT=$(awk -v i="$IDEAL_FLIGHT" 'BEGIN { printf "%.2f", i * 1.03 }')
CPU_LIMIT=3
TICKS_PER_SECOND=$(getconf CLK_TCK)
# Text rows are 16 pixels high in mode 12. Row 4 holds the "? " of the mass prompt; after the
# answer and the flight, "Neue Werteingabe ? (j/n)" is printed into row 5. The body's path
# never comes near these rows.
PROMPT_REGION=(0 48 16 16)
QUESTION_REGION=(0 64 192 16)

TMP="$(mktemp -d)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$TMP"
}
trap cleanup EXIT

fail() {
    echo "measure: $*" >&2
    exit 1
}

# A private server on a display number it picks itself.
Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1024x768x24 5>"$TMP/display" \
    >"$TMP/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 200); do
    number=$(tr -dc '0-9' <"$TMP/display")
    [ -n "$number" ] && xdpyinfo -display ":$number" >/dev/null 2>&1 && break
    number=""
    sleep 0.05
done
[ -n "$number" ] || fail "could not start Xvfb: $(cat "$TMP/xvfb.log")"
export DISPLAY=":$number"

"$BUILD/flyby" >"$TMP/flyby.log" 2>&1 &
PID=$!
PIDS+=("$PID")
WIN=""
for _ in $(seq 1 600); do
    WIN=$(xdotool search --name '^Untitled$' 2>/dev/null | head -n 1)
    [ -n "$WIN" ] && break
    sleep 0.05
done
[ -n "$WIN" ] || fail "no window named Untitled appeared"
# Without a window manager the window starts partly off the screen, where it cannot be read.
xdotool windowmove --sync "$WIN" 0 0 >/dev/null 2>&1 || xdotool windowmove "$WIN" 0 0
"$BUILD/x-wait-region" "$WIN" "${PROMPT_REGION[@]}" 30 >/dev/null ||
    fail "the mass prompt did not appear"
sleep "$SETTLE_SECONDS"

# cpu_ticks FILE: utime + stime from a /proc stat file (the command name may hold spaces).
cpu_ticks() {
    local line
    line=$(cat "$1" 2>/dev/null) || {
        echo 0
        return
    }
    line=${line##*) }
    awk '{ print $12 + $13 }' <<<"$line"
}

# The window thread is the process's first thread, the program thread the first one it starts
# (the timer and runtime loop threads name themselves); llvmpipe-N are the GL rasteriser's
# workers, drawing for the renderer.
PROGRAM_TID=$(ls /proc/"$PID"/task | sort -n | awk -v p="$PID" '$1 != p { print; exit }')
thread_label() {
    if [ "$1" = "$PID" ]; then
        echo "window (event loop, renderer)"
    elif [ "$1" = "$PROGRAM_TID" ]; then
        echo "program"
    else
        cat "/proc/$PID/task/$1/comm" 2>/dev/null
    fi
}

# thread_us TASK_DIR: processor time of one thread in microseconds, from schedstat (exact) or
# else from the stat ticks.
thread_us() {
    local ns
    if read -r ns _ <"$1/schedstat" 2>/dev/null; then
        echo $((ns / 1000))
    else
        echo $(($(cpu_ticks "$1/stat") * 1000000 / TICKS_PER_SECOND))
    fi
}

# thread_wakeups TASK_DIR: how often the thread has gone to sleep of its own accord (each such
# sleep ends in a wake-up), from the voluntary context switches.
thread_wakeups() {
    awk '/^voluntary_ctxt_switches:/ { print $2 }' "$1/status" 2>/dev/null || echo 0
}

declare -A idle_before flight_before idle_wakeups_before flight_wakeups_before
snapshot() { # snapshot ARRAY_NAME WAKEUPS_ARRAY_NAME
    local -n into=$1
    local -n wakeups_into=$2
    for task in /proc/"$PID"/task/*; do
        into[${task##*/}]=$(thread_us "$task")
        wakeups_into[${task##*/}]=$(thread_wakeups "$task")
    done
}
# breakdown ARRAY_NAME WAKEUPS_ARRAY_NAME SECONDS: processor time and wake-ups per second of
# each thread since the snapshot
breakdown() {
    local -n from=$1
    local -n wakeups_from=$2
    for task in /proc/"$PID"/task/*; do
        local tid=${task##*/}
        local us=$(($(thread_us "$task") - ${from[$tid]:-0}))
        local wakeups=$(($(thread_wakeups "$task") - ${wakeups_from[$tid]:-0}))
        printf '    %-32s %7s %9s ms %8s wake-ups/s\n' "$(thread_label "$tid")" "$tid" \
            "$(awk -v u="$us" 'BEGIN { printf "%.1f", u / 1000 }')" \
            "$(awk -v w="$wakeups" -v s="$3" 'BEGIN { printf "%.1f", w / s }')"
    done
}

# --- 1. processor use at the mass prompt --------------------------------------------------------
snapshot idle_before idle_wakeups_before
start_ticks=$(cpu_ticks "/proc/$PID/stat")
start_time=$(date +%s.%N)
sleep "$IDLE_SECONDS"
end_ticks=$(cpu_ticks "/proc/$PID/stat")
end_time=$(date +%s.%N)
idle_percent=$(awk -v t=$((end_ticks - start_ticks)) -v hz="$TICKS_PER_SECOND" \
    -v a="$start_time" -v b="$end_time" 'BEGIN { printf "%.2f", t / hz / (b - a) * 100 }')
idle_breakdown=$(breakdown idle_before idle_wakeups_before "$(awk -v a="$start_time" -v b="$end_time" 'BEGIN { print b - a }')")

# --- 2. mass-1 flights ----------------------------------------------------------------------------
flight_times=()
for run in $(seq 1 "$runs"); do
    if [ "$run" -gt 1 ]; then
        # "j" starts again: the screen is cleared and the mass prompt comes back.
        xdotool key --window "$WIN" j Return >/dev/null 2>&1
        sleep 1
        "$BUILD/x-wait-region" "$WIN" "${PROMPT_REGION[@]}" 30 >/dev/null ||
            fail "the mass prompt did not come back for flight $run"
        sleep 1
    fi
    xdotool key --window "$WIN" 1 >/dev/null 2>&1
    sleep 0.5
    [ "$run" = 1 ] && snapshot flight_before flight_wakeups_before
    started=$(date +%s.%N)
    xdotool key --window "$WIN" Return >/dev/null 2>&1
    seen=$("$BUILD/x-wait-region" "$WIN" "${QUESTION_REGION[@]}" 120) ||
        fail "the question \"Neue Werteingabe ? (j/n)\" did not appear in flight $run"
    flight_times+=("$(awk -v a="$started" -v b="$seen" 'BEGIN { printf "%.3f", b - a }')")
    [ "$run" = 1 ] && flight_breakdown=$(breakdown flight_before flight_wakeups_before "${flight_times[0]}")
done
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$PID/status")

# End the program the ordinary way: "n", then any key.
xdotool key --window "$WIN" n Return >/dev/null 2>&1
sleep 1
xdotool key --window "$WIN" space >/dev/null 2>&1
status=124
for _ in $(seq 1 1000); do
    if ! kill -0 "$PID" 2>/dev/null; then
        wait "$PID"
        status=$?
        break
    fi
    sleep 0.01
done

# --- report ----------------------------------------------------------------------------------------
median=$(printf '%s\n' "${flight_times[@]}" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "MISSED" }'; }
echo
echo "Processor time per thread at the mass prompt over ${IDLE_SECONDS} s:"
echo "$idle_breakdown"
echo "Processor time per thread during the first flight:"
echo "$flight_breakdown"
echo "Flights: ${flight_times[*]} s (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
echo
row() { printf '%-42s %-24s %-26s %s\n' "$@"; }
row "figure" "measured" "target" "result"
row "processor use at the mass prompt (10 s)" "${idle_percent} % of a core" "<= ${CPU_LIMIT} %" \
    "$(verdict "$idle_percent" "$CPU_LIMIT")"
row "mass-1 flight, Enter to j/n question" \
    "${median} s ($(awk -v s="$median" -v i="$IDEAL_FLIGHT" 'BEGIN { printf "%.3f", s / i }') x)" \
    "<= ${FLIGHT_LIMIT} s (1.03 x ${IDEAL_FLIGHT} s)" "$(verdict "$median" "$FLIGHT_LIMIT")"
row "peak memory (VmHWM), mass-1 run" "$((peak_kb / 1024)) MiB (${peak_kb} kB)" \
    "no waste (94 MB seen before)" "-"
[ "$status" = 0 ] || echo "note: the program ended with status $status instead of 0"
