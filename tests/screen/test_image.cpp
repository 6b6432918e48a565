/*
 * Tests the image table: slot allocation and reuse, the defaults of each mode, refusal of bad
 * sizes, modes and handles, copies, screen pages, the write, read and display roles, reset, table
 * growth, the renderer's hardware-image hooks, and the return of lock records. Handles are negated
 * slot numbers, so slot 2 is -2, while non-negative arguments to free_image, set_write_image,
 * copy_image_pixels and get_page name screen pages. Refusals are read through error_of: 5 for an
 * illegal call and 258 for a handle that names no live image. While an error is pending, the
 * operations checked here do nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "screen/blend_tables.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "support/image_fixture.h"
#include "values/rt_string.h"

namespace {

class Images : public ::testing::Test {
protected:
    void SetUp() override { start_image_test(); }
    void TearDown() override { pending_error = 0; }

    // Runs an operation and returns the error it raised (0 for none), clearing it again.
    template <typename F>
    static int32_t error_of(F&& operation) {
        // Clears first because a pending error makes the operations do nothing, so a leftover code
        // would hide the call's own result. Clears afterwards so that the next check starts clean.
        pending_error = 0;
        operation();
        int32_t code = pending_error.load();
        pending_error = 0;
        return code;
    }
};

// Slots 0 and 1 are reserved, so the first two new images get slots 2 and 3, handles -2 and -3.
// release_image_slot returns 0 for the reserved slots, for index 4096, which equals the capacity,
// and for a negative argument. pages[0] holds slot 0 until a screen is made.
TEST_F(Images, TableStartsWithSlotsZeroAndOneNeverHandedOut) {
    EXPECT_EQ(image_capacity, 4096u);
    EXPECT_EQ(image_count, 2u);
    EXPECT_FALSE(image_at(0)->in_use);
    EXPECT_FALSE(image_at(1)->in_use);
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(pages[0], 0);
    EXPECT_EQ(new_image(8, 8, 13, true), -2);
    EXPECT_EQ(new_image(8, 8, 13, true), -3);
    EXPECT_EQ(release_image_slot(0), 0);
    EXPECT_EQ(release_image_slot(1), 0);
    EXPECT_EQ(release_image_slot(4096), 0);
    EXPECT_EQ(release_image_slot(-3), 0);
}

TEST_F(Images, NewMode12ImageHasTheKindDefaults) {
    // Mode 12 stores 4 bits per pixel at one byte per pixel, masks to 15, uses font 16 and print
    // mode 3, owns its pixels and palette, and starts with every pixel zero. last_x and last_y
    // start at the centre, 640 / 2 and 480 / 2, and the view and window span 0 to 639 by 0 to 479.
    int32_t handle = new_image(640, 480, 12, true);
    ASSERT_EQ(handle, -2);
    const Image* image = image_at(2);
    EXPECT_TRUE(image->in_use);
    EXPECT_FALSE(image->is_text);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    EXPECT_EQ(image->bytes_per_pixel, 1);
    EXPECT_EQ(image->bits_per_pixel, 4);
    EXPECT_EQ(image->colour_mask, 15u);
    EXPECT_EQ(image->compatible_mode, 12);
    EXPECT_EQ(image->foreground_colour, 15u);
    EXPECT_EQ(image->background_colour, 0u);
    EXPECT_EQ(image->draw_colour, 15u);
    EXPECT_EQ(image->font, 16);
    EXPECT_EQ(image->print_mode, 3);
    EXPECT_EQ(image->cursor_column, 1);
    EXPECT_EQ(image->cursor_row, 1);
    EXPECT_EQ(image->view_print_top, 1);
    EXPECT_EQ(image->view_print_bottom, 29);  // 30 text rows, the last outside scrolling
    EXPECT_EQ(image->flags, OWNS_PIXELS | OWNS_PALETTE);
    EXPECT_EQ(image->transparent_colour, 0xFFFFFFFFu);
    EXPECT_EQ(image->palette[14], 0xFFFFFF55u);
    EXPECT_EQ(image->palette[16], 0u);
    EXPECT_EQ(nonzero_bytes(image), 0u);
    EXPECT_EQ(image->last_x, 320.0f);
    EXPECT_EQ(image->last_y, 240.0f);
    EXPECT_EQ(image->view_x1, 0);
    EXPECT_EQ(image->view_y1, 0);
    EXPECT_EQ(image->view_x2, 639);
    EXPECT_EQ(image->view_y2, 479);
    EXPECT_EQ(image->coordinate_mode, 0);
    EXPECT_EQ(image->world_scale_x, 1.0f);
    EXPECT_EQ(image->world_scale_y, 1.0f);
    EXPECT_EQ(image->window_x1, 0.0f);
    EXPECT_EQ(image->window_x2, 639.0f);
    EXPECT_EQ(image->window_y2, 479.0f);
    EXPECT_EQ(image->draw_angle, 0.0);
    EXPECT_EQ(image->draw_scale, 1.0);
}

// Text images hold two bytes per cell, character 32 and attribute 7, and leave the graphics
// fields, such as the view, the world scale and the last point, at zero.
TEST_F(Images, TextImageCellsAreBlankAndGraphicsFieldsStayZero) {
    int32_t slot = create_image(80, 25, 0);
    ASSERT_NE(slot, 0);
    const Image* image = image_at(slot);
    EXPECT_TRUE(image->is_text);
    EXPECT_EQ(image->bytes_per_pixel, 2);
    EXPECT_EQ(image->colour_mask, 65535u);
    EXPECT_EQ(image->foreground_colour, 7u);
    EXPECT_EQ(image->cursor_start_line, 4);
    EXPECT_EQ(image->cursor_end_line, 4);
    EXPECT_EQ(image->view_print_bottom, 24);
    for (int i = 0; i < 80 * 25; ++i) {
        ASSERT_EQ(image->pixels[2 * i], 32) << i;
        ASSERT_EQ(image->pixels[2 * i + 1], 7) << i;
    }
    EXPECT_EQ(image->view_x2, 0);
    EXPECT_EQ(image->world_scale_x, 0.0f);
    EXPECT_EQ(image->last_x, 0.0f);
}

// A 32-bit image has no palette, so its flags hold only OWNS_PIXELS, and creating it builds
// blend_table and alpha_table.
TEST_F(Images, TrueColourImageHasNoPaletteAndBuildsTheBlendTables) {
    int32_t slot = create_image(4, 3, 32);
    ASSERT_NE(slot, 0);
    const Image* image = image_at(slot);
    EXPECT_EQ(image->palette, nullptr);
    EXPECT_EQ(image->flags, OWNS_PIXELS);
    EXPECT_EQ(image->transparent_colour, 0u);
    EXPECT_EQ(image->colour_mask, 0xFFFFFFFFu);
    EXPECT_EQ(image->foreground_colour, 0xFFFFFFFFu);
    EXPECT_EQ(image->background_colour, 0xFF000000u);
    EXPECT_EQ(image->bytes_per_pixel, 4);
    EXPECT_NE(blend_table, nullptr);
    EXPECT_NE(alpha_table, nullptr);
}

// view_print_bottom is 200 / cell height - 1, so fonts 8, 14 and 16 give 24, 13 and 11. Mode 13
// masks to 255 yet starts with foreground 15.
TEST_F(Images, KindsTableGivesEveryModeItsDefaults) {
    struct Case {
        int32_t mode;
        uint8_t bits;
        uint32_t mask;
        int32_t font;
        uint32_t foreground;
        int16_t bottom;  // of a 320 x 200 image
    } cases[] = {
        {1, 2, 3, 8, 3, 24},       {2, 1, 1, 8, 1, 24},     {7, 4, 15, 8, 15, 24},
        {8, 4, 15, 8, 15, 24},     {9, 4, 15, 14, 15, 13},  {10, 2, 3, 14, 3, 13},
        {11, 1, 1, 16, 1, 11},     {12, 4, 15, 16, 15, 11}, {13, 8, 255, 8, 15, 24},
        {256, 8, 255, 16, 15, 11},
    };
    for (const Case& c : cases) {
        int32_t slot = create_image(320, 200, c.mode);
        ASSERT_NE(slot, 0) << c.mode;
        const Image* image = image_at(slot);
        EXPECT_EQ(image->bits_per_pixel, c.bits) << c.mode;
        EXPECT_EQ(image->colour_mask, c.mask) << c.mode;
        EXPECT_EQ(image->font, c.font) << c.mode;
        EXPECT_EQ(image->foreground_colour, c.foreground) << c.mode;
        EXPECT_EQ(image->view_print_bottom, c.bottom) << c.mode;
    }
}

TEST_F(Images, SizesThatCannotBeMadeAreRefused) {
    // Refused sizes and modes take no slot, and sizes above 65535 fail because sizes are 16-bit
    // fields. new_image returns -1 for a width of 70000 and raises no error, unlike the bad sizes
    // in the next test.
    EXPECT_EQ(init_image(nullptr, 0, 10, 12), 0);
    EXPECT_EQ(init_image(nullptr, 10, -1, 12), 0);
    EXPECT_EQ(create_image(65536, 1, 13), 0);  // sizes are 16-bit fields
    EXPECT_EQ(create_image(10, 10, 3), 0);
    EXPECT_EQ(image_count, 2u);  // no slot was taken
    EXPECT_EQ(new_image(70000, 10, 12, true), -1);
    EXPECT_EQ(pending_error.load(), 0);
}

// Zero or negative sizes and unsupported modes raise 5 and return 0. result starts at 1 so that
// the test can see it overwritten.
TEST_F(Images, NewImageRefusesBadSizesAndModes) {
    struct Case {
        int32_t width, height, mode;
    } cases[] = {{0, 10, 12}, {-1, 10, 12}, {10, 0, 12},  {10, -5, 12}, {10, 10, 3},
                 {10, 10, 6}, {10, 10, 14}, {10, 10, 33}, {10, 10, -1}, {10, 10, 255}};
    for (const Case& c : cases) {
        int32_t result = 1;
        EXPECT_EQ(error_of([&] { result = new_image(c.width, c.height, c.mode, true); }), 5)
            << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(image_count, 2u);
}

// With 53 pending, new_image and copy_image return 0, free_image keeps the copy live,
// copy_image_pixels copies nothing, and set_write_image leaves the screen as the write image; the
// error stays 53.
TEST_F(Images, NothingHappensWhileAnErrorIsPending) {
    Image* screen = make_mode12_screen();
    int32_t copy = copy_image(0, 0, false);
    pending_error = 53;
    EXPECT_EQ(new_image(8, 8, 12, true), 0);
    EXPECT_EQ(copy_image(0, 0, false), 0);
    free_image(copy, true);
    EXPECT_TRUE(image_at(-copy)->in_use);
    screen->pixels[0] = 9;
    copy_image_pixels(0, copy);
    EXPECT_EQ(image_at(-copy)->pixels[0], 0);
    set_write_image(copy);
    EXPECT_EQ(write_image(), screen);
    EXPECT_EQ(pending_error.load(), 53);
}

// Mode 0 with false takes the mode, colours, blending, print mode and font from the write image,
// and copies the palette into storage of its own. 32 / 8 = 4 rows gives print bottom 3.
TEST_F(Images, NewImageWithoutModeInheritsFromTheWriteImage) {
    Image* screen = make_mode12_screen();
    screen->palette[3] = 0xFF123456;
    screen->foreground_colour = 3;
    screen->background_colour = 1;
    screen->transparent_colour = 5;
    screen->blend_off = 1;
    screen->print_mode = 1;
    screen->font = 8;
    int32_t handle = new_image(64, 32, 0, false);
    ASSERT_LT(handle, 0);
    const Image* image = image_at(-handle);
    EXPECT_EQ(image->compatible_mode, 12);
    EXPECT_EQ(image->palette[3], 0xFF123456u);
    EXPECT_NE(image->palette, screen->palette);
    EXPECT_EQ(image->foreground_colour, 3u);
    EXPECT_EQ(image->background_colour, 1u);
    EXPECT_EQ(image->transparent_colour, 5u);
    EXPECT_EQ(image->blend_off, 1);
    EXPECT_EQ(image->print_mode, 1);
    EXPECT_EQ(image->font, 8);
    EXPECT_EQ(image->view_print_bottom, 3);  // 32 / 8 rows
}

// Freed slots go on a stack. After freeing -2 and then -3, new_image hands out -3, then -2, and
// only then a new slot, -5, one past c.
TEST_F(Images, ReleasedSlotsAreReusedLastInFirstOut) {
    int32_t a = new_image(8, 8, 13, true);
    int32_t b = new_image(8, 8, 13, true);
    int32_t c = new_image(8, 8, 13, true);
    free_image(a, true);
    free_image(b, true);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(new_image(8, 8, 13, true), b);
    EXPECT_EQ(new_image(8, 8, 13, true), a);
    EXPECT_EQ(new_image(8, 8, 13, true), c - 1);
}

// None of these handles names a live image: -1 is a reserved slot, freed was released, -4095 and
// -5000 lie past the slots in use, the hardware range has no hooks installed, and INT32_MIN is out
// of range. Each operation raises 258 except copy_image_pixels, which raises 5, and the write and
// read images stay on page 0.
TEST_F(Images, HandlesThatNameNoLiveImageAreRefused) {
    make_mode12_screen();
    int32_t freed = new_image(8, 8, 13, true);
    free_image(freed, true);
    const int32_t bad_handles[] = {
        -1, freed, -4095, -5000, HARDWARE_IMAGE_HANDLE_BASE, HARDWARE_IMAGE_HANDLE_END, INT32_MIN};
    for (int32_t handle : bad_handles) {
        EXPECT_EQ(error_of([&] { EXPECT_EQ(copy_image(handle, 0, false), 0); }), 258) << handle;
        EXPECT_EQ(error_of([&] { free_image(handle, true); }), 258) << handle;
        EXPECT_EQ(error_of([&] { set_write_image(handle); }), 258) << handle;
        EXPECT_EQ(error_of([&] { set_read_image(handle); }), 258) << handle;
        EXPECT_EQ(error_of([&] { resolve_image(handle); }), 258) << handle;
        // copying pixels reports a bad handle as an illegal call instead
        EXPECT_EQ(error_of([&] { copy_image_pixels(handle, 0); }), 5) << handle;
        EXPECT_EQ(error_of([&] { copy_image_pixels(0, handle); }), 5) << handle;
    }
    EXPECT_EQ(write_slot, pages[0]);
    EXPECT_EQ(read_slot, pages[0]);
}

TEST_F(Images, FreeImageRefusesPagesAndPageNumbers) {
    // Pages cannot be freed: 0 and 3 are page numbers, -pages[0] is page 0 by handle, and with no
    // handle the write image is page 0.
    make_mode12_screen();
    EXPECT_EQ(error_of([] { free_image(0, true); }), 5);
    EXPECT_EQ(error_of([] { free_image(3, true); }), 5);
    EXPECT_EQ(error_of([] { free_image(-pages[0], true); }), 5);
    EXPECT_EQ(error_of([] { free_image(0, false); }), 5);  // the write image is page 0
    EXPECT_TRUE(image_at(pages[0])->in_use);
}

TEST_F(Images, CopyOfPageZeroIsAnOffScreenImage) {
    // A copy of page 0 gets its own pixels and palette, drops SCREEN_PAGE and the lock fields, and
    // keeps the cursor, the last point and the contents.
    Image* screen = make_mode12_screen();
    screen->pixels[5] = 7;
    screen->cursor_column = 12;
    screen->last_x = 3.5f;
    screen->lock_serial = 99;
    int32_t copy = copy_image(0, 0, false);
    ASSERT_LT(copy, 0);
    Image* image = image_at(-copy);
    EXPECT_EQ(image->flags, OWNS_PIXELS | OWNS_PALETTE);
    EXPECT_EQ(image->lock_serial, 0u);
    EXPECT_EQ(image->lock_record, nullptr);
    EXPECT_EQ(image->cursor_column, 12);
    EXPECT_EQ(image->last_x, 3.5f);
    EXPECT_EQ(image->pixels[5], 7);
    EXPECT_NE(image->pixels, screen->pixels);
    EXPECT_NE(image->palette, screen->palette);
    EXPECT_EQ(std::memcmp(image->palette, screen->palette, 1024), 0);
    screen->lock_serial = 0;
    free_image(copy, true);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_FALSE(image->in_use);
}

TEST_F(Images, CopyImageModeMustMatchTheSource) {
    // With true the mode is checked: asking for mode 13 from a mode 12 source raises 5 and returns
    // -1, while mode 12 gives a new handle below -1.
    make_mode12_screen();
    int32_t result = 0;
    EXPECT_EQ(error_of([&] { result = copy_image(0, 13, true); }), 5);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error_of([&] { result = copy_image(0, 12, true); }), 0);
    EXPECT_LT(result, -1);
}

TEST_F(Images, FreeingTheWriteOrReadImageGivesTheRoleToTheDisplayImage) {
    // Freeing the image that holds both roles hands both to display_slot, which is page 0.
    make_mode12_screen();
    int32_t image = new_image(16, 16, 12, true);
    set_write_image(image);
    set_read_image(image);
    EXPECT_EQ(write_image_handle(), image);
    EXPECT_EQ(read_image_handle(), image);
    free_image(0, false);  // without a handle: the write image
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(write_slot, display_slot);
    EXPECT_EQ(read_slot, display_slot);
    EXPECT_EQ(write_image(), display_image());
    EXPECT_EQ(read_image(), display_image());
    EXPECT_EQ(display_image_handle(), -pages[0]);
    EXPECT_FALSE(image_at(-image)->in_use);
}

TEST_F(Images, CopyImagePixelsChecksKindAndSize) {
    // A 16-colour source into a 256-colour target is accepted. A 256-colour source into a
    // 16-colour target is refused with 5, and so are a target of another size and a 32-bit source
    // into a 16-colour target.
    make_mode12_screen();
    int32_t colours256 = new_image(640, 480, 13, true);
    int32_t colours16 = new_image(640, 480, 12, true);
    int32_t smaller = new_image(320, 480, 12, true);
    int32_t true_colour = new_image(640, 480, 32, true);
    image_at(-colours16)->pixels[100] = 9;
    EXPECT_EQ(error_of([&] { copy_image_pixels(colours16, colours256); }), 0);
    EXPECT_EQ(image_at(-colours256)->pixels[100], 9);
    EXPECT_EQ(error_of([&] { copy_image_pixels(colours256, colours16); }), 5);
    EXPECT_EQ(error_of([&] { copy_image_pixels(colours16, smaller); }), 5);
    EXPECT_EQ(error_of([&] { copy_image_pixels(true_colour, colours16); }), 5);
    EXPECT_EQ(error_of([&] { copy_image_pixels(colours16, colours16); }), 0);
    // a page number names (and creates) a page
    EXPECT_EQ(error_of([&] { copy_image_pixels(colours16, 1); }), 0);
    ASSERT_NE(pages[1], 0);
    EXPECT_EQ(image_at(pages[1])->pixels[100], 9);
    // Page 0 is untouched, so the 1 named page 1 and not the screen.
    EXPECT_EQ(image_at(pages[0])->pixels[100], 0);
}

TEST_F(Images, GetPageCreatesOnlyThePageAskedFor) {
    // get_page(3) creates page 3 alone, raises page_count to 4, and returns the same slot when
    // called again. The page shares page 0's palette without OWNS_PALETTE and takes its font 8, so
    // its print bottom is 480 / 8 - 1 = 59; it cannot be freed by handle either.
    Image* screen = make_mode12_screen();
    screen->font = 8;
    int32_t slot = get_page(3);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(page_count, 4);
    EXPECT_EQ(pages[1], 0);
    EXPECT_EQ(pages[2], 0);
    EXPECT_EQ(pages[3], slot);
    EXPECT_EQ(get_page(3), slot);
    const Image* page = image_at(slot);
    EXPECT_EQ(page->flags, OWNS_PIXELS | SCREEN_PAGE);
    EXPECT_EQ(page->palette, screen->palette);  // a palette change on page 0 shows on page 3
    EXPECT_EQ(page->width, 640);
    EXPECT_EQ(page->compatible_mode, 12);
    EXPECT_EQ(page->font, 8);
    EXPECT_EQ(page->view_print_bottom, 59);
    EXPECT_EQ(error_of([&] { free_image(-slot, true); }), 5);
}

TEST_F(Images, GetPageOfATrueColourScreenKeepsItsOwnNothing) {
    // The page comes with a null palette and owns only its pixels.
    make_screen(32, 16, 16);
    int32_t slot = get_page(1);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(image_at(slot)->palette, nullptr);
    EXPECT_EQ(image_at(slot)->flags, OWNS_PIXELS | SCREEN_PAGE);
}

TEST_F(Images, NegativePagesAndPagesWithoutAScreenAreNotCreated) {
    // Negative page numbers are refused, and page 0 cannot be made before a screen exists, so
    // nothing is allocated.
    EXPECT_EQ(get_page(-1), 0);
    EXPECT_EQ(get_page(INT32_MIN), 0);
    EXPECT_EQ(get_page(0), 0);  // no screen yet
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(image_count, 2u);
}

TEST_F(Images, RoleOperationsSelectPagesByNumber) {
    // A non-negative argument to set_write_image is a page number: 2 selects page 2 and moves only
    // the write role. set_read_image then reaches the same page by handle.
    make_mode12_screen();
    set_write_image(2);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(write_slot, pages[2]);
    EXPECT_EQ(write_image_handle(), -pages[2]);
    EXPECT_EQ(read_slot, pages[0]);
    set_read_image(-pages[2]);
    EXPECT_EQ(read_image(), image_at(pages[2]));
}

TEST_F(Images, ResetImageRestoresTheKindButKeepsViewCornerAndStorage) {
    // reset_image restores the mode's defaults for colours, print mode, palette, cursor, print
    // range, last point, view_x2 and scales, and clears the pixels. It leaves view_x1, the
    // coordinate mode, the world offset and window_x1 as they were, and keeps the same pixel and
    // palette storage and the same flags.
    Image* screen = make_mode12_screen();
    uint8_t* pixels = screen->pixels;
    uint32_t* palette = screen->palette;
    screen->foreground_colour = 3;
    screen->print_mode = 1;
    screen->palette[1] = 0x12345678;
    screen->view_x1 = 10;
    screen->coordinate_mode = 2;
    screen->world_offset_x = 5.0f;
    screen->world_scale_x = 2.0f;
    screen->window_x1 = -3.0f;
    screen->view_x2 = 100;
    screen->draw_scale = 4.0;
    screen->cursor_row = 7;
    screen->last_x = 1.0f;
    std::memset(pixels, 6, 640 * 480);
    reset_image(pages[0]);
    EXPECT_EQ(screen->foreground_colour, 15u);
    EXPECT_EQ(screen->draw_colour, 15u);
    EXPECT_EQ(screen->print_mode, 3);
    EXPECT_EQ(screen->palette[1], 0xFF0000AAu);
    EXPECT_EQ(screen->cursor_row, 1);
    EXPECT_EQ(screen->view_print_bottom, 29);
    EXPECT_EQ(screen->last_x, 320.0f);
    EXPECT_EQ(screen->view_x2, 639);
    EXPECT_EQ(screen->world_scale_x, 1.0f);
    EXPECT_EQ(screen->draw_scale, 1.0);
    EXPECT_EQ(nonzero_bytes(screen), 0u);
    // left as they are
    EXPECT_EQ(screen->view_x1, 10);
    EXPECT_EQ(screen->coordinate_mode, 2);
    EXPECT_EQ(screen->world_offset_x, 5.0f);
    EXPECT_EQ(screen->window_x1, -3.0f);
    EXPECT_EQ(screen->pixels, pixels);
    EXPECT_EQ(screen->palette, palette);
    EXPECT_EQ(screen->flags, OWNS_PIXELS | OWNS_PALETTE | SCREEN_PAGE);
}

TEST_F(Images, RecordsKeepTheirAddressesWhileTheTableGrows) {
    // 5000 more images push the count past 4096, so the capacity doubles to 8192, and records
    // already handed out keep their addresses. One slot past the reserved two is already in use,
    // so these images take slots 3 to 5002.
    make_mode12_screen();
    Image* display = display_image();
    Image* first = image_at(pages[0]);
    std::vector<int32_t> handles;
    for (int i = 0; i < 5000; ++i) handles.push_back(new_image(1, 1, 13, true));
    EXPECT_EQ(image_capacity, 8192u);
    EXPECT_EQ(handles.back(), -5002);
    EXPECT_EQ(display_image(), display);
    EXPECT_EQ(image_at(pages[0]), first);
    EXPECT_EQ(first->width, 640);
    // release them all: the free-slot stack grows past its first 4096 entries
    for (int32_t handle : handles) free_image(handle, true);
    EXPECT_EQ(pending_error.load(), 0);
    // 5000 freed entries put the top at index 4999, and handles.back(), freed last, comes out
    // first.
    EXPECT_EQ(free_slots_top, 4999);
    EXPECT_GE(free_slots_capacity, 5000u);
    EXPECT_EQ(new_image(1, 1, 13, true), handles.back());
}

// Stand-ins for the renderer's hardware-image list.
int32_t made_hardware_width = 0;
// Holds the id that the release hook last received.
int32_t released_hardware = 0;
// Records the requested width and always reports hardware image 7.
int32_t fake_create(int32_t width, int32_t, const uint32_t*) {
    made_hardware_width = width;
    return 7;
}
// Only id 7 counts as live.
bool fake_is_live(int32_t handle) {
    return handle == 7;
}
void fake_release(int32_t handle) {
    released_hardware = handle;
}

// Without hooks, a copy to mode 33 is refused with 5 and a hardware handle with 258. With hooks
// installed, copy_image to mode 33 passes the source's width to the create hook and returns
// HARDWARE_IMAGE_HANDLE_BASE plus the id it got back. free_image hands 7 to the release hook, and
// BASE + 8, an id the live hook rejects, raises 258.
TEST_F(Images, HardwareImagesGoThroughTheRenderersHooks) {
    make_mode12_screen();
    int32_t true_colour = new_image(5, 4, 32, true);
    int32_t result = 0;
    // without the window layer there are no hardware images
    EXPECT_EQ(error_of([&] { result = copy_image(true_colour, 33, true); }), 5);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error_of([] { free_image(HARDWARE_IMAGE_HANDLE_BASE + 7, true); }), 258);

    hardware_image_hooks = {fake_create, fake_is_live, fake_release};
    EXPECT_EQ(error_of([&] { result = copy_image(true_colour, 33, true); }), 0);
    EXPECT_EQ(result, HARDWARE_IMAGE_HANDLE_BASE + 7);
    EXPECT_EQ(made_hardware_width, 5);
    EXPECT_EQ(error_of([&] { result = copy_image(0, 33, true); }), 5);  // not a 32-bit source
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error_of([] { free_image(HARDWARE_IMAGE_HANDLE_BASE + 7, true); }), 0);
    EXPECT_EQ(released_hardware, 7);
    EXPECT_EQ(error_of([] { free_image(HARDWARE_IMAGE_HANDLE_BASE + 8, true); }), 258);
    // Clears the hooks so that later tests see no hardware images.
    hardware_image_hooks = {nullptr, nullptr, nullptr};
}

TEST_F(Images, ReleasingAnImageHandsItsLockBack) {
    // Freeing an image whose lock_serial matches its record's serial hands the record back: the
    // serial becomes 0, and the next enter_scope returns that record. A serial that does not match
    // leaves the record alone.
    init_scope_pool();
    ScopeRecord* lock = enter_scope(0);
    ScopeRecord* other = enter_scope(0);
    int32_t locked = new_image(4, 4, 13, true);
    int32_t stale = new_image(4, 4, 13, true);
    image_at(-locked)->lock_record = lock;
    image_at(-locked)->lock_serial = lock->serial;
    image_at(-stale)->lock_record = other;
    image_at(-stale)->lock_serial = other->serial + 1;  // the record was reused since
    uint64_t other_serial = other->serial;
    free_image(locked, true);
    free_image(stale, true);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(lock->serial, 0u);  // left
    EXPECT_EQ(other->serial, other_serial);
    EXPECT_EQ(enter_scope(0), lock);  // back in the pool
}

}  // namespace
