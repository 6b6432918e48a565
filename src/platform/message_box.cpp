/*
 * Sends each message box to the most recently installed handler, or to the X11 dialog while none
 * is set. The handler and the owner window are held in atomics, so any thread may set or read
 * them.
 */
#include "platform/message_box.h"

#include <atomic>

namespace {
std::atomic<MessageBoxHandler> handler{nullptr};
std::atomic<unsigned long> owner{0};
}  // namespace

void set_message_box_handler(MessageBoxHandler h) {
    handler.store(h);
}

int platform_message_box(const char* text, const char* title, uint32_t style,
                         unsigned long owner_window) {
    MessageBoxHandler h = handler.load();
    if (h) return h(text, title, style, owner_window);
    return x11_message_box(text, title, style, owner_window);
}

void set_message_box_owner(unsigned long window) {
    owner.store(window);
}
unsigned long message_box_owner() {
    return owner.load();
}
