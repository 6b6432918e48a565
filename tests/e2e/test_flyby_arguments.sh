#!/usr/bin/env bash
# Command lines the program takes in its stride: 200 arguments of every kind (empty ones, spaces,
# quotes, format directives, control and non-ASCII bytes, and the pieces of a hand-off tail
# that do not make one), and one argument of 100 000 bytes. Either way the program starts as
# usual, without an error report, showing exactly the headless runner's title and mass prompt;
# the first runs to its end with keys, the second ends at the close request, both with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner
export LC_ALL=C

make_mass30_references

start_xvfb

# shellcheck disable=SC1003,SC2016 # the quotes are the arguments
ARGS=("" " " "two words" "%s%s%s%n%x%p" '"' "'" '\' '$HOME' $'tab\there' $'line\nbreak'
    $'\x01\x1b\x7f' $'\xc3\xbc\xff\xfe' "-" "--" "--help" "-h" "(unique-tag:=/@*\$+-)"
    "chain123.tmp" "*" "?")
for i in $(seq 1 179); do ARGS+=("argument$i"); done
# Last: 31 characters that end in a hand-off file name but lack the marker's first character.
ARGS+=('unique-tag:=/@*$+-)chain123.tmp')
[ "${#ARGS[@]}" = 200 ] || fail "made ${#ARGS[@]} arguments, not 200"

LONG=$(yes $'flyby-%s-\xfc-' | tr -d '\n' | head -c 100000)
[ "${#LONG}" = 100000 ] || fail "the long argument has ${#LONG} bytes"

# no_report WHAT: no error report is on the screen.
no_report() {
    local box
    box=$(xdotool search --name 'Error' 2>/dev/null | head -n 1)
    [ -z "$box" ] || fail "$1: an error report came up: $(xdotool getwindowname "$box")"
}

start_flyby_with "$FLYBY" "${ARGS[@]}"
[ "$(tr -cd '\0' <"/proc/$FLYBY_PID/cmdline" | wc -c)" = 201 ] ||
    fail "the program did not get 200 arguments"
wait_for_screen prompt "200 arguments: the title and mass prompt"
no_report "200 arguments"
press 3 0 Return
wait_for_screen asked30 "200 arguments: the j/n prompt after the flight of mass 30" 60
press n Return
wait_for_screen anykey30 "200 arguments: \"Press any key to continue\""
press x
expect_flyby_exit "200 arguments: the key after \"Press any key to continue\""
echo "ok: 200 arguments: a run to the end, status 0"

start_flyby_with "$FLYBY" "$LONG"
[ "$(wc -c <"/proc/$FLYBY_PID/cmdline")" -gt 100000 ] ||
    fail "the program did not get the long argument"
wait_for_screen prompt "one argument of 100 000 bytes: the title and mass prompt"
no_report "one argument of 100 000 bytes"
"$TOOLS/x-close-window" "$FLYBY_WIN" || fail "could not send the close request"
expect_flyby_exit "one argument of 100 000 bytes: the close request"
echo "ok: one argument of 100 000 bytes: closed at the mass prompt, status 0"
echo "PASS"
