/*
 * Sends synthetic zero-size Expose events to one window over a private connection, and recognises
 * them when they arrive. start_frame_wakes opens the connection and then publishes the window id.
 * While wake_window is 0, sends return without taking send_lock. Once x_errors marks the
 * connection lost, sends and the availability check both report nothing.
 */
#include "platform/x_frame_wake.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

#include "platform/x_own_display.h"

namespace {
std::mutex send_lock;
Display* wake_display = nullptr;  // written once under send_lock
std::atomic<unsigned long> wake_window{0};
}  // namespace

bool start_frame_wakes(unsigned long window) {
    std::lock_guard<std::mutex> guard(send_lock);
    // A later call reuses the connection already open and only replaces the target window.
    if (wake_display == nullptr) wake_display = open_own_display();
    if (wake_display == nullptr) return false;
    wake_window.store(window, std::memory_order_release);
    return true;
}

bool frame_wakes_available() {
    if (wake_window.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(send_lock);
    return wake_display != nullptr && !own_display_lost(wake_display);
}

void send_frame_wake() {
    const unsigned long window = wake_window.load(std::memory_order_acquire);
    if (window == 0) return;
    std::lock_guard<std::mutex> guard(send_lock);
    if (wake_display == nullptr || own_display_lost(wake_display)) return;
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = window;
    event.xexpose.count = 0;  // x, y, width and height stay 0
    // No event mask: the event goes to the client that made the window, the window library.
    XSendEvent(wake_display, window, False, NoEventMask, &event);
    // Flushed at once, since no other request on this connection would push the event out.
    XFlush(wake_display);
}

bool is_frame_wake(const void* event_pointer) {
    const auto* event = static_cast<const XEvent*>(event_pointer);
    // send_event marks events made with XSendEvent, and zero width and height set these apart from
    // real exposures.
    return event->type == Expose && event->xexpose.send_event && event->xexpose.width == 0 &&
           event->xexpose.height == 0;
}
