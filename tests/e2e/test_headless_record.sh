#!/usr/bin/env bash
# Animated recordings (flyby-headless --record FILE.gif), read back with giflib by gif-check:
# one image per produced frame that changed, the picture after each image equal to that frame,
# the last one equal to --frame's PNG, looping, and delays that add up to the program time
# whatever the --speed. Places that cannot take the file are refused with one line and status 2
# before the run starts, and a run that dies leaves no file under the name. No display needed.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner
CHECK="$TOOLS/gif-check"
[ -x "$CHECK" ] || fail "no gif-check in $TOOLS"

# A mass-30 flight is 178 steps, each holding the body on the screen for 0.05 s.
FLIGHT_CS=890

# field NAME FILE -> the value gif-check printed for NAME
field() {
    sed -n "s/^$1 //p" "$2"
}

# --- refused places -------------------------------------------------------------------------
refused() {
    local what="$1"
    shift
    local start="$SECONDS"
    "$@" --keys '30\rn\rx' --speed 8 >"$E2E_TMP/out" 2>"$E2E_TMP/err"
    local status=$?
    [ "$status" = 2 ] || fail "$what: status $status, not 2: $(cat "$E2E_TMP/err")"
    [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "$what: not one line: $(cat "$E2E_TMP/err")"
    grep -q -- "--record" "$E2E_TMP/err" || fail "$what: the message does not name --record"
    # The flight would take over a second: refused before it started.
    [ $((SECONDS - start)) -le 1 ] || fail "$what: refused only after $((SECONDS - start)) s"
    echo "ok: $what: $(cat "$E2E_TMP/err")"
}
refused "a folder that does not exist" "$RUNNER" --record "$E2E_TMP/missing/run.gif"
refused "a folder as the file" "$RUNNER" --record "$E2E_TMP"
# A command line refused after --record leaves nothing behind either.
mkdir "$E2E_TMP/leftover"
"$RUNNER" --record "$E2E_TMP/leftover/run.gif" --frobnicate >/dev/null 2>&1
status=$?
[ "$status" = 2 ] || fail "an unknown option after --record gave status $status"
[ -z "$(ls -A "$E2E_TMP/leftover")" ] || fail "a refused command line left $(ls -A "$E2E_TMP/leftover")"
LOCKED="$(mktemp -d)"
chmod 755 "$LOCKED"
mkdir "$LOCKED/locked"
chmod 555 "$LOCKED/locked"
if [ "$(id -u)" = 0 ]; then
    # Root may write anywhere: the runner runs as an unprivileged user instead.
    refused "a read-only folder" setpriv --reuid=65534 --regid=65534 --clear-groups -- \
        "$RUNNER" --record "$LOCKED/locked/run.gif"
else
    refused "a read-only folder" "$RUNNER" --record "$LOCKED/locked/run.gif"
fi
[ -z "$(ls -A "$LOCKED/locked")" ] || fail "something was left in the read-only folder"
rm -rf "$LOCKED"

# --- whole flights at two speeds ----------------------------------------------------------------
# record_flight SPEED NAME: a mass-30 flight with --record, --frame and --frames; checks the
# recording against the frames and its delays against the program time the run can have taken.
record_flight() {
    local speed="$1" name="$2" dir="$E2E_TMP/$2"
    local start="$EPOCHREALTIME"
    "$RUNNER" --keys '30\rn\rx' --speed "$speed" --timeout 120 --frame "$dir.png" \
        --frames "$dir" --record "$dir.gif" >"$dir.out" 2>"$dir.err"
    local status=$? end="$EPOCHREALTIME"
    [ "$status" = 0 ] || fail "speed $speed: status $status: $(cat "$dir.err")"
    grep -q "not written" "$dir.err" && fail "speed $speed: $(cat "$dir.err")"
    "$CHECK" "$dir.gif" --last "$dir.last.png" --frames "$dir" >"$dir.check" 2>&1 ||
        fail "speed $speed: the recording does not show the frames: $(cat "$dir.check")"
    local images total
    images=$(field images "$dir.check")
    total=$(field total_cs "$dir.check")
    [ "$(field loop "$dir.check")" = forever ] || fail "speed $speed: the recording does not loop"
    [ "$(field screen "$dir.check")" = 640x480 ] || fail "speed $speed: the screen is not 640x480"
    # The body moves 178 times; whatever a loaded machine loses, most of that shows.
    [ "$images" -ge 50 ] || fail "speed $speed: only $images images"
    cmp -s "$dir.last.png" "$dir.png" || fail "speed $speed: the last picture is not --frame's"
    for d in $(field delays "$dir.check"); do
        [ "$d" -ge 2 ] || fail "speed $speed: a delay of $d hundredths, which viewers stretch"
    done
    # Program time: at least the flight's delays, at most the run's real time times the speed.
    local most
    most=$(awk -v a="$start" -v b="$end" -v s="$speed" 'BEGIN { printf "%d", (b - a) * s * 100 + 5 }')
    [ "$total" -ge "$FLIGHT_CS" ] && [ "$total" -le "$most" ] ||
        fail "speed $speed: the delays add up to $total hundredths, not between $FLIGHT_CS and $most"
    echo "ok: speed $speed: $images images as the frames, last picture as --frame, $total hundredths in all (bounds $FLIGHT_CS..$most)"
}
record_flight 8 fast
record_flight 2 slow

# --- a mass-20 flight stays small -------------------------------------------------------------
"$RUNNER" --keys '20\rn\rx' --speed 8 --timeout 120 --record "$E2E_TMP/mass20.gif" 2>"$E2E_TMP/err" ||
    fail "the mass-20 recording failed: $(cat "$E2E_TMP/err")"
size=$(stat -c %s "$E2E_TMP/mass20.gif")
[ "$size" -lt 1048576 ] || fail "a mass-20 flight takes $size bytes"
echo "ok: a mass-20 flight takes $size bytes"

# --- runs that do not reach the end -----------------------------------------------------------
# Ended by the time-out (status 124): what was recorded is complete.
"$RUNNER" --keys '30\r' --speed 4 --timeout 2 --record "$E2E_TMP/timeout.gif" 2>/dev/null
status=$?
[ "$status" = 124 ] || fail "the run with a time-out gave status $status"
"$CHECK" "$E2E_TMP/timeout.gif" >"$E2E_TMP/timeout.check" 2>&1 ||
    fail "the recording of a timed-out run is not readable: $(cat "$E2E_TMP/timeout.check")"
# Killed: no file under the name, whatever was written so far.
mkdir "$E2E_TMP/killed"
"$RUNNER" --keys '30\r' --record "$E2E_TMP/killed/run.gif" 2>/dev/null &
pid=$!
E2E_PIDS+=("$pid")
sleep 2
kill -9 "$pid"
wait "$pid" 2>/dev/null
[ ! -e "$E2E_TMP/killed/run.gif" ] || fail "a killed run left run.gif"
ls -A "$E2E_TMP/killed" | grep -q '^\.run\.gif\.' || fail "no temporary file was being written"
echo "PASS"
