/*
 * Hooks the key press and release converters of the window library's connection, so that each raw
 * key event is seen before the library turns it into a callback. A raw event reports its scan code
 * and a first Scroll Lock press at once, then waits in a ring queue. Around each keyboard
 * callback, take_raw_key_event finds the first queued event that callback could have come from,
 * and finish_raw_key_event follows it. Keys the library reports nothing for leave the queue in
 * order, with Pause and Break delivered as runtime events. install_key_hook must run before the
 * other calls have any effect.
 */
#include "platform/x_key_hook.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// Xlibint.h is the only public home of XESetWireToEvent; it defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <cstring>

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

enum KeyClass : uint8_t {
    KEY_REPORTED,    // the window library calls a keyboard or special-key callback
    KEY_UNREPORTED,  // it calls nothing
    KEY_PAUSE,       // unreported; delivered as Pause or Break
};

// Per-keycode facts computed once by classify_keys and looked up by keycode & 0xFF.
struct KeyInfo {
    uint16_t scan_code;
    uint8_t key_class;
    bool scroll_lock;
};

struct PendingKey {
    XKeyEvent event;
};

// When the ring is full outside a callback, the oldest event is dropped, and an unreported one is
// still delivered.
constexpr int PENDING_CAPACITY = 256;
// Bit flags in delivered[], so one up can release both a Pause and a Break that its downs pressed.
constexpr int32_t DELIVERED_PAUSE = 1;
constexpr int32_t DELIVERED_BREAK = 2;

struct KeyHook {
    Display* display = nullptr;
    WireToEvent previous_press = nullptr;
    WireToEvent previous_release = nullptr;
    KeyHookCallbacks callbacks{};
    unsigned int alt_mask = Mod1Mask;
    KeyInfo keys[256] = {};
    // Whether the last event of each keycode was a press; this tells real ups from stray ones.
    bool down[256] = {};
    uint8_t delivered[256] = {};  // runtime codes delivered by the key's downs
    PendingKey pending[PENDING_CAPACITY];
    // first is the ring index of the oldest pending event, and count is how many are queued.
    int first = 0;
    int count = 0;
    // Set from take_raw_key_event until finish_raw_key_event. While it is set, note_raw_key
    // neither drains the queue nor drops its front, so the search's indices stay valid.
    bool in_callback = false;
};

KeyHook hook;

// Set-1 scan codes by XKB key name.
struct NamedScan {
    const char* name;
    uint16_t scan;
};
// Values above 0xFF carry the E0 prefix in bit 8.
constexpr NamedScan NAMED_SCANS[] = {
    {"ESC", 0x01},   {"BKSP", 0x0E},  {"TAB", 0x0F},   {"RTRN", 0x1C},  {"LCTL", 0x1D},
    {"TLDE", 0x29},  {"LFSH", 0x2A},  {"BKSL", 0x2B},  {"AC12", 0x2B},  {"RTSH", 0x36},
    {"KPMU", 0x37},  {"LALT", 0x38},  {"SPCE", 0x39},  {"CAPS", 0x3A},  {"NMLK", 0x45},
    {"SCLK", 0x46},  {"KP7", 0x47},   {"KP8", 0x48},   {"KP9", 0x49},   {"KPSU", 0x4A},
    {"KP4", 0x4B},   {"KP5", 0x4C},   {"KP6", 0x4D},   {"KPAD", 0x4E},  {"KP1", 0x4F},
    {"KP2", 0x50},   {"KP3", 0x51},   {"KP0", 0x52},   {"KPDL", 0x53},  {"LSGT", 0x56},
    {"FK11", 0x57},  {"FK12", 0x58},  {"KPEN", 0x11C}, {"RCTL", 0x11D}, {"KPDV", 0x135},
    {"PRSC", 0x137}, {"RALT", 0x138}, {"PAUS", 0x145}, {"HOME", 0x147}, {"UP", 0x148},
    {"PGUP", 0x149}, {"LEFT", 0x14B}, {"RGHT", 0x14D}, {"END", 0x14F},  {"DOWN", 0x150},
    {"PGDN", 0x151}, {"INS", 0x152},  {"DELE", 0x153}, {"LWIN", 0x15B}, {"RWIN", 0x15C},
    {"COMP", 0x15D}, {"MENU", 0x15D},
};

// Rows of numbered XKB names (AE01 ...) and where their scan codes start.
struct NamedRow {
    const char* prefix;
    int count;
    uint16_t first_scan;
};
// A row's nth key gets first_scan + n - 1; for example, AC03 gives 0x1E + 2 = 0x20.
constexpr NamedRow NAMED_ROWS[] = {
    {"AE", 12, 0x02}, {"AD", 12, 0x10}, {"AC", 11, 0x1E}, {"AB", 10, 0x2C}, {"FK", 10, 0x3B},
};

uint16_t scan_of_name(const char* name) {
    // XKB key names are at most four characters with no terminator, so they are copied into a
    // zeroed buffer before string comparison.
    char text[XkbKeyNameLength + 1] = {};
    std::memcpy(text, name, XkbKeyNameLength);
    for (const NamedScan& n : NAMED_SCANS)
        if (std::strcmp(text, n.name) == 0) return n.scan;
    for (const NamedRow& r : NAMED_ROWS) {
        // Only names with exactly two digits after the prefix qualify.
        if (std::strncmp(text, r.prefix, 2) != 0 || !(text[2] >= '0' && text[2] <= '9') ||
            !(text[3] >= '0' && text[3] <= '9') || text[4] != 0)
            continue;
        int n = (text[2] - '0') * 10 + (text[3] - '0');
        // Numbers past the row's length, such as AB11, match no row and give 0.
        if (n >= 1 && n <= r.count) return static_cast<uint16_t>(r.first_scan + n - 1);
    }
    return 0;
}

// Without key names: X keycode - 8 is the Linux input code, which equals the set-1 scan code
// for the main block; the right-hand block needs a table.
uint16_t scan_of_keycode(int keycode) {
    // For example, keycode 38 gives 30 directly, keycode 118 gives code 110 and so 0x152, and code
    // 85 matches nothing and gives 0.
    int code = keycode - 8;
    if ((code >= 1 && code <= 84) || (code >= 86 && code <= 88)) return static_cast<uint16_t>(code);
    switch (code) {
        case 96:
            return 0x11C;
        case 97:
            return 0x11D;
        case 98:
            return 0x135;
        case 99:
            return 0x137;
        case 100:
            return 0x138;
        case 102:
            return 0x147;
        case 103:
            return 0x148;
        case 104:
            return 0x149;
        case 105:
            return 0x14B;
        case 106:
            return 0x14D;
        case 107:
            return 0x14F;
        case 108:
            return 0x150;
        case 109:
            return 0x151;
        case 110:
            return 0x152;
        case 111:
            return 0x153;
        case 119:
            return 0x145;
        case 125:
            return 0x15B;
        case 126:
            return 0x15C;
        case 127:
            return 0x15D;
        default:
            return 0;
    }
}

// The first key symbol of every keycode, from the core key map (there with or without XKB).
struct CoreKeymap {
    KeySym* syms = nullptr;
    int min_keycode = 8;
    int max_keycode = 255;
    int per_keycode = 0;
};

// The caller owns syms and must free it with XFree.
CoreKeymap read_core_keymap(Display* d) {
    CoreKeymap map;
    XDisplayKeycodes(d, &map.min_keycode, &map.max_keycode);
    map.syms = XGetKeyboardMapping(d, static_cast<KeyCode>(map.min_keycode),
                                   map.max_keycode - map.min_keycode + 1, &map.per_keycode);
    return map;
}

KeySym first_keysym(const CoreKeymap& map, int keycode) {
    if (!map.syms || map.per_keycode < 1 || keycode < map.min_keycode || keycode > map.max_keycode)
        return NoSymbol;
    // Column 0 of each keycode's row is its first symbol.
    return map.syms[(keycode - map.min_keycode) * map.per_keycode];
}

void classify_keys(Display* d, const CoreKeymap& map) {
    XkbDescPtr xkb = XkbGetMap(d, 0, XkbUseCoreKbd);
    // Without XKB or its key names, every key falls back to scan_of_keycode.
    bool named =
        xkb && XkbGetNames(d, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys;
    // kc < 256 keeps the writes inside the 256-entry tables.
    for (int kc = map.min_keycode; kc <= map.max_keycode && kc < 256; ++kc) {
        KeyInfo& info = hook.keys[kc];
        // Keycodes past XKB's max_key_code have no name entry.
        info.scan_code =
            named && kc <= xkb->max_key_code ? scan_of_name(xkb->names->keys[kc].name) : 0;
        if (info.scan_code == 0) info.scan_code = scan_of_keycode(kc);
        KeySym sym = first_keysym(map, kc);
        info.scroll_lock = sym == XK_Scroll_Lock;
        switch (sym) {
            case XK_Pause:
            case XK_Break:
                info.key_class = KEY_PAUSE;
                break;
            case NoSymbol:
            case XK_Scroll_Lock:
            case XK_Caps_Lock:
            case XK_Print:
            case XK_Sys_Req:
            case XK_Menu:
                info.key_class = KEY_UNREPORTED;
                break;
            default:
                info.key_class = KEY_REPORTED;
                break;
        }
    }
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
}

// The modifier bit the Alt keys set (Mod1 on the usual key maps).
unsigned int find_alt_mask(Display* d, const CoreKeymap& keymap) {
    // Searches Mod1 to Mod5 for a key whose first symbol is Alt_L or Alt_R and returns that
    // modifier's bit. It returns Mod1Mask when none is found or the map cannot be read.
    unsigned int mask = Mod1Mask;
    XModifierKeymap* map = XGetModifierMapping(d);
    if (!map) return mask;
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            KeySym sym = first_keysym(keymap, map->modifiermap[mod * map->max_keypermod + i]);
            if (sym == XK_Alt_L || sym == XK_Alt_R) {
                XFreeModifiermap(map);
                // For example, Alt listed under Mod4 (index 6) gives 1 << 6, which is Mod4Mask.
                return 1u << mod;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// i counts from the oldest event; i == count addresses the next free slot.
PendingKey& pending_at(int i) {
    return hook.pending[(hook.first + i) % PENDING_CAPACITY];
}

const KeyInfo& info_of(const XKeyEvent& e) {
    return hook.keys[e.keycode & 0xFF];
}

// Delivers a key the window library does not report; only the Pause key has a meaning.
void deliver_unreported(const XKeyEvent& e) {
    const KeyInfo& info = info_of(e);
    if (info.key_class != KEY_PAUSE || !hook.callbacks.on_runtime_event) return;
    uint8_t& delivered = hook.delivered[e.keycode & 0xFF];
    if (e.type == KeyPress) {
        bool ctrl = (e.state & ControlMask) != 0;
        // Ctrl held at the down selects Break, and the bit records which code the matching up must
        // release.
        delivered |= ctrl ? DELIVERED_BREAK : DELIVERED_PAUSE;
        hook.callbacks.on_runtime_event(HOOK_KIND_KEY, ctrl ? HOOK_BREAK_CODE : HOOK_PAUSE_CODE, 1);
        return;
    }
    // An up goes with the codes its downs delivered; one without a down is dropped.
    if (delivered & DELIVERED_PAUSE)
        hook.callbacks.on_runtime_event(HOOK_KIND_KEY, HOOK_PAUSE_CODE, -1);
    if (delivered & DELIVERED_BREAK)
        hook.callbacks.on_runtime_event(HOOK_KIND_KEY, HOOK_BREAK_CODE, -1);
    // Cleared so that a second up without a new down sends nothing.
    delivered = 0;
}

void pop_front(bool deliver) {
    // Copied out before the slot is released to later writes.
    XKeyEvent e = pending_at(0).event;
    hook.first = (hook.first + 1) % PENDING_CAPACITY;
    --hook.count;
    // A reported event is dropped without delivery; its callback is the one take_raw_key_event
    // matches.
    if (deliver && info_of(e).key_class != KEY_REPORTED) deliver_unreported(e);
}

// Unreported events at the front have nothing to wait for: no callback precedes them.
void drain_unreported() {
    while (hook.count > 0 && info_of(pending_at(0).event).key_class != KEY_REPORTED)
        pop_front(true);
}

void note_raw_key(const XKeyEvent& e) {
    int kc = e.keycode & 0xFF;
    bool press = e.type == KeyPress;
    bool was_down = hook.down[kc];
    hook.down[kc] = press;
    const KeyInfo& info = hook.keys[kc];
    // An up is reported only after a down of the same key. Stray releases give no -1, while
    // repeated presses give further +1s.
    if (info.scan_code != 0 && hook.callbacks.on_scan_code && (press || was_down))
        hook.callbacks.on_scan_code(info.scan_code, press ? 1 : -1);
    // Only the first press of a held Scroll Lock counts.
    if (info.scroll_lock && press && !was_down && hook.callbacks.on_scroll_lock_press)
        hook.callbacks.on_scroll_lock_press();

    if (hook.count == PENDING_CAPACITY) {
        // Inside a callback the queue is being searched; the new event is given up instead
        // (its callback then runs without raw information).
        if (hook.in_callback) return;
        pop_front(true);
    }
    pending_at(hook.count).event = e;
    ++hook.count;
    // Outside a callback, unreported events at the front leave at once. For example, a Pause
    // queued behind an unmatched reported key waits until that key is taken or dropped.
    if (!hook.in_callback) drain_unreported();
}

Bool convert_key_event(Display* d, XEvent* event, xEvent* wire) {
    // The top bit of the wire type marks a sent event; masking it picks the right earlier
    // converter.
    int type = wire->u.u.type & 0x7F;
    WireToEvent previous = type == KeyPress ? hook.previous_press : hook.previous_release;
    Bool keep = previous ? previous(d, event, wire) : True;
    // Only events the earlier converter kept are queued.
    if (keep && (event->type == KeyPress || event->type == KeyRelease)) note_raw_key(event->xkey);
    return keep;
}

// FreeGLUT's numbers for the keys whose key symbol is certain; others match any special key.
int glut_special_of(KeySym sym) {
    // F1 to F12 map to 1 to 12.
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(sym - XK_F1) + 1;
    switch (sym) {
        case XK_Left:
        case XK_KP_Left:
            return 100;
        case XK_Up:
        case XK_KP_Up:
            return 101;
        case XK_Right:
        case XK_KP_Right:
            return 102;
        case XK_Down:
        case XK_KP_Down:
            return 103;
        case XK_Page_Up:
        case XK_KP_Page_Up:
            return 104;
        case XK_Page_Down:
        case XK_KP_Page_Down:
            return 105;
        case XK_Home:
        case XK_KP_Home:
            return 106;
        case XK_End:
        case XK_KP_End:
            return 107;
        case XK_Insert:
        case XK_KP_Insert:
            return 108;
        case XK_Shift_L:
            return 112;
        case XK_Shift_R:
            return 113;
        case XK_Control_L:
            return 114;
        case XK_Control_R:
            return 115;
        default:
            return -1;
    }
}

// Whether the window library turned this raw event into the callback (special, value).
bool matches(const XKeyEvent& e, bool special, int32_t value) {
    // Copied because XLookupString takes a non-const event.
    XKeyEvent copy = e;
    char text[32];
    KeySym sym = NoSymbol;
    int length = XLookupString(&copy, text, sizeof text, &sym, nullptr);
    // A key that yields text was reported as a keyboard callback carrying its first byte; for
    // example, Shift+a gives 'A', compared with value 65.
    if (length > 0) return !special && static_cast<unsigned char>(text[0]) == value;
    if (!special) return false;
    int number = glut_special_of(sym);
    // A symbol with no known number accepts any special callback value.
    return number < 0 || number == value;
}

RawKey raw_key_of(const XKeyEvent& e) {
    RawKey raw{};
    raw.known = true;
    raw.physical = static_cast<int32_t>(e.keycode);
    raw.scan_code = info_of(e).scan_code;
    raw.shift = (e.state & ShiftMask) != 0;
    raw.ctrl = (e.state & ControlMask) != 0;
    raw.alt = (e.state & hook.alt_mask) != 0;
    XKeyEvent copy = e;
    // Ctrl is cleared so Ctrl+a still gives 'a' rather than a control byte; Shift stays in the
    // state, so the character is the one at its shift level.
    copy.state &= ~static_cast<unsigned int>(ControlMask);
    char text[32];
    KeySym sym = NoSymbol;
    int length = XLookupString(&copy, text, sizeof text, &sym, nullptr);
    // Keys that give no byte or several bytes leave base_character 0.
    raw.base_character = length == 1 ? static_cast<unsigned char>(text[0]) : 0;
    return raw;
}

}  // namespace

void install_key_hook(void* display_handle, const KeyHookCallbacks& callbacks) {
    auto* d = static_cast<Display*>(display_handle);
    // A null display or a second install does nothing.
    if (!d || hook.display) return;
    hook.callbacks = callbacks;
    CoreKeymap keymap = read_core_keymap(d);
    classify_keys(d, keymap);
    hook.alt_mask = find_alt_mask(d, keymap);
    if (keymap.syms) XFree(keymap.syms);
    Bool supported = False;
    // With detectable auto-repeat, a held key sends repeated presses without a release before each
    // one.
    XkbSetDetectableAutoRepeat(d, True, &supported);
    XLockDisplay(d);
    hook.previous_press = XESetWireToEvent(d, KeyPress, convert_key_event);
    hook.previous_release = XESetWireToEvent(d, KeyRelease, convert_key_event);
    XUnlockDisplay(d);
    // Set last, so take_raw_key_event returns an unknown key until the converters are in place.
    hook.display = d;
}

RawKey take_raw_key_event(bool press, bool special, int32_t value) {
    // Set even when no hook is installed; finish_raw_key_event clears it.
    hook.in_callback = true;
    if (!hook.display) return RawKey{};
    for (int i = 0; i < hook.count; ++i) {
        const XKeyEvent& e = pending_at(i).event;
        // Only reported events of the same direction can be the source of this callback.
        if (info_of(e).key_class != KEY_REPORTED || (e.type == KeyPress) != press) continue;
        if (!matches(e, special, value)) continue;
        // Events before the match got no callback: the unreported ones are delivered now, in
        // order, and the others are given up.
        for (int j = 0; j < i; ++j) pop_front(true);
        RawKey raw = raw_key_of(pending_at(0).event);
        // Not delivered, because its callback is the one now running.
        pop_front(false);
        return raw;
    }
    // Without a match, the queue is left as it was.
    return RawKey{};
}

void finish_raw_key_event() {
    // Unreported events behind the matched one may leave now; each take_raw_key_event needs this
    // call after it, or the queue stops draining.
    drain_unreported();
    hook.in_callback = false;
}
