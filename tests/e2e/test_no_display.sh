#!/usr/bin/env bash
# Without a reachable display the program explains itself in one line and exits with 1.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
out=$(DISPLAY=:9999 "$FLYBY" 2>&1)
status=$?
[ "$status" = 1 ] || fail "exit status $status, expected 1"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "expected one line, got: $out"
printf '%s' "$out" | grep -q "xvfb-run" || fail "the message does not say how to run it: $out"
echo "PASS"
