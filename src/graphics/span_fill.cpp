#include "graphics/span_fill.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "platform/shared_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void* (*span_list_realloc)(void* list, size_t bytes) = std::realloc;

namespace {

constexpr int32_t ERROR_OUT_OF_MEMORY = 7;
constexpr size_t FIRST_SPAN_CAPACITY = 4096;

// A painted run whose rows above and below are still to be searched.
struct Span {
    int32_t row;
    int32_t left;
    int32_t right;
};

// The runs still to search; kept for the whole run, so that fills allocate nothing once it has
// grown to the size they need. Program thread only.
Span* spans = nullptr;
size_t span_capacity = 0;

bool grow_span_list() {
    const size_t capacity = span_capacity == 0 ? FIRST_SPAN_CAPACITY : span_capacity * 2;
    void* grown = capacity > SIZE_MAX / sizeof(Span) / 2
                      ? nullptr
                      : span_list_realloc(spans, capacity * sizeof(Span));
    if (grown == nullptr) {
        raise_error(ERROR_OUT_OF_MEMORY);
        return false;
    }
    spans = static_cast<Span*>(grown);
    span_capacity = capacity;
    return true;
}

// A pixel may join the region while it is unexamined and not of the border colour. The
// searches below return the first position in their direction where that changes.

// The first position from `from` up to `to` whose pixel cannot join (`stop` true) or can join
// (`stop` false); to + 1 when there is none.
template <typename Pixel>
int32_t search_right(const Pixel* pixels, const uint8_t* examined, int32_t from, int32_t to,
                     Pixel border, bool stop) {
    int32_t x = from;
#if defined(__SSE2__)
    if constexpr (sizeof(Pixel) == 1) {
        const __m128i border_v = _mm_set1_epi8(char(border));
        const __m128i zero = _mm_setzero_si128();
        for (; x + 15 <= to; x += 16) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(examined + x));
            // Bits of the pixels that can join.
            const uint32_t open = uint32_t(_mm_movemask_epi8(
                _mm_andnot_si128(_mm_cmpeq_epi8(p, border_v), _mm_cmpeq_epi8(e, zero))));
            const uint32_t wanted = stop ? ~open & 0xFFFFu : open;
            if (wanted != 0) return x + __builtin_ctz(wanted);
        }
    }
#endif
    for (; x <= to; ++x) {
        const bool open = examined[x] == 0 && pixels[x] != border;
        if (open != stop) return x;
    }
    return to + 1;
}

// The first position from `from` down to `to` (to <= from + 1) whose pixel cannot join;
// to - 1 when there is none.
template <typename Pixel>
int32_t search_left_for_stop(const Pixel* pixels, const uint8_t* examined, int32_t from, int32_t to,
                             Pixel border) {
    int32_t x = from;
#if defined(__SSE2__)
    if constexpr (sizeof(Pixel) == 1) {
        const __m128i border_v = _mm_set1_epi8(char(border));
        const __m128i zero = _mm_setzero_si128();
        for (; x - 15 >= to; x -= 16) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x - 15));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(examined + x - 15));
            const uint32_t closed =
                uint32_t(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(p, border_v),
                                 _mm_xor_si128(_mm_cmpeq_epi8(e, zero), _mm_set1_epi8(-1))))) &
                0xFFFFu;
            if (closed != 0) return x - 15 + (31 - __builtin_clz(closed));
        }
    }
#endif
    for (; x >= to; --x) {
        if (examined[x] != 0 || pixels[x] == border) return x;
    }
    return to - 1;
}

template <typename Pixel>
bool fill_region(Pixel* pixels, uint8_t* examined, uint32_t width, const FillView& view, int32_t x,
                 int32_t y, Pixel border, Pixel fill) {
    size_t count = 0;
    // Marks and paints the run [left, right] of a row, then keeps it for the search of its
    // neighbouring rows.
    auto paint = [&](int32_t row, int32_t left, int32_t right) {
        const size_t start = size_t(row) * width + size_t(left);
        const size_t length = size_t(right - left) + 1;
        std::memset(examined + start, 1, length);
        fill_shared(pixels + start, fill, length);
        if (count == span_capacity && !grow_span_list()) return false;
        spans[count++] = Span{row, left, right};
        return true;
    };

    {
        const Pixel* row_pixels = pixels + size_t(y) * width;
        const uint8_t* row_examined = examined + size_t(y) * width;
        const int32_t left =
            search_left_for_stop(row_pixels, row_examined, x - 1, view.left, border) + 1;
        const int32_t right =
            search_right(row_pixels, row_examined, x + 1, view.right, border, true) - 1;
        if (!paint(y, left, right)) return false;
    }
    while (count != 0) {
        const Span span = spans[--count];
        for (const int32_t row : {span.row - 1, span.row + 1}) {
            if (row < view.top || row > view.bottom) continue;
            const Pixel* row_pixels = pixels + size_t(row) * width;
            const uint8_t* row_examined = examined + size_t(row) * width;
            int32_t column =
                search_right(row_pixels, row_examined, span.left, span.right, border, false);
            while (column <= span.right) {
                // A run that begins under the span's first pixel may reach further left; one
                // that begins later has a closed pixel on its left already.
                const int32_t left = column == span.left
                                         ? search_left_for_stop(row_pixels, row_examined,
                                                                column - 1, view.left, border) +
                                               1
                                         : column;
                const int32_t right =
                    search_right(row_pixels, row_examined, column + 1, view.right, border, true) -
                    1;
                if (!paint(row, left, right)) return false;
                // right + 1 cannot join; the next run starts at right + 2 at the earliest.
                if (right + 2 > span.right) break;
                column =
                    search_right(row_pixels, row_examined, right + 2, span.right, border, false);
            }
        }
    }
    return true;
}

}  // namespace

bool fill_spans(uint8_t* pixels, uint8_t* examined, uint32_t width, const FillView& view, int32_t x,
                int32_t y, uint8_t border, uint8_t fill) {
    return fill_region(pixels, examined, width, view, x, y, border, fill);
}

bool fill_spans(uint32_t* pixels, uint8_t* examined, uint32_t width, const FillView& view,
                int32_t x, int32_t y, uint32_t border, uint32_t fill) {
    return fill_region(pixels, examined, width, view, x, y, border, fill);
}
