// Compaction of the string heap and the permanent area.
#include <cstdlib>
#include <cstring>

#include "values/rt_string.h"
#include "values/string_internal.h"

namespace {
constexpr int32_t ERROR_HEAP = 512;
constexpr int32_t ERROR_PERMANENT_AREA_FULL = 513;
}  // namespace

// Slides live heap strings toward the start in list order, then sets used to just past the last
// live string. It returns when need + 2 * used + STRING_SLACK fits below size: for size 1048576,
// used 300000 and need 100000, that is 700032, which fits. Otherwise the heap grows to need + 2 *
// size.
void compact_string_heap(size_t need) {
    StringHeap& heap = string_heap;
    StringList& list = heap_string_list;
    if (list.count > 0) {
        // Gaps of up to the slack stay: moving a string by a few bytes gains nothing.
        uint8_t* target = heap.start;
        for (int32_t i = 0; i < list.count; ++i) {
            RtString* s = list.slots[i];
            if (s == FREE_STRING_SLOT) continue;
            // A string at most STRING_SLACK bytes above the target keeps its place and its gap
            // stays; the target still follows its end.
            if (s->data - target > STRING_SLACK) {
                if (s->length > 0) std::memmove(target, s->data, s->length);
                s->data = target;
            }
            target = s->data + s->length;
        }
        heap.used = static_cast<size_t>(target - heap.start);
    }
    if (need < heap.size && heap.used < heap.size &&
        need + 2 * heap.used + STRING_SLACK < heap.size)
        return;

    if (heap.size > (SIZE_MAX - need) / 2) fail_with_critical_error(ERROR_HEAP);
    size_t size = need + 2 * heap.size;
    // The old start is kept as an integer so each string's offset can be taken after realloc has
    // released it.
    uintptr_t old_start = reinterpret_cast<uintptr_t>(heap.start);
    void* grown = std::realloc(heap.start, size);
    if (!grown) fail_with_critical_error(ERROR_HEAP);
    heap.start = static_cast<uint8_t*>(grown);
    heap.size = size;
    // realloc may move the block; each live string keeps its offset from the start.
    for (int32_t i = 0; i < list.count; ++i) {
        RtString* s = list.slots[i];
        if (s == FREE_STRING_SLOT) continue;
        s->data = heap.start + (reinterpret_cast<uintptr_t>(s->data) - old_start);
    }
}

// Packs live permanent strings in list order from PERMANENT_AREA_FIRST_USED upward, rewriting each
// descriptor with its offset. The area never grows: when need is negative or does not fit below
// descriptor_top, it fails.
void compact_permanent_area(int32_t need) {
    PermanentArea& area = permanent_area;
    StringList& list = permanent_string_list;
    area.used = PERMANENT_AREA_FIRST_USED;
    for (int32_t i = 0; i < list.count; ++i) {
        RtString* s = list.slots[i];
        if (s == FREE_STRING_SLOT) continue;
        uint8_t* target = area.start + area.used;
        if (s->data != target) {
            if (s->length > 0) std::memmove(target, s->data, s->length);
            s->data = target;
        }
        write_descriptor(s);
        area.used += s->length;
    }
    // The 64-bit sum keeps a large need from wrapping past the check.
    if (need < 0 || static_cast<int64_t>(area.used) + need > area.descriptor_top)
        fail_with_critical_error(ERROR_PERMANENT_AREA_FULL);
}

int32_t permanent_descriptor_position() {
    return permanent_area.descriptor_top;
}

void restore_permanent_descriptor_position(int32_t position) {
    permanent_area.descriptor_top = position;
}
