/*
 * Fills the blend and alpha tables once, under a once flag, from compute_blend_entry and
 * compute_alpha_entry, and sets the two pointers only after both tables are filled. blend_entry
 * and alpha_entry then index them, and every entry is rounded with ties to even.
 */
#include "screen/blend_tables.h"

#include <cstdlib>
#include <mutex>

#include "core/errors.h"
#include "screen/checked_convert.h"

uint8_t* blend_table = nullptr;
uint8_t* alpha_table = nullptr;

namespace {

constexpr int32_t CRITICAL_OUT_OF_MEMORY = 257;

std::once_flag tables_built;

uint8_t to_byte(float value) {
    return uint8_t(round_float_even_to_int32(value));
}

void build_tables() {
    auto* blend = static_cast<uint8_t*>(std::malloc(BLEND_TABLE_SIZE));
    auto* alpha = static_cast<uint8_t*>(std::malloc(ALPHA_TABLE_SIZE));
    if (blend == nullptr || alpha == nullptr) {
        raise_error(CRITICAL_OUT_OF_MEMORY);  // ends the process
        return;
    }
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t s = 0; s < 256; ++s) {
            // The index (a << 16) | (s << 8) | d matches blend_entry's lookup.
            for (uint32_t d = 0; d < 256; ++d)
                blend[(a << 16) | (s << 8) | d] = compute_blend_entry(a, s, d);
        }
    }
    for (uint32_t f = 0; f < 256; ++f) {
        for (uint32_t s = 0; s < 256; ++s) alpha[(f << 8) | s] = compute_alpha_entry(f, s);
    }
    blend_table = blend;
    alpha_table = alpha;
}

}  // namespace

uint8_t compute_blend_entry(uint32_t alpha, uint32_t source, uint32_t destination) {
    // x is kept in single precision; the weighted sum is formed in extended precision from
    // the single-precision operands and narrowed once before rounding.
    float x = float(static_cast<long double>(alpha) / 255.0L);
    // Alpha 255 gives x = 1 and so the source channel; alpha 0 gives the destination.
    long double sum =
        static_cast<long double>(x) * source + (1.0L - static_cast<long double>(x)) * destination;
    return to_byte(float(sum));
}

uint8_t compute_alpha_entry(uint32_t first, uint32_t second) {
    // One minus the product of the two transparencies: first = 255 gives u = 0, product 0 and so
    // 255; both 0 give 0.
    float u = float(1.0L - float(static_cast<long double>(first) / 255.0L));
    float v = float(1.0L - float(static_cast<long double>(second) / 255.0L));
    float product = float(static_cast<long double>(u) * v);
    float difference = float(1.0L - product);
    return to_byte(float(static_cast<long double>(difference) * 255.0L));
}

void build_blend_tables() {
    // call_once lets any thread call this; later calls return once the first build has finished.
    std::call_once(tables_built, build_tables);
}
