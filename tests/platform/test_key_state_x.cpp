// The lock toggles read by the lock-key upkeep, against a private Xvfb whose Caps Lock and
// Num Lock are switched through XTEST. The one-request query must agree with the full one.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/key_state.h"
#include "support/private_x_server.h"

namespace {

class LockToggles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Always a server of our own: the test switches lock keys.
        server = start_private_x_server("320x240x24");
        if (server == 0) return;
        display = XOpenDisplay(nullptr);
    }

    static void TearDownTestSuite() {
        if (display) XCloseDisplay(display);
        display = nullptr;
        stop_private_x_server(server);
    }

    void SetUp() override {
        if (!display) GTEST_SKIP() << "no Xvfb";
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor))
            GTEST_SKIP() << "no XTEST";
    }

    static void tap(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    static inline pid_t server = 0;
    static inline Display* display = nullptr;
};

TEST_F(LockToggles, OneRequestAgreesWithTheFullQuery) {
    struct Step {
        KeySym key;  // tapped before the queries (0: none)
        bool caps;
        bool num;
    };
    const Step steps[] = {
        {0, false, false},           {XK_Caps_Lock, true, false}, {XK_Num_Lock, true, true},
        {XK_Caps_Lock, false, true}, {XK_Num_Lock, false, false},
    };
    for (const Step& step : steps) {
        if (step.key != 0) tap(step.key);
        const LockKeyState toggles = query_lock_toggles();
        const LockKeyState full = query_lock_key_state();
        SCOPED_TRACE(step.key == 0 ? "start" : XKeysymToString(step.key));
        EXPECT_EQ(toggles.caps_lock_on, step.caps);
        EXPECT_EQ(toggles.num_lock_on, step.num);
        EXPECT_EQ(full.caps_lock_on, step.caps);
        EXPECT_EQ(full.num_lock_on, step.num);
        EXPECT_FALSE(toggles.left_shift_held || toggles.scroll_lock_held);
    }
}

}  // namespace
