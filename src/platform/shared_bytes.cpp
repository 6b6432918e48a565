/*
 * Implements the two bulk reads of shared memory, a comparison and a copy, so that each shared
 * byte is read exactly once. Under ThreadSanitizer, or on anything but x86-64, both use
 * single-byte and aligned eight-byte relaxed atomic loads. On x86-64 they use 16-byte SSE2 loads,
 * or 32-byte AVX2 loads when the processor reports AVX2, with the loads issued from inline
 * assembly. Either way the tail shorter than one vector block goes through the atomic path. The
 * private side is always read or written with ordinary unaligned accesses.
 */
#include "platform/shared_bytes.h"

#include <cstring>

#if defined(__SANITIZE_THREAD__)
#define FLYBY_SHARED_BYTES_ATOMIC 1
#elif defined(__x86_64__)
#include <immintrin.h>
#else
// The vector code below is x86-64 only, so every other target takes the atomic loads.
#define FLYBY_SHARED_BYTES_ATOMIC 1
#endif

namespace {

// Byte-wise relaxed loads, eight at a time where the address allows it.
bool equal_atomic(const uint8_t* shared, const uint8_t* own, size_t n) {
    size_t i = 0;
    // Single bytes until shared + i is eight-aligned, so the word loads below are aligned atomic
    // loads. For example, shared at an address of 5 mod 8 with n = 20 gives three single bytes,
    // then two words (bytes 3 to 18), then one trailing byte.
    while (i < n && (reinterpret_cast<uintptr_t>(shared + i) & 7) != 0) {
        if (load_shared(shared[i]) != own[i]) return false;
        ++i;
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t word = load_shared(*reinterpret_cast<const uint64_t*>(shared + i));
        uint64_t mine;
        // own may sit at any alignment, so it is read through memcpy rather than a cast.
        std::memcpy(&mine, own + i, 8);
        if (word != mine) return false;
    }
    for (; i < n; ++i) {
        if (load_shared(shared[i]) != own[i]) return false;
    }
    return true;
}

// Same three phases as equal_atomic, with the alignment taken from the shared side only; own is
// private, so plain stores suffice.
void copy_atomic(uint8_t* own, const uint8_t* shared, size_t n) {
    size_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(shared + i) & 7) != 0) {
        own[i] = load_shared(shared[i]);
        ++i;
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t word = load_shared(*reinterpret_cast<const uint64_t*>(shared + i));
        std::memcpy(own + i, &word, 8);
    }
    for (; i < n; ++i) own[i] = load_shared(shared[i]);
}

#ifndef FLYBY_SHARED_BYTES_ATOMIC

// The loads are issued from assembly so that the compiler neither merges, repeats nor
// reorders them as it may with ordinary reads of memory it believes unshared.
inline __m128i load_shared_128(const uint8_t* p) {
    __m128i v;
    // The memory operand spans all 16 bytes, so the compiler treats the whole block as read by
    // this one instruction.
    asm("movdqu %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const uint8_t(*)[16]>(p)));
    return v;
}

// Through a pointer, so that no AVX value crosses a function boundary of the baseline ABI.
__attribute__((target("avx2"), always_inline)) inline void load_shared_256(__m256i* out,
                                                                           const uint8_t* p) {
    asm("vmovdqu %1, %0" : "=x"(*out) : "m"(*reinterpret_cast<const uint8_t(*)[32]>(p)));
}

__attribute__((target("avx2"))) bool equal_avx2(const uint8_t* shared, const uint8_t* own,
                                                size_t n) {
    size_t i = 0;
    // Four 32-byte blocks per round are ANDed together, so one movemask decides 128 bytes; it is
    // all ones only when every byte matched.
    for (; i + 128 <= n; i += 128) {
        __m256i s0, s1, s2, s3;
        load_shared_256(&s0, shared + i);
        load_shared_256(&s1, shared + i + 32);
        load_shared_256(&s2, shared + i + 64);
        load_shared_256(&s3, shared + i + 96);
        const auto* mine = reinterpret_cast<const __m256i*>(own + i);
        __m256i a = _mm256_cmpeq_epi8(s0, _mm256_loadu_si256(mine));
        __m256i b = _mm256_cmpeq_epi8(s1, _mm256_loadu_si256(mine + 1));
        __m256i c = _mm256_cmpeq_epi8(s2, _mm256_loadu_si256(mine + 2));
        __m256i d = _mm256_cmpeq_epi8(s3, _mm256_loadu_si256(mine + 3));
        __m256i all = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d));
        if (uint32_t(_mm256_movemask_epi8(all)) != 0xFFFFFFFFu) return false;
    }
    // For example, n = 200 takes one 128-byte round, then two 32-byte rounds up to 192, then
    // leaves 8 bytes for equal_atomic.
    for (; i + 32 <= n; i += 32) {
        __m256i s0;
        load_shared_256(&s0, shared + i);
        __m256i own_v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + i));
        if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(s0, own_v))) != 0xFFFFFFFFu) {
            return false;
        }
    }
    return equal_atomic(shared + i, own + i, n - i);
}

__attribute__((target("avx2"))) void copy_avx2(uint8_t* own, const uint8_t* shared, size_t n) {
    size_t i = 0;
    // vmovdqu tolerates any alignment, so the vector loop needs no alignment prologue.
    for (; i + 64 <= n; i += 64) {
        __m256i a, b;
        load_shared_256(&a, shared + i);
        load_shared_256(&b, shared + i + 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(own + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(own + i + 32), b);
    }
    for (; i + 32 <= n; i += 32) {
        __m256i a;
        load_shared_256(&a, shared + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(own + i), a);
    }
    // Fewer than 32 bytes remain here.
    copy_atomic(own + i, shared + i, n - i);
}

bool equal_sse2(const uint8_t* shared, const uint8_t* own, size_t n) {
    size_t i = 0;
    // 64 bytes per round as four 16-byte compares; a movemask of 0xFFFF means all 16 lanes of the
    // combined result matched.
    for (; i + 64 <= n; i += 64) {
        const auto* mine = reinterpret_cast<const __m128i*>(own + i);
        __m128i a = _mm_cmpeq_epi8(load_shared_128(shared + i), _mm_loadu_si128(mine));
        __m128i b = _mm_cmpeq_epi8(load_shared_128(shared + i + 16), _mm_loadu_si128(mine + 1));
        __m128i c = _mm_cmpeq_epi8(load_shared_128(shared + i + 32), _mm_loadu_si128(mine + 2));
        __m128i d = _mm_cmpeq_epi8(load_shared_128(shared + i + 48), _mm_loadu_si128(mine + 3));
        __m128i all = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
        if (_mm_movemask_epi8(all) != 0xFFFF) return false;
    }
    // Up to 63 bytes are left for the atomic path.
    return equal_atomic(shared + i, own + i, n - i);
}

void copy_sse2(uint8_t* own, const uint8_t* shared, size_t n) {
    size_t i = 0;
    // One 16-byte block at a time; the remaining 0 to 15 bytes go to copy_atomic.
    for (; i + 16 <= n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(own + i), load_shared_128(shared + i));
    }
    copy_atomic(own + i, shared + i, n - i);
}

// Evaluated once during static initialisation, so each later call pays a single branch to pick the
// vector width.
const bool HAS_AVX2 = [] {
    __builtin_cpu_init();  // may run before the library's own constructor has
    return __builtin_cpu_supports("avx2") != 0;
}();

#endif

}  // namespace

bool shared_bytes_equal(const void* shared, const void* own, size_t n) {
    auto* s = static_cast<const uint8_t*>(shared);
    auto* o = static_cast<const uint8_t*>(own);
#ifdef FLYBY_SHARED_BYTES_ATOMIC
    return equal_atomic(s, o, n);
#else
    return HAS_AVX2 ? equal_avx2(s, o, n) : equal_sse2(s, o, n);
#endif
}

void copy_shared_bytes(void* own, const void* shared, size_t n) {
    auto* o = static_cast<uint8_t*>(own);
    auto* s = static_cast<const uint8_t*>(shared);
#ifdef FLYBY_SHARED_BYTES_ATOMIC
    copy_atomic(o, s, n);
#else
    if (HAS_AVX2) {
        copy_avx2(o, s, n);
    } else {
        copy_sse2(o, s, n);
    }
#endif
}
