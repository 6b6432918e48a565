/*
 * Keeps a fixed table of exit hooks that exit_process runs newest first before _exit. The
 * remaining functions wrap Linux calls for threads, the executable path and the working directory.
 */
#include "platform/process.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {
constexpr int MAX_HOOKS = 8;
void (*hooks[MAX_HOOKS])();
std::atomic<int> hook_count{0};
std::atomic<bool> exiting{false};
}  // namespace

void add_exit_hook(void (*hook)()) {
    int n = hook_count.load();
    // Hooks past the eighth are dropped without any report.
    if (n < MAX_HOOKS) {
        hooks[n] = hook;
        hook_count.store(n + 1);
    }
}

void exit_process(int status) {
    // Only the first caller runs the hooks; a second thread arriving here just waits for the end.
    if (!exiting.exchange(true)) {
        for (int i = hook_count.load() - 1; i >= 0; --i) hooks[i]();
        std::fflush(nullptr);
        _exit(status);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void start_thread(void (*entry)()) {
    std::thread(entry).detach();
}

void name_current_thread(const char* name) {
    char shortened[16] = {};
    // Copies at most 15 characters, so the name plus its terminator fits the 16 bytes Linux allows
    // for a thread name.
    for (size_t i = 0; i + 1 < sizeof shortened && name[i] != 0; ++i) shortened[i] = name[i];
    pthread_setname_np(pthread_self(), shortened);
}

bool executable_path(char* buf, size_t size) {
    if (size == 0) return false;
    // readlink writes no terminator; keeping one byte spare leaves room for the one added on the
    // next lines.
    ssize_t n = readlink("/proc/self/exe", buf, size - 1);
    if (n <= 0) return false;
    buf[n] = 0;
    return true;
}

bool change_directory(const char* path) {
    return chdir(path) == 0;
}
