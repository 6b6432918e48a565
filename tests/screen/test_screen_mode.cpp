/*
 * Tests set_screen_mode and set_text_size. They check which pages each mode builds and where their
 * storage lives, how an image handle becomes page 0, and how active and visual pages are chosen.
 * They also check which font and coordinates a new screen starts with, that bad input raises an
 * error and changes nothing, and that a rebuild waits for frame production's grant while the
 * runtime loop runs. start_screen resets the global tables and selects mode 0, so every test
 * starts from eight blank 80 by 25 text pages. Results are read from globals such as pages,
 * page_count, the display, write and read slots, frame_cache_valid and pending_error, which
 * error_of reads and clears around one call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/display_words.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/start_words.h"
#include "platform/time.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "screen/coordinates.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "screen/screen_mode.h"
#include "support/image_fixture.h"

namespace {

// The last argument of set_screen_mode and set_text_size is a presence mask naming which other
// arguments are given; these constants name its bits.
constexpr uint32_t MODE = SCREEN_MODE_GIVEN;
constexpr uint32_t ACTIVE = SCREEN_ACTIVE_PAGE_GIVEN;
constexpr uint32_t VISUAL = SCREEN_VISUAL_PAGE_GIVEN;
constexpr uint32_t BOTH_SIZES = TEXT_COLUMNS_GIVEN | TEXT_ROWS_GIVEN;

void select_mode(int32_t mode) {
    // Only the mode is marked given, so the zero page arguments are ignored.
    set_screen_mode(mode, 0, 0, 0, 0, MODE);
}

void select_pages(int32_t active, int32_t visual, uint32_t presence) {
    // The mode argument 0 is not marked given, so the current mode stays and only the marked pages
    // change.
    set_screen_mode(0, 0, active, visual, 0, presence);
}

// Starts like the runtime: fresh tables, zeroed memory, then the start-up screen (mode 0).
void start_screen() {
    // Order matters here: glyphs and memory are in place before mode 0 builds its pages, and
    // runtime_loop_started is 0 so this rebuild does not wait for the handshake that
    // ScreenModeConcurrency exercises.
    start_image_test();
    copy_builtin_glyphs();
    clear_conventional_memory();
    reset_screen_mode_state();
    reset_display_words();
    runtime_loop_started = 0;
    select_mode(0);
}

bool all_cells_blank(const uint8_t* cells, size_t bytes) {
    // A text cell is two bytes, character 32 and then attribute 7; bytes is taken to be even.
    for (size_t i = 0; i < bytes; i += 2) {
        if (cells[i] != 32 || cells[i + 1] != 7) return false;
    }
    return true;
}

bool in_text_store(const uint8_t* p) {
    return p >= screen_text_buffer() && p < screen_text_buffer() + SCREEN_TEXT_SIZE;
}

struct TextGridOf {
    int32_t columns;
    int32_t rows;
};

TextGridOf grid_of(const Image* image) {
    // Text images measure width and height in cells, graphics images in pixels divided by the
    // font's cell size: 640 by 480 with font 16 gives 80 by 30.
    if (image->is_text) return {image->width, image->height};
    return {image->width / font_cell_width(image->font),
            image->height / font_cell_height(image->font)};
}

// Test names of the table-driven suites.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
    // Each name comes from a table's name field, which uses only letters, digits and underscores
    // as googletest requires.
    return param_info.param.name;
}

bool roles_are(int32_t slot) {
    // True when a single slot is shown, written and read at once.
    return display_slot == slot && write_slot == slot && read_slot == slot;
}

class ScreenModes : public ::testing::Test {
protected:
    void SetUp() override {
        start_screen();
        // Mode 0 at start-up must raise nothing; otherwise every later check would only be
        // measuring a broken start.
        ASSERT_EQ(pending_error.load(), 0);
    }
    void TearDown() override {
        // Tests set both of these globals, so both are cleared to keep them from leaking into the
        // next test.
        pending_error = 0;
        runtime_loop_started = 0;
    }

    // Runs an operation and returns the error it raised (0 for none), clearing it again.
    template <typename F>
    static int32_t error_of(F&& operation) {
        // Clearing first keeps an older error from being reported as this one's. Clearing
        // afterwards keeps it from stopping the caller's next call, since a pending error makes
        // these calls do nothing.
        pending_error = 0;
        operation();
        int32_t code = pending_error.load();
        pending_error = 0;
        return code;
    }

    // pages holds slot numbers, and image_at turns one into its image.
    static Image* page(int32_t number) { return image_at(pages[number]); }
};

TEST_F(ScreenModes, StartUpScreenIsEightBlankTextPagesInTheFixedStore) {
    // Each start-up page sits 4096 bytes into the text store after the one before, enough for 80 ×
    // 25 two-byte cells (4000 bytes); it shares the store rather than owning it.
    ASSERT_EQ(page_count, TEXT_PAGE_COUNT);
    EXPECT_TRUE(roles_are(pages[0]));
    EXPECT_EQ(last_active_page, 0);
    EXPECT_FALSE(page0_adopted);
    for (int32_t i = 0; i < TEXT_PAGE_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(pages[i], 0);
        const Image* p = page(i);
        EXPECT_TRUE(p->is_text);
        EXPECT_EQ(p->compatible_mode, 0);
        EXPECT_EQ(p->width, 80);
        EXPECT_EQ(p->height, 25);
        EXPECT_EQ(p->font, 16);
        EXPECT_EQ(p->pixels, screen_text_buffer() + 4096 * i);
        EXPECT_EQ(p->flags & (SCREEN_PAGE | OWNS_PIXELS), SCREEN_PAGE);
        EXPECT_TRUE(p->flags & OWNS_PALETTE);  // every page built here has its own palette
        EXPECT_EQ(p->view_print_top, 1);
        EXPECT_EQ(p->view_print_bottom, 24);
        EXPECT_EQ(p->cursor_column, 1);
        EXPECT_EQ(p->cursor_row, 1);
        EXPECT_EQ(p->foreground_colour, 7u);
        EXPECT_EQ(p->palette[7], 0xFFAAAAAAu);
    }
    // Text pages get separate palettes, unlike the mode-12 and mode-13 pages made on demand later,
    // which share page 0's palette.
    EXPECT_NE(page(0)->palette, page(1)->palette);
    EXPECT_TRUE(all_cells_blank(screen_text_buffer(), SCREEN_TEXT_SIZE));
    // The mode-13 store is not touched by a text screen.
    for (size_t i = 0; i < SCREEN_MODE13_SIZE; ++i) ASSERT_EQ(screen_mode13_buffer()[i], 0);
}

TEST_F(ScreenModes, FirstMode12BuildsOneZeroedGraphicsPage) {
    // Set so the rebuild's clearing of the frame cache can be seen.
    frame_cache_valid = 1;
    select_mode(12);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_EQ(page_count, 1);
    const Image* p = page(0);
    EXPECT_TRUE(roles_are(pages[0]));
    EXPECT_FALSE(p->is_text);
    EXPECT_EQ(p->compatible_mode, 12);
    EXPECT_EQ(p->width, 640);
    EXPECT_EQ(p->height, 480);
    EXPECT_EQ(p->font, 16);
    EXPECT_EQ(grid_of(p).columns, 80);
    EXPECT_EQ(grid_of(p).rows, 30);
    EXPECT_EQ(p->view_print_top, 1);
    EXPECT_EQ(p->view_print_bottom, 29);
    EXPECT_EQ(p->foreground_colour, 15u);
    EXPECT_EQ(p->flags, SCREEN_PAGE | OWNS_PIXELS | OWNS_PALETTE);
    EXPECT_EQ(nonzero_bytes(p), 0u);
    EXPECT_EQ(p->last_x, 320.0f);
    EXPECT_EQ(p->last_y, 240.0f);
    EXPECT_EQ(p->coordinate_mode, COORDS_PLAIN);
    EXPECT_EQ(frame_cache_valid.load(), 0);
    // The eight text pages are gone.
    size_t live = 0;
    // Counts in-use images from slot 2 upward; only the new mode-12 page remains.
    for (uint32_t slot = 2; slot < image_count; ++slot) live += image_at(int32_t(slot))->in_use;
    EXPECT_EQ(live, 1u);
}

TEST_F(ScreenModes, SelectingTheCurrentModeAgainChangesNothing) {
    select_mode(12);
    const int32_t slot = pages[0];
    // Colour, world window, one pixel, the cursor and the frame cache are all changed so the
    // second select_mode(12) can be seen to keep each of them.
    set_colour(14, 0, 0, COLOUR_FOREGROUND_GIVEN);
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    Image* p = page(0);
    p->pixels[1000] = 11;
    p->cursor_row = 7;
    frame_cache_valid = 1;

    select_mode(12);

    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_EQ(pages[0], slot);
    EXPECT_EQ(p->pixels[1000], 11);
    EXPECT_EQ(p->foreground_colour, 14u);
    EXPECT_EQ(p->cursor_row, 7);
    EXPECT_EQ(p->coordinate_mode, COORDS_WORLD);
    EXPECT_EQ(p->window_x1, -630.0f);
    // The window keeps its top edge, 450, as window_y1 and its bottom edge, -450, as window_y2.
    EXPECT_EQ(p->window_y1, 450.0f);
    EXPECT_EQ(frame_cache_valid.load(), 1);  // not even the frame cache is touched
}

TEST_F(ScreenModes, PendingErrorStopsEverything) {
    // Both calls do nothing while an error is pending: there is no rebuild and no text size
    // request, and the error itself is kept.
    pending_error = 5;
    select_mode(12);
    set_text_size(0, 40, 25, BOTH_SIZES);
    EXPECT_EQ(page(0)->compatible_mode, 0);
    EXPECT_EQ(page(0)->width, 80);
    EXPECT_EQ(requested_text_columns, NO_TEXT_SIZE_REQUEST);
    EXPECT_EQ(pending_error.load(), 5);
}

// Which font a mode starts with depends on the text grid of the screen it replaces.
struct FontCarryCase {
    const char* name;
    int32_t first_mode;
    int32_t columns;  // set_text_size on the first screen; 0 = none
    int32_t rows;
    int32_t next_mode;
    int32_t font;
    TextGridOf grid;
};

class ScreenFontCarry : public ScreenModes, public ::testing::WithParamInterface<FontCarryCase> {};

TEST_P(ScreenFontCarry, NextModeStartsWithTheExpectedFont) {
    const FontCarryCase& c = GetParam();
    select_mode(c.first_mode);
    if (c.columns != 0) set_text_size(0, c.columns, c.rows, BOTH_SIZES);
    ASSERT_EQ(pending_error.load(), 0);
    select_mode(c.next_mode);
    ASSERT_EQ(pending_error.load(), 0);
    const Image* p = page(0);
    EXPECT_EQ(p->compatible_mode, c.next_mode);
    EXPECT_EQ(p->font, c.font);
    EXPECT_EQ(grid_of(p).columns, c.grid.columns);
    EXPECT_EQ(grid_of(p).rows, c.grid.rows);
    // The print range ends one below the grid's row count, for example at 29 for 30 rows.
    EXPECT_EQ(p->view_print_bottom, c.grid.rows - 1);
}

// Worked case: mode 9 is 350 lines high, so 80 by 43 needs 8-line cells (350 / 8 = 43). Mode 10
// has the same height and keeps font 8, while mode 12 with font 8 (480 / 8 = 60 rows) moving to
// mode 9 starts with font 14 and 350 / 14 = 25 rows.
const FontCarryCase FONT_CARRY_CASES[] = {
    // 80 x 50 is not 80 x 60: mode 12 keeps its own font.
    {"text80x50_to_12", 0, 80, 50, 12, 16, {80, 30}},
    {"mode12_font8_to_11", 12, 80, 60, 11, 8, {80, 60}},
    {"mode12_font8_to_9", 12, 80, 60, 9, 14, {80, 25}},
    {"mode9_font8_to_10", 9, 80, 43, 10, 8, {80, 43}},
    {"mode10_font8_to_9", 10, 80, 43, 9, 8, {80, 43}},
    {"mode9_to_12", 9, 0, 0, 12, 16, {80, 30}},
    {"mode9_font8_to_text", 9, 80, 43, 0, 8, {80, 43}},
    {"mode12_font8_to_text", 12, 80, 60, 0, 16, {80, 25}},
    {"mode1_to_text", 1, 0, 0, 0, 17, {40, 25}},
    {"mode13_to_text", 13, 0, 0, 0, 17, {40, 25}},
};
INSTANTIATE_TEST_SUITE_P(Modes, ScreenFontCarry, ::testing::ValuesIn(FONT_CARRY_CASES),
                         case_name<FontCarryCase>);

// Text builds: pages that fit go one after another into the fixed store, the rest own storage.
struct TextBuildCase {
    int32_t columns;
    int32_t rows;
    int32_t font;
    size_t page_size;  // distance between pages in the store
    int32_t in_store;
};

class TextBuilds : public ScreenModes, public ::testing::WithParamInterface<TextBuildCase> {};

TEST_P(TextBuilds, PagesFillTheStoreThenGetStorageOfTheirOwn) {
    const TextBuildCase& c = GetParam();
    // Dirty the store to see that the build blanks it.
    std::memset(screen_text_buffer(), 0x41, SCREEN_TEXT_SIZE);
    set_text_size(0, c.columns, c.rows, BOTH_SIZES);
    ASSERT_EQ(pending_error.load(), 0);
    ASSERT_EQ(page_count, TEXT_PAGE_COUNT);
    EXPECT_TRUE(roles_are(pages[0]));
    for (int32_t i = 0; i < TEXT_PAGE_COUNT; ++i) {
        SCOPED_TRACE(i);
        const Image* p = page(i);
        EXPECT_EQ(p->width, c.columns);
        EXPECT_EQ(p->height, c.rows);
        EXPECT_EQ(p->font, c.font);
        EXPECT_EQ(p->view_print_bottom, c.rows - 1);
        EXPECT_TRUE(p->flags & SCREEN_PAGE);
        // Pages that fit sit back to back in the store and do not own pixels; the rest own storage
        // outside it.
        if (i < c.in_store) {
            EXPECT_EQ(p->pixels, screen_text_buffer() + c.page_size * size_t(i));
            EXPECT_FALSE(p->flags & OWNS_PIXELS);
        } else {
            EXPECT_FALSE(in_text_store(p->pixels));
            EXPECT_TRUE(p->flags & OWNS_PIXELS);
        }
        EXPECT_TRUE(all_cells_blank(p->pixels, size_t(c.columns) * c.rows * 2));
    }
    EXPECT_TRUE(all_cells_blank(screen_text_buffer(), SCREEN_TEXT_SIZE));
    EXPECT_EQ(requested_text_columns, NO_TEXT_SIZE_REQUEST);
    EXPECT_EQ(requested_text_rows, NO_TEXT_SIZE_REQUEST);
    EXPECT_EQ(requested_text_font, NO_TEXT_SIZE_REQUEST);
}

// Page size is columns × rows × 2 for most rows of the table. 132 × 60 × 2 = 15840 lets four pages
// into the store and 200 × 100 × 2 = 40000 only one, while 40 by 25 pages sit 2048 bytes apart.
INSTANTIATE_TEST_SUITE_P(Sizes, TextBuilds,
                         ::testing::Values(TextBuildCase{80, 50, 8, 8000, 8},
                                           TextBuildCase{132, 60, 8, 15840, 4},
                                           TextBuildCase{40, 25, 17, 2048, 8},
                                           TextBuildCase{80, 43, 14, 6880, 8},
                                           TextBuildCase{200, 100, 8, 40000, 1}));

TEST_F(ScreenModes, ModeThirteenLivesInItsFixedStore) {
    // The store is filled with 0x55 first, so the zero count shows that the mode clears it.
    std::memset(screen_mode13_buffer(), 0x55, SCREEN_MODE13_SIZE);
    select_mode(13);
    const Image* p = page(0);
    EXPECT_EQ(p->pixels, screen_mode13_buffer());
    EXPECT_EQ(p->width, 320);
    EXPECT_EQ(p->height, 200);
    EXPECT_EQ(p->flags & (SCREEN_PAGE | OWNS_PIXELS), SCREEN_PAGE);
    EXPECT_EQ(nonzero_bytes(p), 0u);
    // Page 1 of mode 13 is made on first use, with storage of its own and page 0's palette.
    select_pages(1, 0, ACTIVE | VISUAL);
    const Image* p1 = image_at(write_slot);
    EXPECT_EQ(p1->compatible_mode, 13);
    EXPECT_TRUE(p1->flags & OWNS_PIXELS);
    EXPECT_EQ(p1->palette, p->palette);
    EXPECT_EQ(display_slot, pages[0]);
}

TEST_F(ScreenModes, EveryGraphicsModeHasItsSizeAndFont) {
    // Each entry gives a mode's size, font and starting foreground; every page built here owns its
    // pixels, unlike mode 13's page in its fixed store.
    struct Expected {
        int32_t mode, width, height, font, foreground;
    };
    const Expected modes[] = {{1, 320, 200, 8, 3},   {2, 640, 200, 8, 1},   {7, 320, 200, 8, 15},
                              {8, 640, 200, 8, 15},  {9, 640, 350, 14, 15}, {10, 640, 350, 14, 3},
                              {11, 640, 480, 16, 1}, {12, 640, 480, 16, 15}};
    for (const Expected& e : modes) {
        SCOPED_TRACE(e.mode);
        // Selecting one mode after another also checks that each rebuild leaves exactly one page.
        select_mode(e.mode);
        ASSERT_EQ(pending_error.load(), 0);
        const Image* p = page(0);
        EXPECT_EQ(page_count, 1);
        EXPECT_EQ(p->compatible_mode, e.mode);
        EXPECT_EQ(p->width, e.width);
        EXPECT_EQ(p->height, e.height);
        EXPECT_EQ(p->font, e.font);
        EXPECT_EQ(p->foreground_colour, uint32_t(e.foreground));
        EXPECT_TRUE(p->flags & OWNS_PIXELS);
    }
}

TEST_F(ScreenModes, ActivePageAloneAlsoShowsIt) {
    // Only the active page is given and the visual page follows it, so page 1 takes all three
    // roles.
    const int32_t page0 = pages[0];
    frame_cache_valid = 1;
    select_pages(1, 0, ACTIVE);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_TRUE(roles_are(pages[1]));
    EXPECT_EQ(pages[0], page0);  // no rebuild
    EXPECT_EQ(last_active_page, 1);
    // A real change clears the frame cache; the repeat below does not.
    EXPECT_EQ(frame_cache_valid.load(), 0);
    // Selecting the same pages again is no change at all.
    frame_cache_valid = 1;
    select_pages(1, 1, ACTIVE | VISUAL);
    EXPECT_EQ(frame_cache_valid.load(), 1);
}

TEST_F(ScreenModes, NewActivePageTakesOverTheCoordinateSystem) {
    select_mode(12);
    // A world window on page 0 must be copied to page 1 once page 1 becomes active.
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    const Image* p0 = page(0);
    select_pages(1, 0, ACTIVE | VISUAL);
    ASSERT_EQ(pending_error.load(), 0);
    ASSERT_EQ(page_count, 2);
    const Image* p1 = page(1);
    EXPECT_EQ(write_slot, pages[1]);
    EXPECT_EQ(display_slot, pages[0]);
    EXPECT_EQ(p1->palette, p0->palette);
    EXPECT_EQ(p1->coordinate_mode, COORDS_WORLD);
    EXPECT_EQ(p1->world_scale_x, p0->world_scale_x);
    EXPECT_EQ(p1->world_offset_y, p0->world_offset_y);
    EXPECT_EQ(p1->window_y2, -450.0f);
    EXPECT_EQ(p1->last_x, p0->last_x);
    // The coordinates travel with the active page: back to page 0, then on to page 2.
    page(1)->world_scale_x = 3.0f;
    select_pages(0, 0, ACTIVE | VISUAL);
    EXPECT_EQ(p0->world_scale_x, 3.0f);
    page(0)->world_offset_x = 7.0f;
    select_pages(2, 0, ACTIVE | VISUAL);
    EXPECT_EQ(page(2)->world_scale_x, 3.0f);
    EXPECT_EQ(page(2)->world_offset_x, 7.0f);
    EXPECT_EQ(last_active_page, 2);
    // Selecting the page that is already active copies nothing.
    page(2)->world_offset_x = 1.0f;
    select_pages(2, 2, ACTIVE | VISUAL);
    EXPECT_EQ(page(2)->world_offset_x, 1.0f);
}

TEST_F(ScreenModes, ShowingAnotherPageResetsTheWritePagesColoursAndRange) {
    // Only the visual page changes, to page 1. The write page 0 gets its default colours (15) and
    // the full print range 1 to 29 back, while its cursor row is kept.
    select_mode(12);
    set_colour(14, 0, 0, COLOUR_FOREGROUND_GIVEN);
    Image* p0 = page(0);
    p0->view_print_top = 5;
    p0->view_print_bottom = 9;
    p0->cursor_row = 12;
    select_pages(0, 1, VISUAL);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_EQ(display_slot, pages[1]);
    EXPECT_EQ(write_slot, pages[0]);
    EXPECT_EQ(p0->foreground_colour, 15u);
    EXPECT_EQ(p0->draw_colour, 15u);
    EXPECT_EQ(p0->view_print_top, 1);
    EXPECT_EQ(p0->view_print_bottom, 29);
    EXPECT_EQ(p0->cursor_row, 12);  // within the 30 rows, so it stays
}

TEST_F(ScreenModes, ModeAndPagesTogetherRebuildThenSelect) {
    select_mode(12);
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    // Mode 9 is built first, which drops the world window with the old page 0; then page 1 is made
    // active while page 0 is shown.
    set_screen_mode(9, 0, 1, 0, 0, MODE | ACTIVE | VISUAL);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_EQ(page(0)->compatible_mode, 9);
    EXPECT_EQ(page(0)->coordinate_mode, COORDS_PLAIN);  // fresh page 0
    EXPECT_EQ(write_slot, pages[1]);
    EXPECT_EQ(display_slot, pages[0]);
    EXPECT_EQ(page(1)->compatible_mode, 9);
    EXPECT_EQ(last_active_page, 1);
}

TEST_F(ScreenModes, AdoptedImageBecomesPageZeroAndSurvivesTheNextMode) {
    // new_image(..., true) returns a negative handle whose image lives in slot -handle.
    const int32_t handle = new_image(320, 240, 32, true);
    ASSERT_LT(handle, 0);
    // Passing the handle as the mode adopts that image as page 0 instead of building pages.
    set_screen_mode(handle, 0, 0, 0, 0, MODE);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_EQ(pages[0], -handle);
    EXPECT_TRUE(page0_adopted);
    EXPECT_TRUE(roles_are(-handle));
    EXPECT_TRUE(image_at(-handle)->flags & SCREEN_PAGE);
    EXPECT_EQ(error_of([] { free_image(0, false); }), 5);  // a screen page now
    // Selecting the same image again is no change.
    frame_cache_valid = 1;
    set_screen_mode(handle, 0, 0, 0, 0, MODE);
    EXPECT_EQ(frame_cache_valid.load(), 1);

    // A new mode releases the adopted image: it stays in use with its size, loses SCREEN_PAGE and
    // can be freed without error.
    select_mode(12);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_FALSE(page0_adopted);
    EXPECT_NE(pages[0], -handle);
    const Image* former = image_at(-handle);
    EXPECT_TRUE(former->in_use);
    EXPECT_FALSE(former->flags & SCREEN_PAGE);
    EXPECT_EQ(former->width, 320);
    EXPECT_EQ(error_of([&] { free_image(handle, true); }), 0);
}

// set_text_size on graphics screens: a fitting built-in font is applied in place, otherwise
// the screen becomes a text screen.
TEST_F(ScreenModes, Mode9With80By43SwitchesToFont8InPlace) {
    // Sets up mode 9 with an extra page 2, a colour, a world window and one drawn pixel, to see
    // what set_text_size keeps.
    select_mode(9);
    const int32_t slot = pages[0];
    select_pages(2, 0, ACTIVE | VISUAL);  // creates page 2
    const int32_t page2 = pages[2];
    select_pages(0, 0, ACTIVE | VISUAL);
    set_colour(14, 0, 0, COLOUR_FOREGROUND_GIVEN);
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    page(0)->pixels[500] = 9;

    // 350 / 8 = 43, so font 8 fits mode 9 as it stands and the page keeps its slot and mode.
    set_text_size(0, 80, 43, BOTH_SIZES);

    ASSERT_EQ(pending_error.load(), 0);
    const Image* p = page(0);
    EXPECT_EQ(pages[0], slot);  // same page, no new mode
    EXPECT_EQ(p->compatible_mode, 9);
    EXPECT_EQ(p->font, 8);
    EXPECT_EQ(p->view_print_bottom, 42);
    EXPECT_EQ(p->foreground_colour, 14u);
    // The in-place change clears the picture and the world window, keeps the foreground colour and
    // frees every other page.
    EXPECT_EQ(p->coordinate_mode, COORDS_PLAIN);
    EXPECT_EQ(nonzero_bytes(p), 0u);
    EXPECT_EQ(pages[2], 0);
    EXPECT_FALSE(image_at(page2)->in_use);
    EXPECT_TRUE(roles_are(slot));
    // Asking again changes nothing.
    page(0)->pixels[500] = 9;
    set_text_size(0, 80, 43, BOTH_SIZES);
    EXPECT_EQ(page(0)->pixels[500], 9);
}

TEST_F(ScreenModes, TextSizeOnAnotherPageResizesPageZero) {
    // With page 1 active and shown, the new text size goes to page 0, which takes every role back
    // while page 1 is removed.
    select_mode(12);
    select_pages(1, 1, ACTIVE | VISUAL);
    set_colour(14, 0, 0, COLOUR_FOREGROUND_GIVEN);
    set_text_size(0, 80, 60, BOTH_SIZES);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_TRUE(roles_are(pages[0]));
    EXPECT_EQ(pages[1], 0);
    EXPECT_EQ(page(0)->font, 8);
    EXPECT_EQ(page(0)->foreground_colour, 14u);
}

TEST_F(ScreenModes, Mode12With80By43BecomesATextScreen) {
    // Neither 8-line cells (480 / 8 = 60) nor 16-line cells (480 / 16 = 30) give mode 12 43 rows,
    // so it becomes an 80 by 43 text screen with font 14 and eight pages.
    select_mode(12);
    set_text_size(0, 80, 43, BOTH_SIZES);
    ASSERT_EQ(pending_error.load(), 0);
    const Image* p = page(0);
    EXPECT_EQ(p->compatible_mode, 0);
    EXPECT_EQ(p->width, 80);
    EXPECT_EQ(p->height, 43);
    EXPECT_EQ(p->font, 14);
    EXPECT_EQ(page_count, TEXT_PAGE_COUNT);
}

struct OneValueCase {
    const char* name;
    int32_t mode;
    uint32_t presence;
    int32_t value;
    int32_t result_mode;
    int32_t font;
    TextGridOf grid;
};

class TextSizeOneValue : public ScreenModes, public ::testing::WithParamInterface<OneValueCase> {};

// Only one of columns and rows is marked given, and the other comes from the current grid. For
// mode 13, 25 rows means 8-line cells and 320 / 8 = 40 columns.
TEST_P(TextSizeOneValue, TheOtherValueComesFromTheScreen) {
    const OneValueCase& c = GetParam();
    select_mode(c.mode);
    set_text_size(0, c.value, c.value, c.presence);
    ASSERT_EQ(pending_error.load(), 0);
    const Image* p = page(0);
    EXPECT_EQ(p->compatible_mode, c.result_mode);
    EXPECT_EQ(p->font, c.font);
    EXPECT_EQ(grid_of(p).columns, c.grid.columns);
    EXPECT_EQ(grid_of(p).rows, c.grid.rows);
}

// Mode 12 with 40 columns or 50 rows finds no fitting font and becomes a text screen, as mode 1
// does with 80 columns, which yields font 16 and 25 rows.
const OneValueCase ONE_VALUE_CASES[] = {
    {"text_columns40", 0, TEXT_COLUMNS_GIVEN, 40, 0, 17, {40, 25}},
    {"text_rows50", 0, TEXT_ROWS_GIVEN, 50, 0, 8, {80, 50}},
    {"mode12_columns80_keeps_font16", 12, TEXT_COLUMNS_GIVEN, 80, 12, 16, {80, 30}},
    {"mode12_rows60_font8", 12, TEXT_ROWS_GIVEN, 60, 12, 8, {80, 60}},
    {"mode9_rows43_font8", 9, TEXT_ROWS_GIVEN, 43, 9, 8, {80, 43}},
    {"mode13_rows25_fits", 13, TEXT_ROWS_GIVEN, 25, 13, 8, {40, 25}},
    {"mode12_columns40_text", 12, TEXT_COLUMNS_GIVEN, 40, 0, 17, {40, 25}},
    {"mode12_rows50_text", 12, TEXT_ROWS_GIVEN, 50, 0, 8, {80, 50}},
    {"mode1_columns80_text", 1, TEXT_COLUMNS_GIVEN, 80, 0, 16, {80, 25}},
};
INSTANTIATE_TEST_SUITE_P(Values, TextSizeOneValue, ::testing::ValuesIn(ONE_VALUE_CASES),
                         case_name<OneValueCase>);

TEST_F(ScreenModes, TrueColourScreenIsResizedToTheGridOfItsFont) {
    // An adopted 32-bit image is resized rather than replaced. It keeps its slot, colours and font
    // 16, page 1 is removed, and the view and print range follow the new size.
    const int32_t handle = new_image(320, 200, 32, true);
    set_screen_mode(handle, 0, 0, 0, 0, MODE);
    select_pages(1, 0, ACTIVE | VISUAL);  // page 1 exists and is written
    set_colour(0xFF123456u, 0xFF000001u, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    ASSERT_EQ(pending_error.load(), 0);

    set_text_size(0, 50, 20, BOTH_SIZES);

    ASSERT_EQ(pending_error.load(), 0);
    const Image* p = page(0);
    EXPECT_EQ(pages[0], -handle);
    EXPECT_EQ(pages[1], 0);
    EXPECT_TRUE(roles_are(-handle));
    EXPECT_EQ(p->width, 400);   // 50 columns of 8 pixels
    EXPECT_EQ(p->height, 320);  // 20 rows of 16 lines
    EXPECT_EQ(p->foreground_colour, 0xFF123456u);
    EXPECT_EQ(p->background_colour, 0xFF000001u);
    EXPECT_EQ(p->font, 16);
    EXPECT_EQ(p->view_x2, 399);
    EXPECT_EQ(p->view_print_bottom, 19);
    EXPECT_EQ(nonzero_bytes(p), 0u);
    // The same size again keeps the picture.
    reinterpret_cast<uint32_t*>(p->pixels)[400 * 320 - 1] = 0xFFFFFFFFu;
    // Only columns are given and rows come from the current 20, so the size is unchanged and
    // nothing is cleared.
    set_text_size(0, 50, 0, TEXT_COLUMNS_GIVEN);
    EXPECT_EQ(colour_at(p, 399, 319), 0xFFFFFFFFu);
}

// Bad input raises its error and leaves the screen as it was.
struct BadModeCase {
    const char* name;
    int32_t mode;
    int32_t active;
    int32_t visual;
    uint32_t presence;
    int32_t error;
};

class BadScreenModes : public ScreenModes, public ::testing::WithParamInterface<BadModeCase> {};

// After each refused call the start-up screen must be intact: the same page 0, eight pages, no new
// image slot and an untouched frame cache.
TEST_P(BadScreenModes, RaiseTheirErrorAndChangeNothing) {
    const BadModeCase& c = GetParam();
    const int32_t page0 = pages[0];
    const uint32_t slots_before = image_count;
    frame_cache_valid = 1;
    EXPECT_EQ(error_of([&] { set_screen_mode(c.mode, 0, c.active, c.visual, 0, c.presence); }),
              c.error);
    EXPECT_EQ(pages[0], page0);
    EXPECT_EQ(page_count, TEXT_PAGE_COUNT);
    EXPECT_TRUE(roles_are(page0));
    EXPECT_EQ(page(0)->compatible_mode, 0);
    EXPECT_EQ(image_count, slots_before);  // no page was created either
    EXPECT_EQ(frame_cache_valid.load(), 1);
}

// Three groups: unsupported mode numbers raise 5, negative handles naming no usable image raise
// 258, and negative page numbers raise 5, also alongside a valid mode 12, which must then not be
// built.
const BadModeCase BAD_MODE_CASES[] = {
    {"mode3", 3, 0, 0, MODE, 5},
    {"mode4", 4, 0, 0, MODE, 5},
    {"mode5", 5, 0, 0, MODE, 5},
    {"mode6", 6, 0, 0, MODE, 5},
    {"mode14", 14, 0, 0, MODE, 5},
    {"mode256", 256, 0, 0, MODE, 5},
    {"mode_max", INT32_MAX, 0, 0, MODE, 5},
    {"handle_minus1", -1, 0, 0, MODE, 258},
    {"handle_never_used", -500, 0, 0, MODE, 258},
    {"handle_min", INT32_MIN, 0, 0, MODE, 258},
    {"hardware_range", -16777216, 0, 0, MODE, 258},
    {"negative_active", 0, -1, 0, ACTIVE, 5},
    {"negative_visual", 0, 0, -2, VISUAL, 5},
    {"mode12_negative_visual", 12, 0, -1, MODE | VISUAL, 5},
    {"mode12_negative_active", 12, -1, 0, MODE | ACTIVE, 5},
};
INSTANTIATE_TEST_SUITE_P(Input, BadScreenModes, ::testing::ValuesIn(BAD_MODE_CASES),
                         case_name<BadModeCase>);

// The active page is looked up (and created) before the visual page is checked, so a refused
// call may leave a new page behind; the roles stay where they were.
TEST_F(ScreenModes, TheActivePageIsLookedUpBeforeANegativeVisualPageIsRefused) {
    const int32_t page0 = pages[0];
    // Active page 9 is created, so page_count grows to 10, but page 8 in between is not.
    EXPECT_EQ(error_of([] { set_screen_mode(0, 0, 9, -1, 0, ACTIVE | VISUAL); }), 5);
    ASSERT_EQ(page_count, 10);
    EXPECT_NE(pages[9], 0);
    EXPECT_EQ(pages[8], 0);
    EXPECT_TRUE(roles_are(page0));
}

TEST_F(ScreenModes, FreedOrScreenPageHandlesCannotBecomeTheScreen) {
    // A freed handle raises 258.
    const int32_t handle = new_image(64, 64, 12, true);
    free_image(handle, true);
    ASSERT_EQ(pending_error.load(), 0);
    const int32_t page0 = pages[0];
    EXPECT_EQ(error_of([&] { set_screen_mode(handle, 0, 0, 0, 0, MODE); }), 258);
    // Page 1 is destroyed by the rebuild it would cause, so it cannot be adopted.
    EXPECT_EQ(error_of([] { set_screen_mode(-pages[1], 0, 0, 0, 0, MODE); }), 5);
    EXPECT_EQ(pages[0], page0);
    EXPECT_TRUE(image_at(pages[1])->in_use);
    // Page 0's own handle is the screen already.
    frame_cache_valid = 1;
    // Adopting page 0's own slot changes nothing: no error and no cache clear.
    EXPECT_EQ(error_of([&] { set_screen_mode(-page0, 0, 0, 0, 0, MODE); }), 0);
    EXPECT_EQ(frame_cache_valid.load(), 1);
}

struct BadTextSizeCase {
    const char* name;
    int32_t mode;
    int32_t target;
    int32_t columns;
    int32_t rows;
    uint32_t presence;
};

class BadTextSizes : public ScreenModes, public ::testing::WithParamInterface<BadTextSizeCase> {};

// Each bad request raises 5 and leaves page 0, its font, width and mode as they were, with no
// pending text size request recorded.
TEST_P(BadTextSizes, RaiseError5AndChangeNothing) {
    const BadTextSizeCase& c = GetParam();
    select_mode(c.mode);
    Image* p = page(0);
    const int32_t page0 = pages[0];
    const int32_t font = p->font;
    const uint16_t width = p->width;
    EXPECT_EQ(error_of([&] { set_text_size(c.target, c.columns, c.rows, c.presence); }), 5);
    EXPECT_EQ(pages[0], page0);
    EXPECT_EQ(p->font, font);
    EXPECT_EQ(p->width, width);
    EXPECT_EQ(p->compatible_mode, c.mode);
    EXPECT_EQ(requested_text_columns, NO_TEXT_SIZE_REQUEST);
    EXPECT_EQ(requested_text_rows, NO_TEXT_SIZE_REQUEST);
    EXPECT_EQ(requested_text_font, NO_TEXT_SIZE_REQUEST);
}

// The bad requests are a target other than 0, no size given, zero or negative sizes, too many
// columns, and sizes that fit neither a font of the current mode nor a text screen.
const BadTextSizeCase BAD_TEXT_SIZE_CASES[] = {
    {"other_target", 0, 1, 80, 25, BOTH_SIZES},
    {"negative_target", 0, -2, 80, 25, BOTH_SIZES},
    {"nothing_given", 0, 0, 80, 25, 0},
    {"zero_columns", 0, 0, 0, 25, BOTH_SIZES},
    {"negative_rows", 0, 0, 80, -3, BOTH_SIZES},
    {"zero_rows_alone", 12, 0, 80, 0, TEXT_ROWS_GIVEN},
    {"too_many_columns", 0, 0, 70000, 25, BOTH_SIZES},
    {"mode12_no_font_no_text_size", 12, 0, 100, 43, BOTH_SIZES},
    {"mode12_rows_30_columns_40", 12, 0, 40, 30, BOTH_SIZES},
    {"mode9_rows30_alone", 9, 0, 0, 30, TEXT_ROWS_GIVEN},
    {"mode13_columns_60_alone", 13, 0, 60, 0, TEXT_COLUMNS_GIVEN},
};
INSTANTIATE_TEST_SUITE_P(Input, BadTextSizes, ::testing::ValuesIn(BAD_TEXT_SIZE_CASES),
                         case_name<BadTextSizeCase>);

TEST_F(ScreenModes, OversizedTrueColourResizeIsRefused) {
    const int32_t handle = new_image(64, 64, 32, true);
    set_screen_mode(handle, 0, 0, 0, 0, MODE);
    // 9000 columns of 8 pixels do not fit an image's 16-bit width.
    EXPECT_EQ(error_of([] { set_text_size(0, 9000, 4, BOTH_SIZES); }), 5);
    // The refused resize leaves the 64 by 64 image as it was.
    EXPECT_EQ(page(0)->width, 64);
    EXPECT_EQ(page(0)->height, 64);
}

// ---------------------------------------------------------------------------------------------
// With the runtime loop running, a rebuild waits for frame production's grant; page switches
// and repeated modes do not ask for it.

class ScreenModeConcurrency : public ScreenModes {
protected:
    // With runtime_loop_started set, rebuilds ask for a grant through screen_change_handshake, as
    // the tests below check.
    void SetUp() override {
        ScreenModes::SetUp();
        reset_frame_production();
        runtime_loop_started = 1;
    }
    // done is set and the helper joined before the base TearDown resets globals, so no helper
    // thread runs on into the next test.
    void TearDown() override {
        done = true;
        if (helper.joinable()) helper.join();
        ScreenModes::TearDown();
    }

    // The real frame producer, about as often as the runtime loop runs it.
    void start_producer() {
        // Calls produce_frame about once a millisecond until done; with no other granter running,
        // rebuilds in these tests finish only through it.
        helper = std::thread([this] {
            while (!done.load()) {
                produce_frame();
                sleep_ms(1);
            }
        });
    }

    // Grants every request it sees and counts them; it never reads the screen.
    void start_counting_granter() {
        // Plays the frame producer's part in the handshake: each REQUESTED it sees is counted and
        // answered with GRANTED.
        helper = std::thread([this] {
            while (!done.load()) {
                if (screen_change_handshake.load() == HANDSHAKE_REQUESTED) {
                    requests.fetch_add(1);
                    screen_change_handshake.store(HANDSHAKE_GRANTED);
                }
                sleep_ms(0);
            }
        });
    }

    // Waits for a frame begun after now and returns its size.
    static std::pair<int32_t, int32_t> next_frame_size() {
        // Waits up to 10 seconds for a frame number above the current one, then returns the size
        // even on timeout, so a stalled producer shows up as a wrong size rather than a hang.
        const uint64_t seen = latest_frame_number.load();
        const int64_t deadline = clock_ms() + 10000;
        while (latest_frame_number.load() <= seen && clock_ms() < deadline) sleep_ms(1);
        return {frame_width.load(), frame_height.load()};
    }

    std::thread helper;
    std::atomic<bool> done{false};
    std::atomic<int> requests{0};
};

TEST_F(ScreenModeConcurrency, RebuildWaitsUntilTheProducerGrants) {
    frame_cache_valid = 1;
    std::atomic<bool> returned{false};
    // The rebuild runs on its own thread because it blocks until granted.
    std::thread writer([&] {
        select_mode(12);
        returned = true;
    });
    while (screen_change_handshake.load() != HANDSHAKE_REQUESTED) sleep_ms(0);
    // For 20 ms the request stands with no one granting, so the call must still be waiting and the
    // shown image must still be the mode-0 page.
    sleep_ms(20);
    EXPECT_FALSE(returned.load());  // nobody granted yet
    EXPECT_EQ(display_image()->compatible_mode, 0);
    // Granting by hand lets the rebuild finish; afterwards the handshake is idle again and the
    // frame cache cleared.
    grant_screen_change();
    writer.join();
    EXPECT_EQ(page(0)->compatible_mode, 12);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
    EXPECT_EQ(frame_cache_valid.load(), 0);
}

TEST_F(ScreenModeConcurrency, OnlyRebuildsAskForTheHandshake) {
    start_counting_granter();
    select_mode(12);
    // One rebuild gives one request; the repeated mode and both page switches ask for none.
    EXPECT_EQ(requests.load(), 1);
    select_mode(12);
    select_pages(1, 1, ACTIVE | VISUAL);
    select_pages(2, 0, ACTIVE | VISUAL);
    EXPECT_EQ(requests.load(), 1);
    set_text_size(0, 80, 60, BOTH_SIZES);  // a new font for a screen page
    EXPECT_EQ(requests.load(), 2);
    set_text_size(0, 80, 43, BOTH_SIZES);  // a text screen: one rebuild
    EXPECT_EQ(requests.load(), 3);
    EXPECT_EQ(page(0)->compatible_mode, 0);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
}

// Every change ends with the handshake idle while frames are shown, also a page switch that
// never took it; a call that changes nothing, or one without frames shown, leaves it alone.
TEST_F(ScreenModeConcurrency, EveryChangeLeavesTheHandshakeIdle) {
    start_counting_granter();
    select_mode(12);
    // The granter is stopped so that the handshake states set by hand below are not answered.
    done = true;
    helper.join();
    screen_change_handshake = HANDSHAKE_REQUESTED;
    // Each call starts from a state set by hand: a call that changes nothing leaves REQUESTED in
    // place, and a page switch ends at IDLE.
    select_pages(0, 0, ACTIVE | VISUAL);  // already shown: no change
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_REQUESTED);
    select_pages(1, 1, ACTIVE | VISUAL);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
    screen_change_handshake = HANDSHAKE_GRANTED;
    select_pages(1, 0, VISUAL);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
    // With auto_display 0, even a page switch leaves the handshake alone.
    auto_display = 0;
    screen_change_handshake = HANDSHAKE_REQUESTED;
    select_pages(2, 2, ACTIVE | VISUAL);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_REQUESTED);
    screen_change_handshake = HANDSHAKE_IDLE;
}

TEST_F(ScreenModeConcurrency, NoHandshakeBeforeTheRuntimeLoopOrWithoutFrames) {
    start_counting_granter();
    // With the loop not started no request is made, even though the running granter would count
    // any; the final font 17 shows the calls did run.
    runtime_loop_started = 0;
    select_mode(12);
    set_text_size(0, 80, 60, BOTH_SIZES);
    select_mode(0);
    set_text_size(0, 40, 25, BOTH_SIZES);
    EXPECT_EQ(requests.load(), 0);
    EXPECT_EQ(page(0)->font, 17);
    runtime_loop_started = 1;
    // auto_display 0 also skips the handshake, even with the loop started.
    auto_display = 0;
    select_mode(12);
    EXPECT_EQ(requests.load(), 0);
    EXPECT_EQ(page(0)->compatible_mode, 12);
}

// The real producer keeps making frames while the screen is rebuilt under it; each new frame
// has the size of the new mode (and the sanitizers watch the memory the rebuild frees).
TEST_F(ScreenModeConcurrency, FramesFollowTheModeWhileTheProducerRuns) {
    // The real producer answers every rebuild here, and a frame's size is read after each mode
    // change.
    start_producer();
    struct Step {
        int32_t mode;
        int32_t width;
        int32_t height;
    };
    const Step steps[] = {{12, 640, 480}, {13, 320, 200}, {0, 640, 400},
                          {9, 640, 350},  {1, 320, 200},  {11, 640, 480}};
    // Mode 0's first frame is 640 by 400: 80 columns of 8 pixels by 25 rows of 16 lines.
    EXPECT_EQ(next_frame_size(), std::make_pair(640, 400));
    for (int round = 0; round < 3; ++round) {
        for (const Step& s : steps) {
            select_mode(s.mode);
            ASSERT_EQ(pending_error.load(), 0);
            EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
            EXPECT_EQ(next_frame_size(), std::make_pair(s.width, s.height)) << "mode " << s.mode;
        }
    }
    set_text_size(0, 40, 25, BOTH_SIZES);  // 40 double-width columns: still 640 wide
    EXPECT_EQ(next_frame_size(), std::make_pair(640, 400));
    set_text_size(0, 80, 50, BOTH_SIZES);  // 8-line cells
    EXPECT_EQ(next_frame_size(), std::make_pair(640, 400));
}

}  // namespace
