// Ending the process and running threads.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the registered exit hooks (newest first), flushes standard streams and ends the process
// with _exit. Never runs atexit handlers: the window library's clean-up must not run under the
// window thread's feet when another thread ends the process.
[[noreturn]] void exit_process(int status);
// A hook that runs once in exit_process before the streams are flushed (at most 8).
void add_exit_hook(void (*hook)());

// Starts a detached thread at normal priority; it is never joined.
void start_thread(void (*entry)());
// Names the calling thread as tools such as top -H show it (up to 15 characters are kept).
void name_current_thread(const char* name);

// The full path of the running executable into buf (zero-terminated); false on failure.
bool executable_path(char* buf, size_t size);
// Changes the working directory; false on failure.
bool change_directory(const char* path);
