/*
 * Expands one byte per pixel into 32-bit colours through a 256-entry palette. At start-up it
 * chooses once between a plain loop and an AVX2 path. The AVX2 path handles runs of 32 pixels
 * whose indices are all below 16; runs that fail that test, and the final partial run, go through
 * the plain loop.
 */
#include "present/palette_expand.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

void expand_scalar(const uint8_t* indices, const uint32_t* palette, uint32_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = palette[indices[i]];
}

#if defined(__x86_64__)

// Screens of up to 16 colours (the usual case) look their colours up 32 pixels at a time with
// byte shuffles over the four colour-byte planes of the first 16 entries. A run holding any
// higher index is looked up pixel by pixel.
__attribute__((target("avx2"))) void expand_avx2(const uint8_t* indices, const uint32_t* palette,
                                                 uint32_t* out, size_t n) {
    // Plane p holds byte p of each of the first 16 entries. The 16-byte alignment is required by
    // the aligned loads below.
    alignas(16) uint8_t planes[4][16];
    for (int i = 0; i < 16; ++i) {
        for (int p = 0; p < 4; ++p) planes[p][i] = uint8_t(palette[i] >> (8 * p));
    }
    const auto* plane = reinterpret_cast<const __m128i*>(planes);
    const __m256i blue = _mm256_broadcastsi128_si256(_mm_load_si128(plane));
    const __m256i green = _mm256_broadcastsi128_si256(_mm_load_si128(plane + 1));
    const __m256i red = _mm256_broadcastsi128_si256(_mm_load_si128(plane + 2));
    const __m256i alpha = _mm256_broadcastsi128_si256(_mm_load_si128(plane + 3));
    // Byte shuffles look up only the low four bits of each index, and give 0 when the top bit is
    // set. The test below therefore sends any run with an index of 16 or more to the plain loop.
    const __m256i high_nibbles = _mm256_set1_epi8(char(0xF0));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i));
        if (!_mm256_testz_si256(x, high_nibbles)) {
            expand_scalar(indices + i, palette, out + i, 32);
            continue;
        }
        const __m256i b = _mm256_shuffle_epi8(blue, x);
        const __m256i g = _mm256_shuffle_epi8(green, x);
        const __m256i r = _mm256_shuffle_epi8(red, x);
        const __m256i a = _mm256_shuffle_epi8(alpha, x);
        // Byte 0 is interleaved with byte 1, and byte 2 with byte 3. Interleaving those 16-bit
        // pairs then rebuilds each entry's four bytes in order, but only within each 128-bit lane.
        const __m256i bg_low = _mm256_unpacklo_epi8(b, g);
        const __m256i bg_high = _mm256_unpackhi_epi8(b, g);
        const __m256i ra_low = _mm256_unpacklo_epi8(r, a);
        const __m256i ra_high = _mm256_unpackhi_epi8(r, a);
        // Each 128-bit lane holds pixels 0-15 and 16-31 of the run respectively.
        const __m256i p0 = _mm256_unpacklo_epi16(bg_low, ra_low);    // 0-3 | 16-19
        const __m256i p1 = _mm256_unpackhi_epi16(bg_low, ra_low);    // 4-7 | 20-23
        const __m256i p2 = _mm256_unpacklo_epi16(bg_high, ra_high);  // 8-11 | 24-27
        const __m256i p3 = _mm256_unpackhi_epi16(bg_high, ra_high);  // 12-15 | 28-31
        auto* o = reinterpret_cast<__m256i*>(out + i);
        // 0x20 joins the low lanes and 0x31 the high lanes, so the four stores write pixels 0-7,
        // 8-15, 16-23 and 24-31 in order.
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    // Handles the fewer than 32 pixels left over.
    expand_scalar(indices + i, palette, out + i, n - i);
}

const bool HAS_AVX2 = [] {
    // Runs once during static initialisation, where the CPU feature data has to be set up before
    // it is queried.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

#endif

}  // namespace

void expand_palette_indices(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                            size_t n) {
#if defined(__x86_64__)
    if (HAS_AVX2) {
        expand_avx2(indices, palette, out, n);
        return;
    }
#endif
    expand_scalar(indices, palette, out, n);
}
