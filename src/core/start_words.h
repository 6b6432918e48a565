// Words that start-up and the window set once and that layers below start-up read: whether
// the runtime loop runs (screen changes take the handshake only then), whether the window
// exists and whether its GL context offers framebuffer objects.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> window_created;
extern std::atomic<uint8_t> framebuffer_objects_supported;
extern std::atomic<uint8_t> runtime_loop_started;
