// The renderer in a real GLUT window on a private Xvfb: which frame it shows, what it frees, what
// it counts as rendered, and the pixels that reach the window.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <vector>

#include "platform/time.h"
#include "platform/x_window_capture.h"
#include "present/frame_slots.h"
#include "present/glut/renderer.h"
#include "present/render_state.h"
#include "present/runtime_handle_lists.h"
#include "support/message_boxes.h"
#include "support/private_x_server.h"

namespace {

class Renderer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = start_private_x_server("1024x768x24");
        if (server == 0) return;
        int argc = 1;
        char name[] = "test_renderer";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
        glutInitWindowSize(640, 400);
        glutCreateWindow("Untitled");
        glutPositionWindow(0, 0);  // wholly on the screen, so that it can be read back
        glewInit();
        create_runtime_handle_lists();
        glutDisplayFunc([] {});
        glutReshapeFunc(note_window_reshaped);
        pump_events(200);
    }

    static void TearDownTestSuite() {
        if (server != 0) glutExit();  // lets go of the server before it ends
        stop_private_x_server(server);
    }

    void SetUp() override {
        if (server == 0) GTEST_SKIP() << "no Xvfb";
        use_scripted_boxes();
        reset_frame_slots();
    }

    static void pump_events(int ms) {
        for (int i = 0; i < ms; ++i) {
            glutMainLoopEvent();
            sleep_ms(1);
        }
    }

    // A ready frame whose pixel (x, y) is base + (x AND 255) + ((y AND 255) << 8).
    static int publish(int32_t width, int32_t height, uint32_t base) {
        const int slot = take_producer_slot();
        bool fresh = false;
        EXPECT_TRUE(make_room_in_slot(frame_slots[slot], width, height, &fresh));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                frame_slots[slot].pixels[y * width + x] =
                    0xFF000000u | (base + uint32_t(x & 0xFF) + (uint32_t(y & 0xFF) << 8));
            }
        }
        complete_slot(slot);
        return slot;
    }

    // What the window shows at (x, y), as 0xRRGGBB.
    static uint32_t shown_pixel(int32_t x, int32_t y) {
        glXWaitGL();
        XSync(glXGetCurrentDisplay(), False);
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        if (!capture_window(glXGetCurrentDrawable(), &pixels, &width, &height) || x >= width ||
            y >= height) {
            return 0xDEADBEEF;
        }
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }

    static inline pid_t server = 0;
};

TEST_F(Renderer, ShowsTheNewestFrameAndFreesTheOlderOnes) {
    const int older = publish(640, 400, 0x100000);
    const int newest = publish(640, 400, 0x200000);
    render_display();
    EXPECT_EQ(frame_state(newest), FRAME_SHOWN);
    EXPECT_EQ(frame_state(older), FRAME_FREE);
    EXPECT_EQ(last_rendered_frame_number, latest_frame_number.load());
    EXPECT_EQ(shown_pixel(5, 7), 0x200705u);
    EXPECT_EQ(shown_pixel(639, 399), 0x208F7Fu);
    EXPECT_TRUE(scripted_boxes().shown.empty());
}

// A produce tick that finds nothing changed still advances the frame number. The window shows
// that picture already, so the renderer neither draws nor swaps, but counts it as rendered.
TEST_F(Renderer, ASkippedTickCountsAsRenderedWithoutANewPicture) {
    const int shown = publish(640, 400, 0x300000);
    render_display();
    const int32_t texture = software_screen_hardware_frame;
    const uint64_t rendered = last_rendered_frame_number;

    skip_slot(take_producer_slot());
    ASSERT_GT(latest_frame_number.load(), rendered);
    render_display();
    EXPECT_EQ(last_rendered_frame_number, latest_frame_number.load());
    EXPECT_EQ(frame_state(shown), FRAME_SHOWN);
    EXPECT_EQ(software_screen_hardware_frame, texture);
    EXPECT_EQ(shown_pixel(5, 7), 0x300705u);
}

}  // namespace
