// Substrings, case and number texts. A consumed temporary that owns heap storage is reused in
// place; any other argument is copied into a new temporary.
#include <cstdio>
#include <cstring>

#include "values/rt_string.h"
#include "values/string_internal.h"

namespace {

// A new temporary with length bytes of s from offset; s is freed when it is temporary.
RtString* copy_range(RtString* s, int32_t offset, int32_t length) {
    RtString* r = string_new(length, true);  // may move s: read its data afterwards
    if (length > 0) std::memcpy(r->data, s->data + offset, static_cast<size_t>(length));
    if (s->is_temporary) string_free(s);
    return r;
}

RtString* take_range(RtString* s, int32_t offset, int32_t length) {
    if (offset == 0 && length == s->length) return s;
    if (is_reusable_in_place(s)) {
        s->data += offset;
        s->length = length;
        return s;
    }
    return copy_range(s, offset, length);
}

void upper_bytes(uint8_t* data, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (data[i] >= 'a' && data[i] <= 'z') data[i] &= static_cast<uint8_t>(~0x20);
}

// A temporary of the given capacity holding the formatted text.
RtString* number_text(int32_t capacity, const char* text, int written) {
    if (written < 0) written = 0;
    if (written > capacity) written = capacity;
    RtString* r = string_new(capacity, true);
    std::memcpy(r->data, text, static_cast<size_t>(written));
    r->length = written;
    return r;
}

}  // namespace

RtString* string_upper(RtString* s) {
    if (s->length == 0) return s;
    if (is_reusable_in_place(s)) {
        upper_bytes(s->data, s->length);
        return s;
    }
    RtString* r = copy_range(s, 0, s->length);
    upper_bytes(r->data, r->length);
    return r;
}

RtString* string_right(RtString* s, int32_t n) {
    if (n < 0) n = 0;
    if (n > s->length) n = s->length;
    return take_range(s, s->length - n, n);
}

RtString* string_mid(RtString* s, int32_t start, int32_t length, bool length_given) {
    int64_t from = start;
    int64_t count;
    if (length_given) {
        count = length;
        if (from <= 0) {
            count -= 1 - from;
            from = 1;
        }
        if (count <= 0 || from > s->length) {
            from = 1;
            count = 0;
        } else if (from + count > s->length) {
            count = s->length - from + 1;
        }
    } else {
        if (from <= 0) from = 1;
        count = s->length - from + 1;
        if (count <= 0) {
            from = 1;
            count = 0;
        }
    }
    return take_range(s, static_cast<int32_t>(from - 1), static_cast<int32_t>(count));
}

RtString* string_ltrim(RtString* s) {
    if (s->length == 0 || s->data[0] != ' ') return s;
    int32_t spaces = 1;
    while (spaces < s->length && s->data[spaces] == ' ') ++spaces;
    return take_range(s, spaces, s->length - spaces);
}

RtString* string_from_int(int32_t value) {
    char text[16];
    return number_text(11, text, std::snprintf(text, sizeof text, "% i", value));
}

RtString* string_from_byte(uint32_t value) {
    char text[8];
    return number_text(4, text, std::snprintf(text, sizeof text, " %u", value & 0xFFu));
}
