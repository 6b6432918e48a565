#!/usr/bin/env bash
# The trajectory for many masses, through the runner, against an independent reference
# (flyby_reference.py): every stored value rounded to single, intermediates in double. The
# number of steps (t), the state in which the body leaves (x, y, vx, vy) and the mass (the
# single of the typed text) must all agree bit for bit. The reference first proves itself on
# the worked first step of mass 1.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
HEADLESS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}/flyby-headless"
REFERENCE="$(dirname "$0")/flyby_reference.py"
[ -x "$HEADLESS" ] || fail "no flyby-headless next to $FLYBY"
command -v python3 >/dev/null || fail "python3 is needed for the reference"

# The program works its intermediates in extended precision, the reference in double. Both
# round every store to single, so a store could in principle land on the other side of a
# rounding boundary; for these masses no store ever does, so any difference at all is a
# fault: a wrong integration order, time step, constant, escape test or precision of a store.
# A failure names how many units in the last place apart the values are.

python3 "$REFERENCE" --check >"$E2E_TMP/check" 2>&1 ||
    fail "the reference does not reproduce the first step of mass 1: $(cat "$E2E_TMP/check")"

# runner_bits NAME FILE -> the 8 hex digits the runner printed for NAME
runner_bits() {
    sed -n "s/^$1=[^ ]* (0x\([0-9a-f]\{8\}\))$/\1/p" "$2"
}

# reference_bits NAME LINE -> the 8 hex digits of NAME in a reference line
reference_bits() {
    sed -n "s/.* $1=0x\([0-9a-f]\{8\}\) .*/\1/p" <<<" $2"
}

# ulps_apart HEX HEX -> the distance in units in the last place; fails for opposite signs
ulps_apart() {
    local a=$((16#$1)) b=$((16#$2))
    [ $(((a ^ b) & 0x80000000)) = 0 ] || return 1
    local d=$((a - b))
    echo "${d#-}"
}

# The typed mass, the same mass as the reference reads it, and what follows the run.
# "&H7" is a hexadecimal literal, "2.5e1" one with an exponent.
CASES=(
    "1|1"
    "2|2"
    "2.7|2.7"
    "5|5"
    "&H7|7"
    "10|10"
    "12.3|12.3"
    "17.5|17.5"
    "23.45|23.45"
    "2.5e1|25"
    "29.99|29.99"
    "30|30"
)

# run_mass NAME KEYS: the runner in the background, its output in $E2E_TMP/NAME.*
run_mass() {
    "$HEADLESS" --keys "$2" --speed 50 --timeout 50 --variables >"$E2E_TMP/$1.out" 2>"$E2E_TMP/$1.err"
    echo $? >"$E2E_TMP/$1.status"
}

n=0
for case in "${CASES[@]}"; do
    typed="${case%%|*}"
    run_mass "mass$n" "$typed\\rn\\rx" &
    n=$((n + 1))
    # Two or three at a time: each run mostly sleeps.
    while [ "$(jobs -rp | wc -l)" -ge 3 ]; do wait -n; done
done
# Starting again ("j") resets the body, but not the mass: the second mass counts.
run_mass again '30\rj\r2.7\rn\rx' &
wait

# check NAME TYPED REFERENCE_MASS
check() {
    local name="$1" typed="$2" mass="$3" out="$E2E_TMP/$1.out"
    local status
    status=$(cat "$E2E_TMP/$name.status")
    [ "$status" = 0 ] || fail "mass $typed: runner status $status: $(cat "$E2E_TMP/$name.err")"
    grep -q "message box" "$E2E_TMP/$name.err" && fail "mass $typed: a message box came up: $(cat "$E2E_TMP/$name.err")"
    local ref
    ref=$(python3 "$REFERENCE" "$mass") || fail "mass $typed: the reference failed"
    for v in m t; do
        [ "$(runner_bits $v "$out")" = "$(reference_bits $v "$ref")" ] ||
            fail "mass $typed: $v is $(grep "^$v=" "$out"), the reference has $(reference_bits $v "$ref") ($ref)"
    done
    local apart
    for v in x y vx vy; do
        apart=$(ulps_apart "$(runner_bits $v "$out")" "$(reference_bits $v "$ref")") ||
            fail "mass $typed: $v has the wrong sign: $(grep "^$v=" "$out"), reference $ref"
        [ "$apart" = 0 ] ||
            fail "mass $typed: $v is $apart units in the last place off: $(grep "^$v=" "$out"), reference $ref"
    done
    grep -qx 'answer="n"' "$out" || fail "mass $typed: the answer is not n: $(cat "$out")"
    echo "mass $typed: $(grep '^t=' "$out"), end state as the reference"
}

n=0
for case in "${CASES[@]}"; do
    check "mass$n" "${case%%|*}" "${case#*|}"
    n=$((n + 1))
done
check again "30, j, 2.7" 2.7
echo "PASS"
