// Keystrokes typed by a script instead of a person, for running the program without a screen.
//
// A script is text with the escapes \r (Enter), \b (Backspace), \t (Tab), \e (Escape), \\ and
// \xNN (any byte, two hex digits); every other byte stands for itself. The keys go through the
// same keyboard intake as the window's key callbacks, one at a time: a key is typed only after
// the program has taken the previous one and has then polled the keyboard and found it empty.
// Keys typed ahead would otherwise sit in the key buffer, where the end-of-program prompt,
// which discards waiting keys, could swallow them. As a person reads the screen before typing,
// the key also waits until a frame has been produced from the screen as it stood at that poll,
// so a recording holds every screen that waited for a key, the last one above all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of a script; false with a message in *error for an unknown or unfinished escape.
bool parse_key_script(const char* text, std::vector<uint8_t>* keys, std::string* error);
// The bytes between double quotes, written with the script escapes wherever a byte is not
// printable ASCII (a double quote becomes \x22), so that the text reads back as the same bytes.
std::string quote_bytes(const uint8_t* bytes, size_t count);

// The key code the window's character callback delivers for a typed byte: the byte itself,
// except 127, which is the Delete key.
int32_t key_code_of_byte(uint8_t byte);

struct KeyFeeder {
    std::vector<uint8_t> keys;
    size_t next;                // index of the next key to type
    bool awaiting_take;         // the last typed key may still wait in the key buffer
    uint64_t empty_reads_seen;  // empty_key_reads after the last typed key was taken
    bool poll_seen;             // the program has polled an empty keyboard since
    int32_t ticks_at_poll;      // blink_ticks when that poll was noticed
};

KeyFeeder make_key_feeder(std::vector<uint8_t> keys);
// One step, called repeatedly by the thread that types: types the next key (a press and a
// release) when the program has taken the previous one, has polled an empty keyboard since,
// and two produce ticks have passed after that poll was noticed (the first may have been
// under way already). True when a key was typed.
bool feed_next_key(KeyFeeder* feeder);
bool all_keys_fed(const KeyFeeder& feeder);
