// The raw key hook on a real X connection. Events are sent to a window of the test's own
// connection, read by Xlib (which runs the hook) and then dispatched the way the window library
// does it: a keyboard callback for keys with text, a special-key callback for the keys it knows,
// nothing for the others. Runs on the display in DISPLAY, or on a private Xvfb started here.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/x_key_hook.h"
#include "support/private_x_server.h"

namespace {

std::vector<std::string> deliveries;  // callbacks and hook deliveries in their order
std::vector<std::pair<int32_t, int32_t>> scan_codes;
std::vector<RawKey> raw_keys;
int scroll_lock_presses = 0;

void on_scroll_lock_press() {
    ++scroll_lock_presses;
}

void on_scan_code(int32_t scan, int32_t direction) {
    scan_codes.push_back({scan, direction});
}

int32_t on_runtime_event(int32_t kind, int32_t code, int32_t direction) {
    deliveries.push_back("hook " + std::to_string(kind) + " " + std::to_string(code) + " " +
                         std::to_string(direction));
    return 0;
}

// The window library's key numbers for the few special keys used here.
int special_number(KeySym sym) {
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(sym - XK_F1) + 1;
    switch (sym) {
        case XK_Up:
            return 101;
        case XK_Shift_L:
            return 112;
        case XK_Control_L:
            return 114;
        default:
            return -1;
    }
}

class XKeyHook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* existing = std::getenv("DISPLAY");
        if (existing) saved_display = existing;
        if (!existing || !(display = XOpenDisplay(nullptr))) start_private_server();
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
        XMapWindow(display, window);
        XSync(display, False);
        install_key_hook(display,
                         KeyHookCallbacks{on_scan_code, on_runtime_event, on_scroll_lock_press});
    }

    static void TearDownTestSuite() {
        if (display) XCloseDisplay(display);
        display = nullptr;
        if (server > 0) {
            stop_private_x_server(server);
            if (saved_display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", saved_display.c_str(), 1);
        }
    }

    static void start_private_server() {
        server = start_private_x_server("640x480x24");
        if (server > 0) display = XOpenDisplay(nullptr);
    }

    void SetUp() override {
        if (!display) GTEST_SKIP() << "no X server and no Xvfb";
        pump();  // leftovers of an earlier test
        deliveries.clear();
        scan_codes.clear();
        raw_keys.clear();
        scroll_lock_presses = 0;
    }

    static KeyCode keycode(KeySym sym) { return XKeysymToKeycode(display, sym); }

    static void send(KeySym sym, bool press, unsigned int state = 0) {
        XKeyEvent e{};
        e.type = press ? KeyPress : KeyRelease;
        e.display = display;
        e.window = window;
        e.root = DefaultRootWindow(display);
        e.time = CurrentTime;
        e.state = state;
        e.keycode = keycode(sym);
        e.same_screen = True;
        XSendEvent(display, window, False, press ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
    }

    // Reads everything the server has sent, then dispatches it event by event. skip lists the
    // positions (among key events) whose callback the library is made to leave out.
    static void pump(std::vector<int> skip = {}) {
        XSync(display, False);
        int position = 0;
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.type != KeyPress && ev.type != KeyRelease) continue;
            bool skipped = false;
            for (int s : skip) skipped |= s == position;
            ++position;
            if (skipped) continue;
            char text[8];
            KeySym sym = NoSymbol;
            int length = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
            bool press = ev.type == KeyPress;
            bool special = length == 0;
            int value = special ? special_number(sym) : static_cast<unsigned char>(text[0]);
            if (special && value < 0) continue;
            raw_keys.push_back(take_raw_key_event(press, special, value));
            deliveries.push_back(std::string(special ? "special " : "key ") +
                                 std::to_string(value) + (press ? " down" : " up"));
            finish_raw_key_event();
        }
    }

    static Display* display;
    static Window window;
    static pid_t server;
    static std::string saved_display;
};

Display* XKeyHook::display = nullptr;
Window XKeyHook::window = 0;
pid_t XKeyHook::server = 0;
std::string XKeyHook::saved_display;

TEST_F(XKeyHook, EachCallbackGetsThePhysicalKeyAndTheRealModifiers) {
    send(XK_a, true, ShiftMask);
    send(XK_a, false);
    send(XK_Return, true, ControlMask);
    send(XK_a, true, ControlMask | LockMask);
    pump();
    std::vector<std::string> expected = {"key 65 down", "key 97 up", "key 13 down", "key 1 down"};
    EXPECT_EQ(deliveries, expected);
    ASSERT_EQ(raw_keys.size(), 4u);
    for (const RawKey& r : raw_keys) EXPECT_TRUE(r.known);
    EXPECT_EQ(raw_keys[0].physical, keycode(XK_a));
    EXPECT_EQ(raw_keys[1].physical, keycode(XK_a));
    EXPECT_EQ(raw_keys[0].scan_code, 0x1E);
    EXPECT_TRUE(raw_keys[0].shift);
    EXPECT_EQ(raw_keys[0].base_character, 'A');
    EXPECT_FALSE(raw_keys[1].shift);
    EXPECT_EQ(raw_keys[2].physical, keycode(XK_Return));
    EXPECT_TRUE(raw_keys[2].ctrl);
    EXPECT_EQ(raw_keys[2].base_character, 13);  // Enter, not m
    EXPECT_FALSE(raw_keys[3].shift);            // Caps Lock is not Shift
    EXPECT_EQ(raw_keys[3].base_character, 'A');
}

TEST_F(XKeyHook, ScanCodesOfEveryRawDownAndUp) {
    send(XK_a, true);
    send(XK_a, true);  // a repeat
    send(XK_a, false);
    send(XK_Up, true);
    send(XK_Up, false);
    send(XK_Pause, true);
    send(XK_Pause, false);
    send(XK_KP_1, true);
    send(XK_KP_1, false);
    pump();
    std::vector<std::pair<int32_t, int32_t>> expected = {
        {0x1E, 1},  {0x1E, 1},   {0x1E, -1}, {0x148, 1}, {0x148, -1},
        {0x145, 1}, {0x145, -1}, {0x4F, 1},  {0x4F, -1},
    };
    EXPECT_EQ(scan_codes, expected);
}

TEST_F(XKeyHook, PauseAndBreakArriveInTheirPlaceAmongTheOtherKeys) {
    // All read by Xlib in one go, ahead of the dispatch.
    send(XK_a, true);
    send(XK_Pause, true);
    send(XK_a, false);
    send(XK_Pause, false);
    send(XK_Control_L, true);
    send(XK_Pause, true, ControlMask);
    send(XK_Control_L, false, ControlMask);
    send(XK_Pause, false);  // the up of Break, with Ctrl already up
    send(XK_Pause, false);  // an up without a down
    pump();
    std::vector<std::string> expected = {
        "key 97 down",      "hook 2 100019 1", "key 97 up",      "hook 2 100019 -1",
        "special 114 down", "hook 2 100318 1", "special 114 up", "hook 2 100318 -1",
    };
    EXPECT_EQ(deliveries, expected);
}

TEST_F(XKeyHook, KeysTheLibraryLeavesOutDoNotHoldUpTheOthers) {
    send(XK_Scroll_Lock, true);
    send(XK_Scroll_Lock, true);  // a repeat does not toggle
    send(XK_Caps_Lock, true);
    send(XK_b, true);
    send(XK_Scroll_Lock, false);
    send(XK_Caps_Lock, false);
    send(XK_b, false);
    send(XK_F1, true);
    send(XK_F1, false);
    send(XK_c, true);
    send(XK_c, false);
    pump({7, 8});  // F1 goes by without callbacks, as a key the library has no number for
    EXPECT_EQ(scroll_lock_presses, 1);
    std::vector<std::string> expected = {"key 98 down", "key 98 up", "key 99 down", "key 99 up"};
    EXPECT_EQ(deliveries, expected);
    ASSERT_EQ(raw_keys.size(), 4u);
    EXPECT_EQ(raw_keys[1].physical, keycode(XK_b));
    EXPECT_EQ(raw_keys[2].physical, keycode(XK_c));
    EXPECT_EQ(raw_keys[3].physical, keycode(XK_c));
}

TEST_F(XKeyHook, ACallbackWithoutARawEventLeavesTheQueueAlone) {
    send(XK_d, true);
    XSync(display, False);
    XEventsQueued(display, QueuedAfterReading);  // read, not yet dispatched
    RawKey none = take_raw_key_event(true, false, 'x');
    finish_raw_key_event();
    EXPECT_FALSE(none.known);
    pump();
    ASSERT_EQ(raw_keys.size(), 1u);
    EXPECT_TRUE(raw_keys[0].known);
    EXPECT_EQ(raw_keys[0].physical, keycode(XK_d));
}

TEST_F(XKeyHook, EventsTheLibraryDidNotDispatchAreSkipped) {
    send(XK_e, true);
    send(XK_e, false);
    send(XK_F1, true);
    send(XK_F1, false);
    pump({0, 1});  // e's callbacks never came
    ASSERT_EQ(raw_keys.size(), 2u);
    EXPECT_EQ(raw_keys[0].physical, keycode(XK_F1));
    EXPECT_EQ(raw_keys[0].scan_code, 0x3B);
    EXPECT_EQ(raw_keys[1].physical, keycode(XK_F1));
}

}  // namespace
