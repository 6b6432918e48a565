// Reading memory that another thread may be writing at the same moment.
//
// Frame production reads the display image while the program thread draws into it. Every
// read here behaves as a relaxed atomic load of each byte: a byte written meanwhile is seen
// either with its old or with its new value, never torn, and a frame may show a drawing half
// done. Writers that share such memory store through store_shared.
//
// Bulk reads use wide vector loads issued by the processor itself: each byte is still read
// exactly once, which is all the per-byte guarantee needs, and it keeps the comparison of an
// unchanged screen as fast as a plain memory comparison. Built with ThreadSanitizer, the same
// reads are made with std::atomic_ref so that the sanitizer sees and checks every one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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
