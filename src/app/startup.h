// Start-up: the runtime's global state in its start values and the three worker threads.
// The window part of start-up lives with the window layer (src/present/glut).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/start_words.h"

struct RtString;

extern int saved_argument_count;
extern char** saved_argument_vector;

// Cuts an executable path to its folder: at the last '\' or '/' the text ends there; after a
// last ':' the colon stays (a bare drive). A path with none of them is left as it is.
void cut_path_to_directory(char* path);
// The arguments after the program name joined by single spaces (a permanent string).
RtString* build_command_string(int argc, char** argv);
// Waits for the next wall-clock second and records clock_ms_at_start and day_ms_at_start.
void align_clock();
// Local time of day in milliseconds for a calendar time; 0 when it cannot be converted.
int32_t day_ms_of(long long calendar_seconds);

// Steps that need no window, up to and including starting the worker threads.
void start_runtime(int argc, char** argv);

// Entry points of the worker threads.
void program_thread_main();
