// The modal message box: a small dialog of its own drawn with Xlib and Xft.
//
// One connection and one font serve every box for the life of the process: opening and closing
// a connection plus an Xft font per box leaves Xft's per-display cache stale when the next
// connection gets the same address, and the next box crashes. The lock that guards them also
// makes boxes from different threads wait for each other.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/message_box.h"
#include "platform/message_box_layout.h"
#include "platform/x_own_display.h"

namespace {

constexpr const char* FONT_NAME = "DejaVu Sans:pixelsize=14";
constexpr uint32_t STYLE_SYSTEM_MODAL = 0x1000;
constexpr int POLL_MS = 250;  // how often a waiting box looks whether its connection broke

enum BoxColour {
    COLOUR_BACKGROUND,
    COLOUR_TEXT,
    COLOUR_FACE,
    COLOUR_PRESSED_FACE,
    COLOUR_BORDER,
    COLOUR_DEFAULT_BORDER,
    COLOUR_COUNT
};
const XRenderColor COLOUR_VALUES[COLOUR_COUNT] = {
    {0xF0F0, 0xF0F0, 0xF0F0, 0xFFFF},  // background
    {0x0000, 0x0000, 0x0000, 0xFFFF},  // text
    {0xE1E1, 0xE1E1, 0xE1E1, 0xFFFF},  // button face
    {0xCCCC, 0xE4E4, 0xF7F7, 0xFFFF},  // button face while held down
    {0xADAD, 0xADAD, 0xADAD, 0xFFFF},  // button border
    {0x0000, 0x7878, 0xD7D7, 0xFFFF},  // border of the default button
};

struct BoxConnection {
    std::mutex lock;  // one box at a time; guards everything below
    Display* display = nullptr;
    XftFont* font = nullptr;
    XftColor colours[COLOUR_COUNT] = {};
    bool ready = false;
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    Atom net_wm_name = None;
    Atom utf8_string = None;
    Atom net_wm_window_type = None;
    Atom net_wm_window_type_dialog = None;
    Atom net_wm_state = None;
    Atom net_wm_state_modal = None;
    Atom net_wm_state_above = None;
};

BoxConnection box;

struct Dialog {
    Window window = None;
    XftDraw* draw = nullptr;
    MessageBoxLayout layout{};
    std::vector<std::string> lines;  // UTF-8
    bool yes_no = false;
    const char* labels[2] = {};
    int label_widths[2] = {};
    int pressed = -1;           // button under a held mouse button
    char held_at_map[32] = {};  // keys already down when the box appeared
};

// Opens the connection, font and colours on first use. A display that cannot be opened is
// tried again by the next box; once opened, the connection is kept even when something later
// fails, so its address is never reused.
bool prepare_connection() {
    if (box.display && own_display_lost(box.display)) return false;
    if (box.ready) return true;
    if (!box.display) {
        Display* d = open_own_display();
        if (!d) return false;
        box.wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        box.wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
        box.net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
        box.utf8_string = XInternAtom(d, "UTF8_STRING", False);
        box.net_wm_window_type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        box.net_wm_window_type_dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        box.net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
        box.net_wm_state_modal = XInternAtom(d, "_NET_WM_STATE_MODAL", False);
        box.net_wm_state_above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        // A held key then repeats as presses only, so a key held since before the box opened
        // stays recognisable until it is really released.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d, True, &supported);
        box.display = d;
    }
    Display* d = box.display;
    int screen = DefaultScreen(d);
    if (!box.font) box.font = XftFontOpenName(d, screen, FONT_NAME);
    if (!box.font) return false;
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        if (!XftColorAllocValue(d, DefaultVisual(d, screen), DefaultColormap(d, screen),
                                &COLOUR_VALUES[i], &box.colours[i]))
            return false;
    }
    box.ready = !own_display_lost(d);
    return box.ready;
}

int answer_without_display(const char* text, const char* title, uint32_t style) {
    std::string line = cp437_to_utf8(title) + ": " + cp437_to_utf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return message_box_fallback_answer(style);
}

int text_width(const std::string& utf8) {
    XGlyphInfo extents{};
    XftTextExtentsUtf8(box.display, box.font, reinterpret_cast<const FcChar8*>(utf8.data()),
                       static_cast<int>(utf8.size()), &extents);
    return extents.xOff;
}

void fill(const Dialog& g, BoxColour colour, int x, int y, int w, int h) {
    if (w > 0 && h > 0) XftDrawRect(g.draw, &box.colours[colour], x, y, w, h);
}

void draw_string(const Dialog& g, int x, int baseline, const char* utf8, size_t length) {
    XftDrawStringUtf8(g.draw, &box.colours[COLOUR_TEXT], box.font, x, baseline,
                      reinterpret_cast<const FcChar8*>(utf8), static_cast<int>(length));
}

void draw_dialog(const Dialog& g) {
    const MessageBoxLayout& l = g.layout;
    fill(g, COLOUR_BACKGROUND, 0, 0, l.window.width, l.window.height);
    for (size_t i = 0; i < g.lines.size(); ++i) {
        int baseline = l.text_y + static_cast<int>(i) * l.line_height + box.font->ascent;
        draw_string(g, l.text_x, baseline, g.lines[i].data(), g.lines[i].size());
    }
    int glyph_height = box.font->ascent + box.font->descent;
    for (int i = 0; i < l.button_count; ++i) {
        const BoxRect& b = l.buttons[i];
        int border = i == 0 ? 2 : 1;  // the first button is the default one
        fill(g, i == 0 ? COLOUR_DEFAULT_BORDER : COLOUR_BORDER, b.x, b.y, b.width, b.height);
        fill(g, g.pressed == i ? COLOUR_PRESSED_FACE : COLOUR_FACE, b.x + border, b.y + border,
             b.width - 2 * border, b.height - 2 * border);
        int x = b.x + (b.width - g.label_widths[i]) / 2;
        int baseline = b.y + (b.height - glyph_height) / 2 + box.font->ascent;
        draw_string(g, x, baseline, g.labels[i], std::char_traits<char>::length(g.labels[i]));
    }
    XFlush(box.display);
}

void set_atom_list(Window w, Atom property, const Atom* atoms, int count) {
    XChangeProperty(box.display, w, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), count);
}

bool create_dialog(Dialog& g, const char* text, const char* title, uint32_t style, Window owner) {
    Display* d = box.display;
    int screen = DefaultScreen(d);
    g.yes_no = is_yes_no_style(style);
    g.labels[0] = g.yes_no ? "Yes" : "OK";
    g.labels[1] = "No";
    int button_count = g.yes_no ? 2 : 1;
    for (int i = 0; i < button_count; ++i) g.label_widths[i] = text_width(g.labels[i]);

    int widest = 0;
    for (const std::string& line : split_message_lines(text)) {
        g.lines.push_back(cp437_to_utf8(line));
        widest = std::max(widest, text_width(g.lines.back()));
    }
    int line_height = std::max(box.font->height, box.font->ascent + box.font->descent);
    g.layout =
        layout_message_box(widest, static_cast<int>(g.lines.size()), line_height, g.label_widths,
                           button_count, DisplayWidth(d, screen), DisplayHeight(d, screen));
    const BoxRect& r = g.layout.window;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = box.colours[COLOUR_BACKGROUND].pixel;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | StructureNotifyMask;
    g.window =
        XCreateWindow(d, RootWindow(d, screen), r.x, r.y, r.width, r.height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (g.window == None) return false;

    std::string latin1_title = cp437_to_latin1(title);
    std::string utf8_title = cp437_to_utf8(title);
    XStoreName(d, g.window, latin1_title.c_str());
    XChangeProperty(d, g.window, box.net_wm_name, box.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8_title.data()),
                    static_cast<int>(utf8_title.size()));

    XSizeHints* size = XAllocSizeHints();
    if (size) {
        size->flags = PPosition | PSize | PMinSize | PMaxSize;
        size->x = r.x;
        size->y = r.y;
        size->width = size->min_width = size->max_width = r.width;
        size->height = size->min_height = size->max_height = r.height;
        XSetWMNormalHints(d, g.window, size);
        XFree(size);
    }
    XWMHints* hints = XAllocWMHints();
    if (hints) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(d, g.window, hints);
        XFree(hints);
    }
    char res_name[] = "message-box";
    char res_class[] = "FlybyMessageBox";
    XClassHint class_hint{res_name, res_class};
    XSetClassHint(d, g.window, &class_hint);
    XSetWMProtocols(d, g.window, &box.wm_delete_window, 1);
    set_atom_list(g.window, box.net_wm_window_type, &box.net_wm_window_type_dialog, 1);
    Atom states[2];
    int state_count = 0;
    if (owner != None) {
        XSetTransientForHint(d, g.window, owner);
        states[state_count++] = box.net_wm_state_modal;
    }
    if (style & STYLE_SYSTEM_MODAL) states[state_count++] = box.net_wm_state_above;
    if (state_count > 0) set_atom_list(g.window, box.net_wm_state, states, state_count);

    g.draw = XftDrawCreate(d, g.window, DefaultVisual(d, screen), DefaultColormap(d, screen));
    if (!g.draw) {
        XDestroyWindow(d, g.window);
        return false;
    }
    XMapRaised(d, g.window);
    return true;
}

MessageBoxKey box_key(KeySym sym) {
    switch (sym) {
        case XK_y:
        case XK_Y:
            return BOX_KEY_YES;
        case XK_n:
        case XK_N:
            return BOX_KEY_NO;
        case XK_Return:
        case XK_KP_Enter:
            return BOX_KEY_ENTER;
        case XK_Escape:
            return BOX_KEY_ESCAPE;
        default:
            return BOX_KEY_OTHER;
    }
}

bool bit_set(const char* keymap, unsigned keycode) {
    return keycode < 256 && (keymap[keycode / 8] & (1 << (keycode % 8))) != 0;
}

void clear_bit(char* keymap, unsigned keycode) {
    if (keycode < 256) keymap[keycode / 8] &= static_cast<char>(~(1 << (keycode % 8)));
}

// Handles one event; returns the answer once there is one, else 0.
int handle_event(Dialog& g, XEvent& ev) {
    Display* d = box.display;
    switch (ev.type) {
        case Expose:
            if (ev.xexpose.count == 0) draw_dialog(g);
            return 0;
        case MapNotify:
            // Nothing else gives a new window the focus when no window manager runs.
            XQueryKeymap(d, g.held_at_map);
            XSetInputFocus(d, g.window, RevertToParent, CurrentTime);
            return 0;
        case KeyPress:
            if (bit_set(g.held_at_map, ev.xkey.keycode)) return 0;  // repeat of an older key
            return answer_message_box_key(box_key(XLookupKeysym(&ev.xkey, 0)), g.yes_no);
        case KeyRelease:
            clear_bit(g.held_at_map, ev.xkey.keycode);
            return 0;
        case ButtonPress:
            if (ev.xbutton.button == Button1) {
                g.pressed = find_message_box_button(g.layout, ev.xbutton.x, ev.xbutton.y);
                if (g.pressed >= 0) draw_dialog(g);
            }
            return 0;
        case ButtonRelease: {
            if (ev.xbutton.button != Button1 || g.pressed < 0) return 0;
            int hit = find_message_box_button(g.layout, ev.xbutton.x, ev.xbutton.y);
            if (hit == g.pressed) return answer_message_box_button(hit, g.yes_no);
            g.pressed = -1;  // released away from the button: no answer
            draw_dialog(g);
            return 0;
        }
        case ClientMessage:
            if (ev.xclient.message_type == box.wm_protocols && ev.xclient.format == 32 &&
                static_cast<Atom>(ev.xclient.data.l[0]) == box.wm_delete_window)
                return answer_message_box_key(BOX_KEY_ESCAPE, g.yes_no);
            return 0;
        case DestroyNotify:
            g.window = None;  // destroyed by someone else: answer like the close button
            return answer_message_box_key(BOX_KEY_ESCAPE, g.yes_no);
        default:
            return 0;
    }
}

// Waits for the answer; 0 when the connection broke first.
int run_dialog(Dialog& g) {
    Display* d = box.display;
    int fd = ConnectionNumber(d);
    for (;;) {
        if (own_display_lost(d)) return 0;
        if (XPending(d) == 0) {  // flushes the requests as well
            if (own_display_lost(d)) return 0;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, POLL_MS);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.xany.window != g.window) continue;
        int answer = handle_event(g, ev);
        if (answer != 0) return answer;
    }
}

void close_dialog(Dialog& g, Window focus_back) {
    Display* d = box.display;
    if (own_display_lost(d)) return;  // nothing of it can be touched any more
    // Hand the focus back, or later keys would reach nobody when no window manager runs.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == g.window && focus_back != None)
        XSetInputFocus(d, focus_back, RevertToParent, CurrentTime);
    // A window destroyed by someone else took its drawing surface with it.
    if (g.window != None) {
        if (g.draw) XftDrawDestroy(g.draw);
        XDestroyWindow(d, g.window);
    }
    XSync(d, True);  // gone before the caller goes on; drops its leftover events
}

}  // namespace

int x11_message_box(const char* text, const char* title, uint32_t style,
                    unsigned long owner_window) {
    if (!text) text = "";
    if (!title) title = "";
    std::lock_guard<std::mutex> guard(box.lock);
    if (!prepare_connection()) return answer_without_display(text, title, style);

    Display* d = box.display;
    Window owner = static_cast<Window>(owner_window);
    Window focus_back = owner;
    if (focus_back == None) {
        // An unowned box (an alert) gives the focus back to whoever had it.
        int revert = 0;
        XGetInputFocus(d, &focus_back, &revert);
        if (focus_back == PointerRoot || focus_back == DefaultRootWindow(d)) focus_back = None;
    }

    Dialog g;
    if (!create_dialog(g, text, title, style, owner)) {
        XSync(d, True);
        return answer_without_display(text, title, style);
    }
    int answer = run_dialog(g);
    close_dialog(g, focus_back);
    if (answer == 0) return answer_without_display(text, title, style);
    return answer;
}
