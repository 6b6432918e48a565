/*
 * Tests the pixel-line drawer and the line clipper against exact pixel lists and counts on a
 * mode-12 screen. Each fixture test draws with draw_pixel_line, then reads the screen back through
 * drawn, byte_at or nonzero_bytes, so any stray or missing pixel shows. The ClipLine cases call
 * clip_line directly against a fixed 0..9 view.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/lines.h"
#include "support/image_fixture.h"

namespace {

using Positions = std::vector<std::pair<int, int>>;

class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        screen = make_mode12_screen();
    }
    // Scans each row, column by column, so positions come out sorted by row first. Expected lists
    // must follow that order, as the Y-major list running from row 6 to row 10 does.
    Positions drawn() const {
        Positions found;
        for (int row = 0; row < screen->height; ++row) {
            for (int column = 0; column < screen->width; ++column) {
                if (byte_at(screen, column, row) != 0) found.emplace_back(column, row);
            }
        }
        return found;
    }
    Image* screen = nullptr;
};

TEST_F(Lines, RowAccumulatorRoundsHalvesAwayFromZero) {
    // Slope 1/2: the row accumulator is 0, 0.5, 1, 1.5, 2 at columns 0 to 4, and the halves at
    // columns 1 and 3 round up to rows 1 and 2.
    draw_pixel_line(0, 0, 4, 2, 15);
    EXPECT_EQ(drawn(), (Positions{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
}

TEST_F(Lines, YMajorAndSinglePointLines) {
    draw_pixel_line(3, 10, 5, 6, 1);  // column accumulator 3, 3.5, 4, 4.5, 5 from row 10 up
    EXPECT_EQ(drawn(), (Positions{{5, 6}, {5, 7}, {4, 8}, {4, 9}, {3, 10}}));
    std::memset(screen->pixels, 0, 640 * 480);
    draw_pixel_line(7, 7, 7, 7, 1);
    EXPECT_EQ(drawn(), (Positions{{7, 7}}));
}

TEST_F(Lines, LinesAreCutAtTheView) {
    draw_pixel_line(10, 10, 100000, 10, 1);
    // Columns 10 through 639 are drawn, which is 630 pixels, the last one on the view's right
    // edge.
    EXPECT_EQ(nonzero_bytes(screen), 630u);
    EXPECT_EQ(byte_at(screen, 639, 10), 1);
    std::memset(screen->pixels, 0, 640 * 480);
    draw_pixel_line(-10, 0, -5, 100, 1);  // entirely left of the view
    EXPECT_EQ(nonzero_bytes(screen), 0u);
    // Nothing has been drawn since the last clear, so the count covers this line alone: all 640
    // columns of row 5 from the full int32 span.
    draw_pixel_line(INT32_MIN, 5, INT32_MAX, 5, 1);
    EXPECT_EQ(nonzero_bytes(screen), 640u);
    std::memset(screen->pixels, 0, 640 * 480);
    // The diagonal meets the view from (0,0) to (479,479), and the 480-row height ends it, giving
    // 480 pixels.
    draw_pixel_line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1);
    EXPECT_EQ(byte_at(screen, 0, 0), 1);
    EXPECT_EQ(byte_at(screen, 479, 479), 1);
    EXPECT_EQ(nonzero_bytes(screen), 480u);
}

TEST_F(Lines, SmallerViewClipsEveryPixel) {
    screen->view_x1 = 100;
    screen->view_y1 = 100;
    screen->view_x2 = 109;
    screen->view_y2 = 109;
    draw_pixel_line(0, 0, 639, 479, 1);
    draw_pixel_line(105, -1000, 105, 1000, 1);
    draw_pixel_line(-50, 300, 300, -50, 1);  // misses the view's corner
    for (auto [column, row] : drawn()) {
        EXPECT_TRUE(column >= 100 && column <= 109 && row >= 100 && row <= 109)
            << column << "," << row;
    }
    EXPECT_EQ(byte_at(screen, 105, 100), 1);
    EXPECT_EQ(byte_at(screen, 105, 109), 1);
}

// A crossing on a half rounds to even. From (-5,0) to (5,5), y is 2.5 at x 0 and clips to 2. From
// (-3,0) to (7,5), y is 1.5 there and also clips to 2.
TEST(ClipLine, Cases) {
    struct Case {
        int32_t x1, y1, x2, y2;
        bool visible;
        int32_t cx1, cy1, cx2, cy2;
    } cases[] = {
        {1, 1, 5, 5, true, 1, 1, 5, 5},      // inside
        {4, 4, 4, 4, true, 4, 4, 4, 4},      // a point inside
        {-4, 4, -4, 4, false, 0, 0, 0, 0},   // a point outside
        {-5, 5, 5, 5, true, 0, 5, 5, 5},     // from the left, horizontal
        {5, 5, 20, 5, true, 5, 5, 9, 5},     // to the right
        {5, -3, 5, 30, true, 5, 0, 5, 9},    // vertical through
        {-5, -5, 14, 14, true, 0, 0, 9, 9},  // diagonal through both corners
        {-5, 3, 3, -5, false, 0, 0, 0, 0},   // passes by the top-left corner
        {-5, 0, -1, 9, false, 0, 0, 0, 0},   // both left
        {0, 10, 9, 12, false, 0, 0, 0, 0},   // both below
        {-5, 0, 5, 5, true, 0, 2, 5, 5},     // crossing at 2.5 goes to the even 2
        {-3, 0, 7, 5, true, 0, 2, 7, 5},     // crossing at 1.5 goes to 2
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true, 0, 0, 9, 9},
        {INT32_MAX, 0, INT32_MIN, 9, true, 9, 4, 0, 4},  // 4.49999999 narrows to the tie 4.5
    };
    for (const Case& c : cases) {
        ClippedLine line = clip_line(c.x1, c.y1, c.x2, c.y2, 0, 0, 9, 9);
        EXPECT_EQ(line.visible, c.visible) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        // Coordinates are compared only when both the case and the result say visible.
        if (!c.visible || !line.visible) continue;
        EXPECT_EQ(line.x1, c.cx1) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(line.y1, c.cy1) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(line.x2, c.cx2) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(line.y2, c.cy2) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

}  // namespace
