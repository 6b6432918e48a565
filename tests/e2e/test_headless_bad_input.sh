#!/usr/bin/env bash
# Whatever is typed, the program neither crashes nor hangs, and the screen shows only what the
# line editor accepted: every byte from 1 to 255 at the mass prompt and at the j/n prompt
# (test_headless_any_key.sh has them at "Press any key to continue"); lines longer than a field
# or the editor takes; answers that are almost "j". Every run to the end has status 0. The
# screen is read as a map of the text cells that hold anything (frame_cells.py): no font needed.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
HEADLESS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}/flyby-headless"
CELLS="$(dirname "$0")/frame_cells.py"
[ -x "$HEADLESS" ] || fail "no flyby-headless next to $FLYBY"
command -v python3 >/dev/null || fail "python3 is needed to read the frames"

TITLE="Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang"
# The u-umlaut (one byte, 0x81) fills its cell like any letter.
MASS_PROMPT="Wert fur Sonnenmasse eingeben [ 1 (kleine Masse)...30(grosse Masse) ]"
REFUSED="Unsinnige Eingabe, nochmals..."
AGAIN="Neue Werteingabe ? (j/n)"
PRESS="Press any key to continue"

# repeat TEXT COUNT
repeat() {
    local out="" i
    for ((i = 0; i < $2; i++)); do out+="$1"; done
    printf '%s' "$out"
}

# every_byte_typed ERASE: keys for every byte from 1 to 255 except Enter, 16 at a time, each
# group followed by ERASE (Backspaces enough to empty the line again).
every_byte_typed() {
    local keys="" b
    for ((b = 1; b <= 255; b++)); do
        [ "$b" = 13 ] && continue
        keys+=$(printf '\\x%02X' "$b")
        [ $((b % 16)) = 0 ] && keys+="$1"
    done
    printf '%s' "$keys$1"
}

# cells TEXT: the cell map a row of TEXT reads as
cells() {
    local text="$1" out="" i
    for ((i = 0; i < ${#text}; i++)); do
        [ "${text:i:1}" = " " ] && out+="." || out+="#"
    done
    printf '%s' "$out"
}

# expect_row MAP_FILE ROW TEXT WHAT: row ROW (1-based) starts with the cells of TEXT, and the
# cells after it are empty up to column 30 at least (where anything typed and erased again
# would have been). Only that much of the row is compared: the body's trail crosses the rows
# further right.
expect_row() {
    local want
    want=$(cells "$3")
    while [ ${#want} -lt 80 ] && { [ ${#want} -lt 30 ] || [ ${#want} = ${#3} ]; }; do want+="."; done
    local got
    got=$(sed -n "$2p" "$1")
    [ "${got:0:${#want}}" = "$want" ] ||
        fail "$4: row $2 reads ${got:0:${#want}}, not $want (\"$3\"); the screen:"$'\n'"$(cat "$1")"
}

# Each key sequence runs twice: once to the program's end, which must come with status 0, and
# once left waiting at "Press any key to continue" until a time-out, for the screen. A frame is
# made only every other runtime loop pass and the end makes none, so the last frame of a run
# that ends at once may lag behind the screen; after the time-out it cannot.

# start NAME KEYS [TIMEOUT]: the runner in the background; NAME.status, NAME.out, NAME.err and,
# with a time-out, the last frame's cell map in NAME.map
start() {
    local name="$1" keys="$2" timeout="${3:-}"
    (
        "$HEADLESS" --keys "$keys" --speed 20 --timeout "${timeout:-50}" --variables \
            ${timeout:+--frame "$E2E_TMP/$name.png"} >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err"
        echo $? >"$E2E_TMP/$name.status"
        [ -n "$timeout" ] && python3 "$CELLS" "$E2E_TMP/$name.png" >"$E2E_TMP/$name.map"
    ) &
}

# ended NAME WHAT: status 0 and nothing reported
ended() {
    local status
    status=$(cat "$E2E_TMP/$1.status")
    [ "$status" = 0 ] || fail "$2: runner status $status: $(cat "$E2E_TMP/$1.err")"
    [ -s "$E2E_TMP/$1.err" ] && fail "$2: unexpected report: $(cat "$E2E_TMP/$1.err")"
    return 0
}

# waited NAME WHAT: stopped by the time-out while waiting for a key, its screen read
waited() {
    local status
    status=$(cat "$E2E_TMP/$1.status")
    [ "$status" = 124 ] || fail "$2: the run left waiting gave status $status: $(cat "$E2E_TMP/$1.err")"
    grep -q "message box" "$E2E_TMP/$1.err" && fail "$2: a message box came up: $(cat "$E2E_TMP/$1.err")"
    [ -s "$E2E_TMP/$1.map" ] || fail "$2: the last frame cannot be read"
}

# expect_variable NAME LINE WHAT
expect_variable() {
    grep -qxF "$2" "$E2E_TMP/$1.out" || fail "$3: no \"$2\" among the variables: $(cat "$E2E_TMP/$1.out")"
}

# The mass prompt: every byte, erased again; an empty line (0); 300 ones, of which the field
# takes the 39 that a single can hold (1.1e38); 0.5 and 31; then 30, which runs the body out by
# the y limit.
MASS_KEYS="$(every_byte_typed "$(repeat '\b' 24)")\\r$(repeat 1 300)\\r0.5\\r31\\r30\\rn\\r"
# The j/n prompt: every byte, erased again (a Tab adds up to 8 spaces); answers that are almost
# "j" and an empty one ask again; 300 letters, of which the line takes 255; then n.
ANSWER_KEYS="30\\r$(every_byte_typed "$(repeat '\b' 32)")J\\rja\\rj \\r\\r$(repeat a 300)\\rn\\r"
start mass "${MASS_KEYS}x"
start answer "${ANSWER_KEYS}x"
start mass_screen "$MASS_KEYS" 25
start answer_screen "$ANSWER_KEYS" 25
wait

ended mass "every byte at the mass prompt"
expect_variable mass "m=30 (0x41f00000)" "every byte at the mass prompt"
expect_variable mass "t=1780 (0x44de8000)" "every byte at the mass prompt"
expect_variable mass 'answer="n"' "every byte at the mass prompt"
waited mass_screen "every byte at the mass prompt"
row=1
for text in "$TITLE" "" "$MASS_PROMPT" "? " "$REFUSED" "? $(repeat 1 39)" "$REFUSED" "? 0.5" \
    "$REFUSED" "? 31" "$REFUSED" "? 30" "$AGAIN" "? n"; do
    expect_row "$E2E_TMP/mass_screen.map" "$row" "$text" "every byte at the mass prompt"
    row=$((row + 1))
done
expect_row "$E2E_TMP/mass_screen.map" 30 "$PRESS" "every byte at the mass prompt"

ended answer "every byte at the j/n prompt"
expect_variable answer "t=1780 (0x44de8000)" "every byte at the j/n prompt"
expect_variable answer 'answer="n"' "every byte at the j/n prompt"
waited answer_screen "every byte at the j/n prompt"
row=4
for text in "? 30" "$AGAIN" "? J" "$AGAIN" "? ja" "$AGAIN" "? j " "$AGAIN" "? " "$AGAIN" \
    "? $(repeat a 78)" "$(repeat a 80)" "$(repeat a 80)" "$(repeat a 17)" "$AGAIN" "? n"; do
    expect_row "$E2E_TMP/answer_screen.map" "$row" "$text" "every byte at the j/n prompt"
    row=$((row + 1))
done
expect_row "$E2E_TMP/answer_screen.map" 30 "$PRESS" "every byte at the j/n prompt"

echo "PASS"
