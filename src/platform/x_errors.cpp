#include "platform/x_errors.h"

#include <errno.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/process.h"
#include "platform/x_own_display.h"

namespace {

struct OwnDisplay {
    std::atomic<Display*> display{nullptr};
    std::atomic<bool> lost{false};
};

constexpr int MAX_OWN_DISPLAYS = 8;
OwnDisplay own_displays[MAX_OWN_DISPLAYS];
std::mutex own_displays_lock;  // serialises registration only
std::once_flag handlers_installed;

OwnDisplay* find_own_display(Display* d) {
    for (OwnDisplay& o : own_displays)
        if (o.display.load(std::memory_order_acquire) == d) return &o;
    return nullptr;
}

int log_x_error(Display* d, XErrorEvent* e) {
    char text[160] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error ignored: %s (request %u.%u, resource 0x%lx)\n",
                 program_invocation_short_name, text, e->request_code, e->minor_code,
                 e->resourceid);
    return 0;
}

int handle_io_error(Display* d) {
    OwnDisplay* own = find_own_display(d);
    if (own) {
        // Xlib goes on to call the exit handler registered in open_own_display, which marks
        // the connection lost; log only the first time.
        if (!own->lost.load(std::memory_order_acquire))
            std::fprintf(stderr, "%s: lost a helper connection to the X server %s\n",
                         program_invocation_short_name, DisplayString(d));
        return 0;
    }
    std::fprintf(stderr, "%s: lost the connection to the X server %s; ending\n",
                 program_invocation_short_name, DisplayString(d));
    exit_process(0);
}

void mark_lost(Display*, void* user_data) {
    static_cast<OwnDisplay*>(user_data)->lost.store(true, std::memory_order_release);
}

}  // namespace

void install_x_error_handlers() {
    std::call_once(handlers_installed, [] {
        XSetErrorHandler(log_x_error);
        XSetIOErrorHandler(handle_io_error);
    });
}

Display* open_own_display() {
    install_x_error_handlers();
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    std::lock_guard<std::mutex> guard(own_displays_lock);
    for (OwnDisplay& o : own_displays) {
        if (o.display.load(std::memory_order_relaxed) == nullptr) {
            XSetIOErrorExitHandler(d, mark_lost, &o);
            o.display.store(d, std::memory_order_release);
            return d;
        }
    }
    // Never happens with the platform layer's few connections; a connection that cannot be
    // registered would end the process on a server loss, so refuse it.
    XCloseDisplay(d);
    return nullptr;
}

bool own_display_lost(Display* d) {
    OwnDisplay* own = find_own_display(d);
    return own && own->lost.load(std::memory_order_acquire);
}
