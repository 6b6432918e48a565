#!/usr/bin/env bash
# Odd command lines and hand-off files through the runner: no arguments, very many, a very long
# one, tails that look like a hand-off but are none, a hand-off file that is missing, a folder,
# a pipe, unreadable, empty, cut short, garbage, or one that leaves a screen too low for a text
# row. Every run ends with status 0 (an error report is answered No), and where the program
# runs on it reaches its normal end. The runner looks for the hand-off file in its own folder,
# so each case gets a folder with its own link to the runner.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
HEADLESS="${FLYBY_BIN_DIR:-$(dirname "$FLYBY")}/flyby-headless"
CORPUS="$(dirname "$0")/../fuzz/corpus/hand_off"
[ -x "$HEADLESS" ] || fail "no flyby-headless next to $FLYBY"
[ -d "$CORPUS" ] || fail "no hand-off corpus at $CORPUS"
command -v python3 >/dev/null || fail "python3 is needed to write the hand-off files"

MARKER='(unique-tag:=/@*$+-)'
mkdir -p "$E2E_TMP/bin" && cp "$HEADLESS" "$E2E_TMP/bin/flyby-headless" || fail "cannot copy the runner"

# new_case NAME -> a fresh folder with the runner in it
new_case() {
    local dir="$E2E_TMP/case_$1"
    mkdir -p "$dir" || fail "cannot make $dir"
    ln "$E2E_TMP/bin/flyby-headless" "$dir/flyby-headless" 2>/dev/null ||
        cp "$E2E_TMP/bin/flyby-headless" "$dir/flyby-headless" || fail "cannot place the runner in $dir"
    echo "$dir"
}

# start NAME [-- program arguments]: the runner in the case folder, in the background; mass 30
# and n when the program gets that far. NAME.status, NAME.out, NAME.err in the case folder.
# With RUN_AS set, runs as that user (see the unreadable file).
start() {
    local name="$1" dir="$E2E_TMP/case_$1"
    shift
    while [ "$(jobs -rp | wc -l)" -ge 12 ]; do wait -n; done
    (
        ${RUN_AS:-} "$dir/flyby-headless" --keys '30\rn\rx' --speed 50 --timeout 40 --variables \
            "$@" >"$dir/out" 2>"$dir/err"
        echo $? >"$dir/status"
    ) &
}

# status_of NAME, err_of NAME
status_of() { cat "$E2E_TMP/case_$1/status"; }
err_of() { cat "$E2E_TMP/case_$1/err"; }

# ran_through NAME WHAT: status 0, no report, and the body went out by the y limit
ran_through() {
    local s
    s=$(status_of "$1")
    [ "$s" = 0 ] || fail "$2: runner status $s: $(err_of "$1")"
    [ -s "$E2E_TMP/case_$1/err" ] && fail "$2: unexpected report: $(err_of "$1")"
    grep -qx "t=1780 (0x44de8000)" "$E2E_TMP/case_$1/out" ||
        fail "$2: the program did not run mass 30 to its end: $(cat "$E2E_TMP/case_$1/out")"
}

# reported NAME CODE MESSAGE WHAT: status 0 and exactly the report of error CODE before the
# first statement, answered No; the program stopped there (its variables never set).
reported() {
    local s expected
    s=$(status_of "$1")
    [ "$s" = 0 ] || fail "$4: runner status $s: $(err_of "$1")"
    expected=$(printf 'flyby-headless: message box "Unhandled Error #%s": Line: 1 (in main module)\n%s\nContinue? [answered No]' "$2" "$3")
    [ "$(err_of "$1")" = "$expected" ] || fail "$4: the report reads \"$(err_of "$1")\", not \"$expected\""
    grep -qx "t=0 (0x00000000)" "$E2E_TMP/case_$1/out" && grep -qx "m=0 (0x00000000)" "$E2E_TMP/case_$1/out" ||
        fail "$4: the program ran on after the report: $(cat "$E2E_TMP/case_$1/out")"
}

# hand_off_file PATH WORDS...: writes little-endian 32-bit words
hand_off_file() {
    local path="$1"
    shift
    python3 -c 'import struct, sys; open(sys.argv[1], "wb").write(b"".join(struct.pack("<i", int(w)) for w in sys.argv[2:]))' \
        "$path" "$@" || fail "cannot write $path"
}

# --- command lines without a hand-off ---------------------------------------------------------
new_case none >/dev/null
start none
new_case many >/dev/null
# shellcheck disable=SC2046
start many -- $(seq 1 200)
new_case long >/dev/null
start long -- "$(head -c 100000 /dev/zero | tr '\0' x)"
# Tails that only look like a hand-off; a file of that name lies ready and must stay untouched.
# (The file name would be the last 12 characters.)
TAILS=("${MARKER}chainabc.tmp" "${MARKER}chain12a.tmp" "${MARKER}chain123.TMP" "${MARKER}chain1234.tmp"
    "${MARKER}chain12.tmp" "${MARKER%)}chain123.tmp" "${MARKER}chain/...tmp")
for i in "${!TAILS[@]}"; do
    dir=$(new_case "tail$i")
    name="${TAILS[i]: -12}"
    case "$name" in */*) ;; *) cp "$CORPUS/text_80x25" "$dir/$name" ;; esac
    # The tail after 200 arguments, and alone.
    # shellcheck disable=SC2046
    start "tail$i" -- $(seq 1 200) "${TAILS[i]}"
    new_case "tail${i}_alone" >/dev/null
    start "tail${i}_alone" -- "${TAILS[i]}"
done

# --- hand-off files that cannot be read ----------------------------------------------------------
# Missing: the report, then nothing more.
new_case missing >/dev/null
start missing -- "${MARKER}chain999.tmp"
dir=$(new_case folder)
mkdir "$dir/chain123.tmp"
start folder -- "${MARKER}chain123.tmp"
dir=$(new_case pipe)
mkfifo "$dir/chain123.tmp" || fail "cannot make a pipe"
start pipe -- "${MARKER}chain123.tmp"
dir=$(new_case dangling)
ln -s "$dir/nowhere" "$dir/chain123.tmp"
start dangling -- "${MARKER}chain123.tmp"
# Unreadable: permissions do not hold for root, so root runs this case as nobody.
dir=$(new_case unreadable)
cp "$CORPUS/text_80x25" "$dir/chain123.tmp" && chmod 000 "$dir/chain123.tmp"
if [ "$(id -u)" = 0 ]; then
    if command -v setpriv >/dev/null; then
        chmod 755 "$E2E_TMP" "$dir"
        RUN_AS="setpriv --reuid=65534 --regid=65534 --clear-groups" start unreadable -- "${MARKER}chain123.tmp"
    else
        echo "no setpriv: the unreadable file is not tried as root"
        rm -rf "$dir"
    fi
else
    start unreadable -- "${MARKER}chain123.tmp"
fi

# --- hand-off files that are read -----------------------------------------------------------
dir=$(new_case empty)
: >"$dir/chain123.tmp"
start empty -- x "${MARKER}chain123.tmp"
# A custom mode-12 screen lower than one text cell: the program keeps it (mode 12 already),
# and its end has no row for "Press any key to continue", yet a key must still end it.
for height in 1 15; do
    dir=$(new_case "low$height")
    hand_off_file "$dir/chain123.tmp" 512 0 257 12 640 "$height" 511 0
    start "low$height" -- "${MARKER}chain123.tmp"
done
# A complete text screen cut short at several places, and garbage of several sizes.
size=$(stat -c %s "$CORPUS/text_80x25")
CUTS=(1 4 8 12 16 20 200 4100 $((size / 2)) $((size - 4)) $((size - 1)))
for cut in "${CUTS[@]}"; do
    dir=$(new_case "cut$cut")
    head -c "$cut" "$CORPUS/text_80x25" >"$dir/chain123.tmp"
    start "cut$cut" -- "${MARKER}chain123.tmp"
done
for n in 16 300 5000 40000; do
    dir=$(new_case "garbage$n")
    python3 -c 'import random, sys; r = random.Random(int(sys.argv[2])); open(sys.argv[1], "wb").write(bytes(r.randrange(256) for _ in range(int(sys.argv[2]))))' \
        "$dir/chain123.tmp" "$n" || fail "cannot write garbage"
    start "garbage$n" -- "${MARKER}chain123.tmp"
done
# Every file of the hand-off reader's fuzzing corpus.
CORPUS_FILES=()
for f in "$CORPUS"/*; do
    name=$(basename "$f")
    CORPUS_FILES+=("$name")
    dir=$(new_case "corpus_$name")
    cp "$f" "$dir/chain123.tmp"
    start "corpus_$name" -- "${MARKER}chain123.tmp"
done
wait

# --- what each run showed ---------------------------------------------------------------------
ran_through none "no arguments"
ran_through many "200 arguments"
ran_through long "a 100000-character argument"
for i in "${!TAILS[@]}"; do
    ran_through "tail$i" "200 arguments, then \"${TAILS[i]}\""
    ran_through "tail${i}_alone" "\"${TAILS[i]}\" alone"
    name="${TAILS[i]: -12}"
    case "$name" in
        */*) ;;
        *) cmp -s "$CORPUS/text_80x25" "$E2E_TMP/case_tail$i/$name" ||
            fail "\"${TAILS[i]}\" is no hand-off, yet the file $name was touched" ;;
    esac
done

reported missing 53 "File not found" "a missing hand-off file"
reported folder 70 "Permission denied" "a folder named like a hand-off file"
[ -d "$E2E_TMP/case_folder/chain123.tmp" ] || fail "the folder named like a hand-off file is gone"
reported pipe 70 "Permission denied" "a pipe named like a hand-off file"
reported dangling 53 "File not found" "a dangling link named like a hand-off file"
if [ -d "$E2E_TMP/case_unreadable" ]; then
    reported unreadable 70 "Permission denied" "an unreadable hand-off file"
    [ -e "$E2E_TMP/case_unreadable/chain123.tmp" ] || fail "the unreadable hand-off file was deleted"
fi

ran_through empty "an empty hand-off file"
[ -e "$E2E_TMP/case_empty/chain123.tmp" ] && fail "the empty hand-off file was not deleted"
for height in 1 15; do
    ran_through "low$height" "a hand-off to a 640 x $height screen"
done

# read_or_reported NAME WHAT: status 0; either the program ran through (and the file is gone) or
# an error was reported before the first statement.
read_or_reported() {
    local s
    s=$(status_of "$1")
    [ "$s" = 0 ] || fail "$2: runner status $s: $(err_of "$1")"
    if [ -s "$E2E_TMP/case_$1/err" ]; then
        grep -q '^flyby-headless: message box "Unhandled Error #[0-9]*": Line: 1 (in main module)$' \
            "$E2E_TMP/case_$1/err" || fail "$2: unexpected report: $(err_of "$1")"
        grep -qx "t=0 (0x00000000)" "$E2E_TMP/case_$1/out" ||
            fail "$2: the program ran on after the report: $(cat "$E2E_TMP/case_$1/out")"
    else
        ran_through "$1" "$2"
        [ -e "$E2E_TMP/case_$1/chain123.tmp" ] && fail "$2: the hand-off file was not deleted"
    fi
    return 0
}
for cut in "${CUTS[@]}"; do read_or_reported "cut$cut" "a text screen cut after $cut bytes"; done
for n in 16 300 5000 40000; do read_or_reported "garbage$n" "$n bytes of garbage"; done
for name in "${CORPUS_FILES[@]}"; do read_or_reported "corpus_$name" "the corpus file $name"; done
echo "PASS"
