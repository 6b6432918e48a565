/*
 * Defines the start-up words; each stays zero until start-up or the window sets it.
 */
#include "core/start_words.h"

std::atomic<uint8_t> window_created{0};
std::atomic<uint8_t> framebuffer_objects_supported{0};
std::atomic<uint8_t> runtime_loop_started{0};
