// The words that coordinate frame production (runtime loop thread) with the program thread.
//
// Frame production reads the display image without a lock while the program thread draws
// into it. Before the program thread changes the display image's geometry (screen mode, text
// size, the font of text pages) it asks the producer for exclusive use through the screen
// change handshake: the writer sets it requested, the producer grants it at the start or the
// end of its next frame, the writer makes the change and sets it idle again. Each side only
// stores the transitions it owns, so no compare-and-swap is needed.
#pragma once

#include <atomic>
#include <cstdint>

// Frames are produced only while non-zero; -1 asks for one more frame, after which the
// producer sets it to 0.
extern std::atomic<int32_t> auto_display;
// The producer's caches describe the newest frame, so the next one may be built incrementally.
extern std::atomic<int32_t> frame_cache_valid;
// Build the next graphics frame even if it looks unchanged.
extern std::atomic<int32_t> force_full_frame;
extern std::atomic<int32_t> screen_change_handshake;
// Odd while the program thread waits for a key and draws nothing; the start and the end of each
// such wait advance it. A producer that looked at a graphics image under an odd value need not
// compare it again while the value stays the same: nothing can have been drawn since.
extern std::atomic<uint32_t> program_quiet_word;

constexpr int32_t HANDSHAKE_IDLE = 0;
constexpr int32_t HANDSHAKE_REQUESTED = 1;
constexpr int32_t HANDSHAKE_GRANTED = 2;

// Puts all five words back to their start values (start-up and tests).
void reset_display_words();

// Writer side (program thread). take_handshake says whether the caller's conditions for
// asking the producer hold (auto_display non-zero, and for screen modes runtime_loop_started);
// when they do, the call waits with zero-length sleeps until the producer grants. The cache
// is cleared either way. Returns whether the handshake was taken, to be passed to
// end_geometry_change.
bool begin_geometry_change(bool take_handshake);
// Sets the handshake idle again when it was taken (or when the caller's conditions say so).
void end_geometry_change(bool handshake_taken);

// Program thread: around a wait in which it draws nothing. The start publishes everything drawn
// before it; the end comes before anything is drawn again.
void begin_program_quiet();
void end_program_quiet();

// Producer side (runtime loop thread), at the start and at the end of every frame call:
// grants a pending request and yields once.
void grant_screen_change();
// True while the producer must not take a frame slot (a change is requested or under way).
bool screen_change_in_progress();
// After each completed frame: the caches are valid and a forced frame has been made.
void note_frame_completed();
// At the end of a frame call that ran to its end, after the closing grant: a one-frame
// request (auto_display -1) is used up.
void finish_frame_call();
