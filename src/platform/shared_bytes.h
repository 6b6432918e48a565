// Memory that another thread may be reading or writing at the same moment.
//
// Frame production reads the display image while the program thread draws into it. Both sides
// access that memory only atomically, so no access is a data race: the reader sees every byte
// either with its old or with its new value, never torn, and a frame may show a drawing half
// done. All these accesses are relaxed; ordering between the threads comes from elsewhere
// (the screen change handshake, the frame slot states).
//
// Reads: load_shared for single values; shared_bytes_equal and copy_shared_bytes for bulk reads.
// The bulk reads use wide vector loads issued by the processor itself: each byte is still read
// exactly once, which is all the per-byte guarantee needs, and it keeps the comparison of an
// unchanged screen as fast as a plain memory comparison. Built with ThreadSanitizer, the same
// reads are made with std::atomic_ref so that the sanitizer sees and checks every one.
//
// Writes: store_shared for single values; fill_shared and move_shared_bytes for bulk writes,
// made of aligned eight-byte relaxed stores with single elements only at the ragged ends, so
// that a fill or a scroll costs about as many stores as a word-by-word memset or memmove.
//
// The thread that is the only writer of such memory may read it with plain loads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename T>
inline T load_shared(const T& value) {
    return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_relaxed);
}

template <typename T>
inline void store_shared(T& target, T value) {
    std::atomic_ref<T>(target).store(value, std::memory_order_relaxed);
}

// True when the n bytes at shared equal the n bytes at own (own is private to the caller).
bool shared_bytes_equal(const void* shared, const void* own, size_t n);
// Copies n bytes from shared into own.
void copy_shared_bytes(void* own, const void* shared, size_t n);

// Wide accesses to memory that holds objects of other types (pixel bytes, 32-bit pixels,
// character cells): may_alias keeps the compiler from assuming they cannot overlap.
template <size_t W>
struct SharedChunk;
template <>
struct SharedChunk<1> {
    typedef uint8_t type;
};
template <>
struct SharedChunk<2> {
    typedef uint16_t __attribute__((__may_alias__)) type;
};
template <>
struct SharedChunk<4> {
    typedef uint32_t __attribute__((__may_alias__)) type;
};
template <>
struct SharedChunk<8> {
    typedef uint64_t __attribute__((__may_alias__)) type;
};

template <size_t W>
inline auto load_shared_chunk(const void* source) {
    return __atomic_load_n(static_cast<const typename SharedChunk<W>::type*>(source),
                           __ATOMIC_RELAXED);
}

template <size_t W, typename Value>
inline void store_shared_chunk(void* target, Value value) {
    using Chunk = typename SharedChunk<W>::type;
    __atomic_store_n(static_cast<Chunk*>(target), Chunk(value), __ATOMIC_RELAXED);
}

// Stores count copies of value from target on (T: uint8_t, uint16_t or uint32_t).
template <typename T>
inline void fill_shared(T* target, T value, size_t count) {
    constexpr size_t SIZE = sizeof(T);
    static_assert(SIZE == 1 || SIZE == 2 || SIZE == 4);
    auto* out = reinterpret_cast<uint8_t*>(target);
    uint8_t* const end = out + count * SIZE;
    if (reinterpret_cast<uintptr_t>(out) % SIZE != 0) {
        // Elements that straddle their alignment cannot be stored whole; byte by byte then.
        uint8_t bytes[SIZE];
        std::memcpy(bytes, &value, SIZE);
        for (size_t i = 0; out + i < end; ++i) store_shared(out[i], bytes[i % SIZE]);
        return;
    }
    while (out < end && reinterpret_cast<uintptr_t>(out) % 8 != 0) {
        store_shared_chunk<SIZE>(out, value);
        out += SIZE;
    }
    constexpr uint64_t REPEAT = SIZE == 1   ? 0x0101010101010101u
                                : SIZE == 2 ? 0x0001000100010001u
                                            : 0x0000000100000001u;
    const uint64_t word = uint64_t(value) * REPEAT;
    // Four words per round: the stores are not merged by the compiler, so the loop itself must
    // not cost more than they do.
    for (; end - out >= 32; out += 32) {
        store_shared_chunk<8>(out, word);
        store_shared_chunk<8>(out + 8, word);
        store_shared_chunk<8>(out + 16, word);
        store_shared_chunk<8>(out + 24, word);
    }
    for (; end - out >= 8; out += 8) store_shared_chunk<8>(out, word);
    for (; out < end; out += SIZE) store_shared_chunk<SIZE>(out, value);
}

// Moves n bytes from source to target like memmove (the ranges may overlap): every byte is
// read before it is overwritten. Target and source are read and written atomically, in chunks
// as wide as their relative alignment allows (eight bytes when they are a multiple of eight
// apart, as the rows of a screen are).
template <size_t W>
inline void move_shared_chunks(uint8_t* target, const uint8_t* source, size_t n) {
    if (target < source) {
        size_t i = 0;
        while (i < n && reinterpret_cast<uintptr_t>(target + i) % W != 0) {
            store_shared(target[i], load_shared(source[i]));
            ++i;
        }
        for (; i + 4 * W <= n; i += 4 * W) {
            const auto a = load_shared_chunk<W>(source + i);
            const auto b = load_shared_chunk<W>(source + i + W);
            const auto c = load_shared_chunk<W>(source + i + 2 * W);
            const auto d = load_shared_chunk<W>(source + i + 3 * W);
            store_shared_chunk<W>(target + i, a);
            store_shared_chunk<W>(target + i + W, b);
            store_shared_chunk<W>(target + i + 2 * W, c);
            store_shared_chunk<W>(target + i + 3 * W, d);
        }
        for (; i + W <= n; i += W) {
            store_shared_chunk<W>(target + i, load_shared_chunk<W>(source + i));
        }
        for (; i < n; ++i) store_shared(target[i], load_shared(source[i]));
        return;
    }
    size_t i = n;
    while (i > 0 && reinterpret_cast<uintptr_t>(target + i) % W != 0) {
        --i;
        store_shared(target[i], load_shared(source[i]));
    }
    for (; i >= 4 * W; i -= 4 * W) {
        const auto a = load_shared_chunk<W>(source + i - W);
        const auto b = load_shared_chunk<W>(source + i - 2 * W);
        const auto c = load_shared_chunk<W>(source + i - 3 * W);
        const auto d = load_shared_chunk<W>(source + i - 4 * W);
        store_shared_chunk<W>(target + i - W, a);
        store_shared_chunk<W>(target + i - 2 * W, b);
        store_shared_chunk<W>(target + i - 3 * W, c);
        store_shared_chunk<W>(target + i - 4 * W, d);
    }
    for (; i >= W; i -= W) {
        store_shared_chunk<W>(target + i - W, load_shared_chunk<W>(source + i - W));
    }
    while (i > 0) {
        --i;
        store_shared(target[i], load_shared(source[i]));
    }
}

inline void move_shared_bytes(void* target, const void* source, size_t n) {
    auto* to = static_cast<uint8_t*>(target);
    auto* from = static_cast<const uint8_t*>(source);
    if (to == from || n == 0) return;
    const uintptr_t apart = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
    if (apart % 8 == 0) {
        move_shared_chunks<8>(to, from, n);
    } else if (apart % 4 == 0) {
        move_shared_chunks<4>(to, from, n);
    } else if (apart % 2 == 0) {
        move_shared_chunks<2>(to, from, n);
    } else {
        move_shared_chunks<1>(to, from, n);
    }
}
