#include "runner/key_script.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "core/stop.h"
#include "input/key_buffer.h"
#include "input/key_codes.h"
#include "input/keyboard.h"
#include "present/frame_slots.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool fail(std::string* error, size_t at, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at offset %zu (escapes: \\r \\b \\t \\e \\\\ \\xNN)", what,
                  at);
    *error = text;
    return false;
}

}  // namespace

bool parse_key_script(const char* text, std::vector<uint8_t>* keys, std::string* error) {
    keys->clear();
    for (size_t i = 0; text[i] != 0; ++i) {
        if (text[i] != '\\') {
            keys->push_back(static_cast<uint8_t>(text[i]));
            continue;
        }
        const size_t at = i;
        switch (text[++i]) {
            case 'r':
                keys->push_back(13);
                break;
            case 'b':
                keys->push_back(8);
                break;
            case 't':
                keys->push_back(9);
                break;
            case 'e':
                keys->push_back(27);
                break;
            case '\\':
                keys->push_back('\\');
                break;
            case 'x': {
                const int high = hex_value(text[i + 1]);
                const int low = high < 0 ? -1 : hex_value(text[i + 2]);
                if (low < 0) return fail(error, at, "\\x needs two hex digits");
                keys->push_back(static_cast<uint8_t>(high * 16 + low));
                i += 2;
                break;
            }
            case 0:
                return fail(error, at, "a lone backslash ends the keys");
            default:
                return fail(error, at, "unknown escape");
        }
    }
    return true;
}

std::string quote_bytes(const uint8_t* bytes, size_t count) {
    std::string out = "\"";
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (b) {
            case 13:
                out += "\\r";
                break;
            case 8:
                out += "\\b";
                break;
            case 9:
                out += "\\t";
                break;
            case 27:
                out += "\\e";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (b >= 32 && b < 127 && b != '"') {
                    out += static_cast<char>(b);
                } else {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", b);
                    out += hex;
                }
        }
    }
    out += '"';
    return out;
}

int32_t key_code_of_byte(uint8_t byte) {
    return byte == 127 ? KEY_DELETE : byte;
}

KeyFeeder make_key_feeder(std::vector<uint8_t> keys) {
    // Waiting for a "take" of nothing makes the first key wait for an empty poll too.
    return KeyFeeder{std::move(keys), 0, true, 0, false, 0};
}

bool all_keys_fed(const KeyFeeder& feeder) {
    return feeder.next >= feeder.keys.size();
}

bool feed_next_key(KeyFeeder* feeder) {
    if (all_keys_fed(*feeder)) return false;
    if (feeder->awaiting_take) {
        if (key_buffer_count() != 0) return false;
        // The key is gone. An empty poll that looked before the key arrived but counted late
        // was counted before the key was taken, so the acquire load of the head above makes it
        // part of this count: only polls made after the take are waited for.
        feeder->empty_reads_seen = empty_key_reads.load(std::memory_order_acquire);
        feeder->awaiting_take = false;
        return false;
    }
    if (!feeder->poll_seen) {
        if (empty_key_reads.load(std::memory_order_acquire) == feeder->empty_reads_seen)
            return false;
        feeder->poll_seen = true;
        feeder->ticks_at_poll = blink_ticks.load();
        return false;
    }
    // Two produce ticks after the poll the frame shows what the program drew before it; a
    // resting runtime loop has already looked at the screen as it is and stops the count.
    if (blink_ticks.load() - feeder->ticks_at_poll < 2 && !runtime_loop_rests()) return false;
    feeder->poll_seen = false;
    const int32_t code = key_code_of_byte(feeder->keys[feeder->next++]);
    key_press(code);
    key_release(code);
    feeder->awaiting_take = true;
    return true;
}
