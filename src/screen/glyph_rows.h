// Glyph rows drawn a whole row at a time: the eight pixels of a glyph row on a palette image are
// one aligned eight-byte word, so a character costs one store per row instead of eight pixel
// writes. Gives exactly the pixels of the pixel-by-pixel drawing (the colours masked, the
// untouched pixels of print modes 1 and 2 kept) and declines every case where it cannot.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/shared_bytes.h"
#include "screen/image.h"

namespace glyph_rows_detail {

constexpr uint64_t LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7Fu;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
constexpr int32_t MAX_GLYPH_ROWS = 16;

// For each of `rows` glyph rows: 0xFF in every byte that is background (zero), 0x00 in every
// byte that is ink.
inline void find_background_bytes(const uint8_t* glyph, int32_t rows, uint64_t* background) {
    int32_t r = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; r + 2 <= rows; r += 2) {
        const __m128i two_rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph + r * 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(background + r),
                         _mm_cmpeq_epi8(two_rows, zero));
    }
#endif
    for (; r < rows; ++r) {
        uint64_t bytes;
        std::memcpy(&bytes, glyph + r * 8, 8);
        const uint64_t ink_high =
            (((bytes & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | bytes) & ~LOW_SEVEN_BITS;
        background[r] = ~((ink_high >> 7) * 0xFF);
    }
}

}  // namespace glyph_rows_detail

// Draws `rows` rows of an eight-pixel-wide glyph (one byte per pixel, non-zero = ink) with its
// top-left pixel at (x0, y0) in the image's print mode and colours. Returns false, having drawn
// nothing, unless the image is a palette image, the print mode draws, the cell lies inside the
// image and each row of the cell is an aligned word.
// Inline: it runs for every character printed on a graphics screen.
inline bool draw_glyph_rows(Image* image, const uint8_t* glyph, int32_t rows, int32_t x0,
                            int32_t y0) {
    using namespace glyph_rows_detail;
    const uint8_t mode = image->print_mode;
    if (image->bytes_per_pixel != 1 || image->pixels == nullptr || image->is_text) return false;
    if (mode != PRINT_KEEP_BACKGROUND && mode != PRINT_ONLY_BACKGROUND &&
        mode != PRINT_FILL_BACKGROUND) {
        return false;
    }
    const int32_t width = image->width;
    if (x0 < 0 || y0 < 0 || rows < 0 || x0 > width - 8 || y0 > image->height - rows) return false;
    uint8_t* first = image->pixels + size_t(y0) * size_t(width) + size_t(x0);
    // Every row starts on a word boundary when the first does and the rows are whole words.
    if (reinterpret_cast<uintptr_t>(first) % 8 != 0 || width % 8 != 0) return false;

    const uint64_t ink =
        uint64_t(uint8_t(image->foreground_colour & image->colour_mask)) * EVERY_BYTE;
    const uint64_t paper =
        uint64_t(uint8_t(image->background_colour & image->colour_mask)) * EVERY_BYTE;
#if defined(__SSE2__)
    if (mode == PRINT_FILL_BACKGROUND && rows % 2 == 0) {
        // Two rows per step, each row's word taken from the register to a word store.
        const __m128i ink_v = _mm_set1_epi64x(int64_t(ink));
        const __m128i change = _mm_set1_epi64x(int64_t(ink ^ paper));
        const __m128i zero = _mm_setzero_si128();
        uint8_t* line = first;
        for (int32_t r = 0; r < rows; r += 2, line += 2 * size_t(width)) {
            const __m128i two_rows =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph + r * 8));
            const __m128i words =
                _mm_xor_si128(ink_v, _mm_and_si128(change, _mm_cmpeq_epi8(two_rows, zero)));
            store_shared_chunk<8>(line, uint64_t(_mm_cvtsi128_si64(words)));
            store_shared_chunk<8>(line + width,
                                  uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(words, words))));
        }
        return true;
    }
#endif
    alignas(16) uint64_t background[MAX_GLYPH_ROWS];
    uint8_t* line = first;
    for (int32_t done = 0; done < rows; done += MAX_GLYPH_ROWS) {
        const int32_t count = std::min(rows - done, MAX_GLYPH_ROWS);
        find_background_bytes(glyph + done * 8, count, background);
        if (mode == PRINT_FILL_BACKGROUND) {
            for (int32_t r = 0; r < count; ++r, line += width) {
                store_shared_chunk<8>(line, ink ^ ((ink ^ paper) & background[r]));
            }
            continue;
        }
        // Modes 1 and 2 leave some pixels as they are; they are written back unchanged in the
        // same word (this thread is the only writer, so nothing can change them in between).
        const bool keep_background = mode == PRINT_KEEP_BACKGROUND;
        const uint64_t colour = keep_background ? ink : paper;
        for (int32_t r = 0; r < count; ++r, line += width) {
            const uint64_t mask = keep_background ? ~background[r] : background[r];
            const uint64_t old = load_shared_chunk<8>(line);
            store_shared_chunk<8>(line, old ^ ((old ^ colour) & mask));
        }
    }
    return true;
}
