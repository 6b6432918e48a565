#!/usr/bin/env bash
# Every key a user can press, at every prompt. At the mass prompt and at the j/n prompt comes a
# barrage of real keystrokes: letters, digits, punctuation, F1-F12, the cursor and editing keys,
# the keypad, Tab, Escape and Backspace, each plain and with Shift, Ctrl and Alt held, the
# letters with Ctrl+Shift too, and the modifiers alone. It neither ends nor upsets the program:
# Backspace then empties the line again, the screen is exactly the headless runner's frame for
# that prompt, and a valid answer carries on as usual. Left out are the keys that end or hold the
# program on purpose (Ctrl+Break, Alt+F4, Pause, Alt+Enter) and those that answer the prompt
# (Enter, keypad Enter, Ctrl+M). At "Press any key to continue", keys that give no keystroke
# (modifiers alone, Alt+Tab, Alt+Escape, Alt+Space) do not end the program; the barrage does,
# with status 0.
source "$(dirname "$0")/lib.sh"
FLYBY="$1"
use_runner

make_mass30_references

start_xvfb

KEYS=({a..z} {0..9} minus equal bracketleft bracketright backslash semicolon apostrophe grave
    comma period slash space F{1..12} Up Down Left Right Home End Insert Delete Prior Next Tab
    Escape BackSpace KP_{0..9} KP_Decimal KP_Divide KP_Multiply KP_Subtract KP_Add KP_Insert
    KP_End KP_Down KP_Next KP_Left KP_Begin KP_Right KP_Home KP_Up KP_Prior KP_Delete)
# without KEY...: the keys less those named
without() {
    local key skip
    for key in "${KEYS[@]}"; do
        for skip in "$@"; do [ "$key" = "$skip" ] && continue 2; done
        echo "$key"
    done
}
# The barrage as xdotool arguments: every key plain, then with Shift, Ctrl, Alt and Ctrl+Shift
# held down (Ctrl+Shift for the letters), then the modifiers alone.
# shellcheck disable=SC2207 # key names have no spaces
BARRAGE=(key --delay 5 "${KEYS[@]}"
    keydown shift key --delay 5 "${KEYS[@]}" keyup shift
    keydown ctrl key --delay 5 $(without m) keyup ctrl
    keydown alt key --delay 5 $(without F4) keyup alt
    keydown ctrl+shift key --delay 5 {a..l} {n..z} keyup ctrl+shift
    key --delay 5 Shift_L Shift_R Control_L Control_R Alt_L)
BARRAGE_KEYS=$((4 * ${#KEYS[@]} - 2 + 25 + 5))

# barrage WHAT: every key of the barrage, quickly (keys the full key buffer drops are lost as
# they would be from a fast typist); the program must still run afterwards.
barrage() {
    local start="$EPOCHREALTIME"
    xdotool windowfocus --sync "$FLYBY_WIN" 2>/dev/null
    xdotool "${BARRAGE[@]}" 2>/dev/null || fail "$1: xdotool could not press the keys"
    sleep 0.5
    kill -0 "$FLYBY_PID" 2>/dev/null || fail "$1: the program ended: $(cat "$E2E_TMP/flyby.log")"
    echo "ok: $1: $BARRAGE_KEYS keys in" \
        "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
}

# empty_line NAME WHAT: Backspace until the window shows the runner's frame NAME again.
empty_line() {
    local deadline=$((SECONDS + 30)) rounds=0
    wait_reference "$1"
    until "$TOOLS/x-grab-window" "$FLYBY_WIN" "$E2E_TMP/line.png" "$FLYBY_REFS/$1.png" \
        >/dev/null; do
        [ "$SECONDS" -ge "$deadline" ] && break
        kill -0 "$FLYBY_PID" 2>/dev/null ||
            fail "$2: the program ended: $(cat "$E2E_TMP/flyby.log")"
        # shellcheck disable=SC2046
        xdotool key --delay 5 $(printf 'BackSpace %.0s' {1..80}) 2>/dev/null
        rounds=$((rounds + 1))
        sleep 0.3
    done
    wait_for_screen "$1" "$2: the line emptied with Backspace ($rounds times 80)"
    echo "ok: $2: the line emptied with Backspace ($rounds times 80), the runner's frame again"
}

start_flyby_with "$FLYBY"
wait_for_screen prompt "the mass prompt"
barrage "the mass prompt"
empty_line prompt "the mass prompt"
press 3 0 Return
wait_for_screen asked30 "the j/n prompt after the flight of mass 30" 60
echo "ok: the mass prompt took the barrage and then the mass 30"

barrage "the j/n prompt"
empty_line asked30 "the j/n prompt"
press n Return
wait_for_screen anykey30 "\"Press any key to continue\" after n"
echo "ok: the j/n prompt took the barrage and then n"

press Shift_L Control_L Alt_L alt+Tab alt+Escape alt+space
sleep 0.5
wait_for_screen anykey30 "keys that give no keystroke at \"Press any key to continue\"" 5
echo "ok: modifiers alone, Alt+Tab, Alt+Escape and Alt+Space do not end the program"

start="$EPOCHREALTIME"
xdotool "${BARRAGE[@]}" 2>/dev/null &
typist=$!
E2E_PIDS+=("$typist")
expect_flyby_exit "the barrage at \"Press any key to continue\""
took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
echo "ok: the barrage ended the program with status 0, $took s after xdotool started"
kill "$typist" 2>/dev/null
echo "PASS"
