// Making, freeing, assigning, joining and comparing strings.
#include "values/rt_string.h"

#include <cstdint>
#include <cstring>

#include "values/string_internal.h"

namespace {

constexpr int32_t ERROR_HEAP = 512;
constexpr int32_t ERROR_PERMANENT_AREA_FULL = 513;
constexpr int32_t ERROR_DESCRIPTORS_EXHAUSTED = 514;
constexpr int32_t DESCRIPTOR_SIZE = 4;

const uint8_t NO_TEXT[1] = {0};

void copy_bytes(uint8_t* to, const uint8_t* from, int32_t n) {
    if (n > 0) std::memmove(to, from, static_cast<size_t>(n));
}

// The area a destination's characters live in: its list, start, limit and used mark.
struct Area {
    StringList* list;
    uint8_t* start;
    uint8_t* limit;
    bool permanent;
};

Area area_of(const RtString* s) {
    if (s->in_permanent_area)
        return {&permanent_string_list, permanent_area.start,
                permanent_area.start + permanent_area.descriptor_top, true};
    return {&heap_string_list, string_heap.start, string_heap.start + string_heap.size, false};
}

void set_used_to_end_of(const Area& area, const RtString* s) {
    size_t end = static_cast<size_t>(s->data + s->length - area.start);
    if (area.permanent)
        permanent_area.used = static_cast<int32_t>(end);
    else
        string_heap.used = end;
}

// Gives d fresh room at the end of its area for n characters and copies s there.
void relocate(RtString* d, const RtString* s, int32_t n) {
    bool permanent = d->in_permanent_area;
    StringList* list = permanent ? &permanent_string_list : &heap_string_list;
    list->slots[d->list_index] = FREE_STRING_SLOT;
    if (permanent) {
        if (static_cast<int64_t>(permanent_area.used) + n > permanent_area.descriptor_top)
            compact_permanent_area(n);
    } else if (string_heap.used + static_cast<size_t>(n) > string_heap.size) {
        compact_string_heap(static_cast<size_t>(n));
    }
    append_to_string_list(list, d);
    if (permanent) {
        d->data = permanent_area.start + permanent_area.used;
        permanent_area.used += n;
    } else {
        d->data = string_heap.start + string_heap.used;
        string_heap.used += static_cast<size_t>(n);
    }
    d->length = n;
    copy_bytes(d->data, s->data, n);  // compaction has already moved s if it had to
}

// d becomes a copy of the longer s: in place when nothing live lies in the way, else at the
// end of the area.
void grow(RtString* d, const RtString* s) {
    const int32_t n = s->length;
    Area area = area_of(d);
    StringList* list = area.list;
    bool fits_in_area = area.limit - d->data >= n;
    if (d->list_index == list->count - 1) {
        if (fits_in_area) {
            copy_bytes(d->data, s->data, n);
            d->length = n;
            set_used_to_end_of(area, d);
            return;
        }
        relocate(d, s, n);
        return;
    }
    const RtString* next = nullptr;
    for (int32_t i = d->list_index + 1; i < list->count; ++i) {
        const RtString* e = list->slots[i];
        if (e == FREE_STRING_SLOT || (e == s && s->is_temporary)) continue;
        next = e;
        break;
    }
    if (next) {
        if (next->data - d->data >= n) {
            copy_bytes(d->data, s->data, n);
            d->length = n;
            return;
        }
    } else {
        list->count = d->list_index + 1;
        if (fits_in_area) {
            copy_bytes(d->data, s->data, n);
            d->length = n;
            set_used_to_end_of(area, d);
            return;
        }
    }
    relocate(d, s, n);
}

// string_free for a temporary an operation has consumed; a literal, the usual case, is done
// here without a call.
inline void free_consumed_temporary(RtString* s) {
    TemporaryStack& stack = temporary_stack;
    if (!s->is_read_only || !recycled_stack_has_room()) {
        string_free(s);
        return;
    }
    stack.slots[s->temporary_index] = FREE_STRING_SLOT;
    while (stack.slots[stack.height - 1] == FREE_STRING_SLOT) stack.height -= 1;
    string_record_pool.recycled[string_record_pool.recycled_count++] = s;
}

// d takes over the storage and the list slot of the temporary s; s's record is recycled.
void take_over(RtString* d, RtString* s) {
    StringList* list = d->in_permanent_area ? &permanent_string_list : &heap_string_list;
    list->slots[d->list_index] = FREE_STRING_SLOT;
    list->slots[s->list_index] = d;
    d->list_index = s->list_index;
    TemporaryStack& stack = temporary_stack;
    stack.slots[s->temporary_index] = FREE_STRING_SLOT;
    if (s->temporary_index == stack.height - 1) stack.height -= 1;
    d->data = s->data;
    d->length = s->length;
    recycle_string_record(s);
}

// string_new when something must be compacted or grown first.
[[gnu::noinline]] RtString* make_heap_string(int32_t length, bool temporary) {
    if (length < 0) fail_with_critical_error(ERROR_HEAP);
    StringHeap& heap = string_heap;
    size_t reserve = static_cast<size_t>(length) + STRING_SLACK;
    if (heap.used + reserve > heap.size) compact_string_heap(reserve);
    RtString* s = take_string_record();
    s->length = length;
    s->data = heap.start + heap.used;
    heap.used += reserve;
    append_to_string_list(&heap_string_list, s);
    if (temporary) register_temporary(s);
    return s;
}

// string_temp_from_literal for odd arguments or when the record pool or the stack must grow.
[[gnu::noinline]] RtString* make_literal(const void* text, int32_t length) {
    // A literal owns nothing, so a negative length can only mean "no characters".
    if (!text || length < 0) length = 0;
    RtString* s = take_string_record();
    s->data = text ? static_cast<uint8_t*>(const_cast<void*>(text)) : const_cast<uint8_t*>(NO_TEXT);
    s->length = length;
    s->is_read_only = 1;
    register_temporary(s);
    return s;
}

}  // namespace

RtString* string_new(int32_t length, bool temporary) {
    StringHeap& heap = string_heap;
    if (length < 0 || heap.used + static_cast<size_t>(length) + STRING_SLACK > heap.size ||
        !string_record_ready() || !string_list_has_room(heap_string_list) ||
        (temporary && !temporary_stack_has_room())) [[unlikely]]
        return make_heap_string(length, temporary);
    RtString* s = take_ready_string_record();
    s->length = length;
    s->data = heap.start + heap.used;
    heap.used += static_cast<size_t>(length) + STRING_SLACK;
    push_to_string_list(&heap_string_list, s);
    if (temporary) push_temporary(s);
    return s;
}

RtString* string_new_in_permanent_area(int32_t length, bool temporary) {
    if (length < 0) fail_with_critical_error(ERROR_PERMANENT_AREA_FULL);
    PermanentArea& area = permanent_area;
    if (static_cast<int64_t>(area.used) + length > area.descriptor_top)
        compact_permanent_area(length);
    RtString* s = take_string_record();
    if (static_cast<int64_t>(area.used) + length > area.descriptor_top)
        compact_permanent_area(length);
    s->length = length;
    s->data = area.start + area.used;
    area.used += length;
    s->in_permanent_area = 1;
    append_to_string_list(&permanent_string_list, s);
    if (temporary) {
        register_temporary(s);
        return s;
    }
    int32_t top = area.descriptor_top - DESCRIPTOR_SIZE;
    if (top < area.used) fail_with_critical_error(ERROR_DESCRIPTORS_EXHAUSTED);
    area.descriptor_top = top;
    s->descriptor = reinterpret_cast<uint16_t*>(area.start + top);
    s->descriptor_offset = top;
    write_descriptor(s);
    return s;
}

RtString* string_temp_from_literal(const void* text, int32_t length) {
    if (!text || length < 0 || string_record_pool.recycled_count == 0 ||
        !temporary_stack_has_room()) [[unlikely]]
        return make_literal(text, length);
    RtString* s = take_ready_string_record();
    s->data = static_cast<uint8_t*>(const_cast<void*>(text));
    s->length = length;
    s->is_read_only = 1;
    push_temporary(s);
    return s;
}

RtString* string_temp_from_cstr(const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    if (length > INT32_MAX) length = INT32_MAX;
    return string_temp_from_literal(text, static_cast<int32_t>(length));
}

void string_free(RtString* s) {
    s->field_binding = nullptr;
    if (s->temporary_index != 0) {
        TemporaryStack& stack = temporary_stack;
        stack.slots[s->temporary_index] = FREE_STRING_SLOT;
        while (stack.slots[stack.height - 1] == FREE_STRING_SLOT) stack.height -= 1;
    }
    if (is_fixed_or_read_only(s)) {
        recycle_string_record(s);
        return;
    }
    if (s->in_permanent_area) {
        StringList& list = permanent_string_list;
        list.slots[s->list_index] = FREE_STRING_SLOT;
        if (s->list_index == list.count - 1) list.count -= 1;
    } else {
        // Freeing at the end of the heap gives the space back at once, keeping the slack
        // behind the string that is now last.
        StringList& list = heap_string_list;
        StringHeap& heap = string_heap;
        list.slots[s->list_index] = FREE_STRING_SLOT;
        while (list.count > 0 && list.slots[list.count - 1] == FREE_STRING_SLOT) list.count -= 1;
        if (list.count > 0) {
            const RtString* last = list.slots[list.count - 1];
            size_t end = static_cast<size_t>(last->data + last->length - heap.start) + STRING_SLACK;
            heap.used = end < heap.size ? end : heap.size;
        } else {
            heap.used = 0;
        }
    }
    recycle_string_record(s);
}

namespace {

// string_assign in full: fixed destinations, take-over, growth past the next string.
[[gnu::noinline]] RtString* assign_in_general(RtString* d, RtString* s) {
    if (d == s) return d;
    if (d->is_fixed) {
        int32_t n = s->length < d->length ? s->length : d->length;
        copy_bytes(d->data, s->data, n);
        if (n < d->length) std::memset(d->data + n, ' ', static_cast<size_t>(d->length - n));
        if (s->is_temporary) string_free(s);
        return d;
    }
    bool same_area = (s->in_permanent_area != 0) == (d->in_permanent_area != 0);
    if (s->is_temporary && !is_fixed_or_read_only(s) && same_area) {
        take_over(d, s);
    } else {
        if (s->length <= d->length) {
            copy_bytes(d->data, s->data, s->length);
            d->length = s->length;
        } else {
            grow(d, s);
        }
        if (s->is_temporary) free_consumed_temporary(s);
    }
    write_descriptor(d);
    return d;
}

}  // namespace

RtString* string_assign(RtString* d, RtString* s) {
    // The common case, a literal or a variable copied into a destination that has room where
    // it is, runs with the copy last. A literal's characters are constant text, so its record
    // may be recycled before they are read.
    const int32_t n = s->length;
    bool copies_in_place = false;
    if (d != s && !d->is_fixed && (!s->is_temporary || s->is_read_only)) {
        if (n <= d->length) {
            copies_in_place = true;
        } else if (!d->in_permanent_area && d->list_index == heap_string_list.count - 1 &&
                   string_heap.start + string_heap.size - d->data >= n) {
            copies_in_place = true;  // the last heap string grows over free space
            string_heap.used = static_cast<size_t>(d->data + n - string_heap.start);
        }
    }
    if (!copies_in_place) return assign_in_general(d, s);
    const uint8_t* from = s->data;
    d->length = n;
    if (s->is_temporary) free_consumed_temporary(s);
    write_descriptor(d);
    copy_bytes(d->data, from, n);
    return d;
}

RtString* string_concat(RtString* a, RtString* b) {
    if (b->length == 0) return a;
    if (a->length == 0) return b;
    int64_t length = static_cast<int64_t>(a->length) + b->length;
    if (length > INT32_MAX) fail_with_critical_error(ERROR_HEAP);
    RtString* r = string_new(static_cast<int32_t>(length), true);  // may move a and b
    copy_bytes(r->data, a->data, a->length);
    copy_bytes(r->data + a->length, b->data, b->length);
    if (a->is_temporary) string_free(a);
    if (b->is_temporary && b != a) string_free(b);
    return r;
}

int32_t string_equal(const RtString* a, const RtString* b) {
    if (a->length != b->length) return 0;
    if (a->length > 0 && std::memcmp(a->data, b->data, static_cast<size_t>(a->length)) != 0)
        return 0;
    return -1;
}

int32_t string_not_equal(const RtString* a, const RtString* b) {
    return string_equal(a, b) ? 0 : -1;
}
