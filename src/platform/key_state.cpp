#include "platform/key_state.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/x_own_display.h"

namespace {

enum HeldKey {
    SCROLL_LOCK,
    LEFT_SHIFT,
    RIGHT_SHIFT,
    LEFT_CTRL,
    RIGHT_CTRL,
    LEFT_ALT,
    RIGHT_ALT,
    HELD_KEY_COUNT
};

// Looked up by XKB key name (independent of the layout's symbols), by key symbol as a fallback.
struct HeldKeyName {
    const char* xkb_name;
    KeySym keysym;
};
const HeldKeyName HELD_KEY_NAMES[HELD_KEY_COUNT] = {
    {"SCLK", XK_Scroll_Lock}, {"LFSH", XK_Shift_L}, {"RTSH", XK_Shift_R}, {"LCTL", XK_Control_L},
    {"RCTL", XK_Control_R},   {"LALT", XK_Alt_L},   {"RALT", XK_Alt_R},
};

struct KeyStateConnection {
    std::mutex lock;
    bool opened = false;  // an attempt was made
    Display* display = nullptr;
    Atom caps_lock = None;
    Atom num_lock = None;
    int caps_lock_index = -1;  // the indicators' bits in the server's indicator state
    int num_lock_index = -1;
    // The server reports every change of its indicators on this connection; the state is
    // kept from those reports, so the upkeep need not ask (and wait for an answer) each time.
    bool indicators_reported = false;
    int xkb_event_type = 0;
    unsigned int indicator_state = 0;
    KeyCode keycodes[HELD_KEY_COUNT] = {};
};

KeyStateConnection conn;
std::atomic<int> scroll_lock_tracked{0};  // 1 = on

void find_keycodes(Display* d, KeyCode* keycodes) {
    XkbDescPtr xkb = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (xkb && XkbGetNames(d, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys) {
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
            for (int k = 0; k < HELD_KEY_COUNT; ++k) {
                if (keycodes[k] == 0 &&
                    std::strncmp(xkb->names->keys[kc].name, HELD_KEY_NAMES[k].xkb_name,
                                 XkbKeyNameLength) == 0)
                    keycodes[k] = static_cast<KeyCode>(kc);
            }
        }
    }
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    for (int k = 0; k < HELD_KEY_COUNT; ++k)
        if (keycodes[k] == 0) keycodes[k] = XKeysymToKeycode(d, HELD_KEY_NAMES[k].keysym);
}

int indicator_index(Display* d, Atom name) {
    int index = -1;
    Bool on = False;
    if (!XkbGetNamedIndicator(d, name, &index, &on, nullptr, nullptr)) return -1;
    return index >= 0 && index < XkbNumIndicators ? index : -1;
}

void open_connection() {
    conn.opened = true;
    Display* d = open_own_display();
    if (!d) return;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) {
        // No keyboard extension: the held keys still work; the lock toggles read as off.
    } else {
        conn.caps_lock = XInternAtom(d, "Caps Lock", False);
        conn.num_lock = XInternAtom(d, "Num Lock", False);
        conn.caps_lock_index = indicator_index(d, conn.caps_lock);
        conn.num_lock_index = indicator_index(d, conn.num_lock);
        // Reports first, then the state they change: no change falls between the two.
        unsigned int state = 0;
        if (conn.caps_lock_index >= 0 && conn.num_lock_index >= 0 &&
            XkbSelectEventDetails(d, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask,
                                  XkbAllIndicatorsMask) &&
            XkbGetIndicatorState(d, XkbUseCoreKbd, &state) == Success) {
            conn.indicators_reported = true;
            conn.xkb_event_type = event;
            conn.indicator_state = state;
        }
    }
    find_keycodes(d, conn.keycodes);
    conn.display = d;
}

bool indicator_on(Display* d, Atom name) {
    if (name == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(d, name, nullptr, &on, nullptr, nullptr)) return false;
    return on;
}

bool key_down(const char* keymap, KeyCode kc) {
    return kc != 0 && (keymap[kc / 8] & (1 << (kc % 8))) != 0;
}

}  // namespace

LockKeyState query_lock_key_state() {
    LockKeyState s{};
    s.scroll_lock_on = scroll_lock_tracked.load(std::memory_order_relaxed) != 0;

    std::lock_guard<std::mutex> guard(conn.lock);
    if (!conn.opened) open_connection();
    Display* d = conn.display;
    if (!d || own_display_lost(d)) return s;

    s.caps_lock_on = indicator_on(d, conn.caps_lock);
    s.num_lock_on = indicator_on(d, conn.num_lock);
    char keymap[32] = {};
    XQueryKeymap(d, keymap);
    // A connection that broke during the queries has answered with nothing.
    if (own_display_lost(d)) {
        LockKeyState off{};
        off.scroll_lock_on = s.scroll_lock_on;
        return off;
    }
    s.scroll_lock_held = key_down(keymap, conn.keycodes[SCROLL_LOCK]);
    s.left_shift_held = key_down(keymap, conn.keycodes[LEFT_SHIFT]);
    s.right_shift_held = key_down(keymap, conn.keycodes[RIGHT_SHIFT]);
    s.left_ctrl_held = key_down(keymap, conn.keycodes[LEFT_CTRL]);
    s.right_ctrl_held = key_down(keymap, conn.keycodes[RIGHT_CTRL]);
    s.left_alt_held = key_down(keymap, conn.keycodes[LEFT_ALT]);
    s.right_alt_held = key_down(keymap, conn.keycodes[RIGHT_ALT]);
    return s;
}

LockKeyState query_lock_toggles() {
    LockKeyState s{};
    s.scroll_lock_on = scroll_lock_tracked.load(std::memory_order_relaxed) != 0;

    std::lock_guard<std::mutex> guard(conn.lock);
    if (!conn.opened) open_connection();
    Display* d = conn.display;
    if (!d || own_display_lost(d)) return s;

    if (conn.indicators_reported) {
        // The reports that have arrived, read without waiting: nothing is asked of the server.
        while (XPending(d) > 0 && !own_display_lost(d)) {
            XEvent event;
            XNextEvent(d, &event);
            const auto* report = reinterpret_cast<const XkbEvent*>(&event);
            if (event.type == conn.xkb_event_type &&
                report->any.xkb_type == XkbIndicatorStateNotify) {
                conn.indicator_state = report->indicators.state;
            }
        }
        s.caps_lock_on = (conn.indicator_state >> conn.caps_lock_index) & 1;
        s.num_lock_on = (conn.indicator_state >> conn.num_lock_index) & 1;
    } else if (conn.caps_lock_index >= 0 && conn.num_lock_index >= 0) {
        // Both toggles in one request: the upkeep asks about 30 times a second.
        unsigned int state = 0;
        if (XkbGetIndicatorState(d, XkbUseCoreKbd, &state) != Success) return s;
        s.caps_lock_on = (state >> conn.caps_lock_index) & 1;
        s.num_lock_on = (state >> conn.num_lock_index) & 1;
    } else {
        s.caps_lock_on = indicator_on(d, conn.caps_lock);
        s.num_lock_on = indicator_on(d, conn.num_lock);
    }
    if (own_display_lost(d)) {
        s.caps_lock_on = false;
        s.num_lock_on = false;
    }
    return s;
}

void note_scroll_lock_press() {
    // fetch_xor keeps two presses from different threads from cancelling into one toggle.
    scroll_lock_tracked.fetch_xor(1, std::memory_order_relaxed);
}
