/*
 * Tests the built-in VGA and EGA colour tables, their opaque working copies, and how each screen
 * mode's palette and colours are set up, reset and changed. Before every test the fixture clears
 * pending_error and event_pending and rebuilds the image table, font tables and palettes, so each
 * test starts from the same state. make_write_image creates an image and makes it the write image,
 * which reset_colours and set_colour act on without taking an image argument. A refusal shows
 * through pending_error: each case clears it, makes the call, and expects a given code.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"

namespace {

class Palette : public ::testing::Test {
protected:
    // pending_error must start at 0 because set_colour and set_palette_entry do nothing while it
    // is nonzero.
    void SetUp() override {
        pending_error = 0;
        event_pending = 0;
        init_image_table();
        fill_font_tables();
        copy_builtin_palettes();
    }
    void TearDown() override { pending_error = 0; }

    // A fresh off-screen image of the kind that becomes the write image.
    Image* make_write_image(int32_t mode, int32_t width = 64, int32_t height = 32) {
        // A zero slot means creation failed; the write image is chosen by the negated slot number,
        // the same form set_palette_entry takes for a target image.
        const int32_t slot = create_image(width, height, mode);
        EXPECT_NE(slot, 0);
        set_write_image(-slot);
        return image_at(slot);
    }
};

// Copies all PALETTE_ENTRIES entries, so the result is a snapshot that later writes don't change;
// the image must have a palette.
std::vector<uint32_t> palette_of(const Image* image) {
    return std::vector<uint32_t>(image->palette, image->palette + PALETTE_ENTRIES);
}

// Components of the VGA table are 6-bit DAC levels scaled to 8 bits.
bool is_scaled_vga_level(uint32_t component) {
    // Tries each of the 64 levels scaled to 0-255 and rounded: level 21 gives 85 (0x55), level 42
    // gives 170 (0xAA) and level 63 gives 255.
    for (int v = 0; v < 64; ++v) {
        if (uint32_t(std::lround(v * 255.0 / 63.0)) == component) return true;
    }
    return false;
}

// Spot checks drawn from each region of the table: the first 16 entries, entries 16-31, the blocks
// from 32 on, and the black entries 248 and 255.
TEST_F(Palette, VgaTableKnownEntries) {
    struct Case {
        int entry;
        uint32_t rgb;
    } cases[] = {
        {0, 0x000000},   {1, 0x0000AA},   {6, 0xAA5500},   {7, 0xAAAAAA},   {8, 0x555555},
        {14, 0xFFFF55},  {15, 0xFFFFFF},  {16, 0x000000},  {23, 0x616161},  {31, 0xFFFFFF},
        {32, 0x0000FF},  {33, 0x4100FF},  {36, 0xFF00FF},  {40, 0xFF0000},  {44, 0xFFFF00},
        {48, 0x00FF00},  {52, 0x00FFFF},  {55, 0x0041FF},  {56, 0x7D7DFF},  {57, 0x9E7DFF},
        {80, 0xB6B6FF},  {103, 0xB6C6FF}, {104, 0x000071}, {112, 0x710000}, {128, 0x393971},
        {152, 0x515171}, {176, 0x000041}, {184, 0x410000}, {200, 0x202041}, {224, 0x2D2D41},
        {247, 0x2D3141}, {248, 0x000000}, {255, 0x000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BUILTIN_VGA_PALETTE_256[c.entry], c.rgb) << "entry " << c.entry;
    }
}

TEST_F(Palette, VgaTableComponentsAreScaledDacLevels) {
    for (int i = 0; i < VGA_PALETTE_SIZE; ++i) {
        const uint32_t colour = BUILTIN_VGA_PALETTE_256[i];
        // The built-in table holds no alpha; the opaque alpha is added only in the working copies.
        EXPECT_EQ(colour >> 24, 0u) << i;
        for (int shift : {16, 8, 0}) {
            EXPECT_TRUE(is_scaled_vga_level((colour >> shift) & 0xFF)) << "entry " << i;
        }
    }
}

TEST_F(Palette, VgaColourCircleStepsOneComponentAtATime) {
    // Within each 24-entry block neighbours differ in exactly one component, and the block
    // closes the circle back to its first entry.
    for (int block = 0; block < 9; ++block) {
        // Nine blocks of 24 starting at entry 32 cover entries 32 to 247, ending just before entry
        // 248.
        const int first = 32 + block * 24;
        for (int k = 0; k < 24; ++k) {
            const uint32_t a = BUILTIN_VGA_PALETTE_256[first + k];
            const uint32_t b = BUILTIN_VGA_PALETTE_256[first + (k + 1) % 24];
            int changed = 0;
            for (int shift : {16, 8, 0}) changed += ((a >> shift) & 0xFF) != ((b >> shift) & 0xFF);
            EXPECT_EQ(changed, 1) << "entries " << first + k << " and " << first + (k + 1) % 24;
        }
    }
}

TEST_F(Palette, EgaTable) {
    struct Case {
        int entry;
        uint32_t rgb;
    } cases[] = {
        {0, 0x000000},  {1, 0x0000AA},  {2, 0x00AA00},  {4, 0xAA0000},  {7, 0xAAAAAA},
        {8, 0x000055},  {16, 0x005500}, {20, 0xAA5500}, {32, 0x550000}, {56, 0x555555},
        {57, 0x5555FF}, {62, 0xFFFF55}, {63, 0xFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(BUILTIN_EGA_PALETTE_64[c.entry], c.rgb) << c.entry;
}

TEST_F(Palette, WorkingTablesAreOpaqueCopies) {
    for (int i = 0; i < VGA_PALETTE_SIZE; ++i) {
        // Each working entry equals its built-in entry with the top byte set to 0xFF, an exact OR
        // because the built-in top byte is zero.
        EXPECT_EQ(vga_palette_256[i], BUILTIN_VGA_PALETTE_256[i] | 0xFF000000u) << i;
    }
    for (int i = 0; i < EGA_PALETTE_SIZE; ++i) {
        EXPECT_EQ(ega_palette_64[i], BUILTIN_EGA_PALETTE_64[i] | 0xFF000000u) << i;
    }
}

// The default palette of every kind: the named entries, every other entry 0.
TEST_F(Palette, DefaultPaletteOfEachKind) {
    // Expected default palettes built from the built-in tables; std::array value-initialises, so
    // every entry left unassigned is 0.
    auto vga = [](int i) { return BUILTIN_VGA_PALETTE_256[i] | 0xFF000000u; };
    auto ega = [](int i) { return BUILTIN_EGA_PALETTE_64[i] | 0xFF000000u; };
    std::array<uint32_t, 256> sixteen{};
    for (int i = 0; i < 16; ++i) sixteen[i] = vga(i);
    std::array<uint32_t, 256> all{};
    for (int i = 0; i < 256; ++i) all[i] = vga(i);
    // The four-colour palette takes VGA entries 0, 3, 5 and 7, the same colours that set_colour
    // gives entries 1 to 3 for an odd background in mode 1.
    std::array<uint32_t, 256> four{vga(0), vga(3), vga(5), vga(7)};
    // The two monochrome entries carry no alpha, unlike the defaults derived from the VGA and EGA
    // tables.
    std::array<uint32_t, 256> mono{0x00000000u, 0x00FFFFFFu};
    std::array<uint32_t, 256> ega16{};
    // Mode 9 takes EGA entries 0-5, 7 and 56-63, while entry 6 holds 0xFFAA5500 rather than
    // ega(6).
    for (int i = 0; i < 6; ++i) ega16[i] = ega(i);
    ega16[6] = 0xFFAA5500u;
    ega16[7] = ega(7);
    for (int i = 8; i < 16; ++i) ega16[i] = ega(48 + i);
    // Entries 4-7 of the mode 10 palette hold small numbers rather than ARGB colours; a mode 10
    // background passed to set_colour writes such a number into entry 4.
    std::array<uint32_t, 256> mode10{0, 0, 0, 0, 0, 4, 6, 8};

    struct Case {
        int32_t mode;
        const std::array<uint32_t, 256>* expected;
    } cases[] = {
        {0, &sixteen}, {1, &four},  {2, &mono},     {7, &sixteen}, {8, &sixteen}, {9, &ega16},
        {10, &mode10}, {11, &mono}, {12, &sixteen}, {13, &all},    {256, &all},
    };
    for (const Case& c : cases) {
        const int32_t slot = create_image(8, 8, c.mode);
        ASSERT_NE(slot, 0);
        const Image* image = image_at(slot);
        ASSERT_NE(image->palette, nullptr);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(image->palette[i], (*c.expected)[i]) << "mode " << c.mode << " entry " << i;
        }
    }
    EXPECT_EQ(ega16[15], 0xFFFFFFFFu);
    EXPECT_EQ(all[255], 0xFF000000u);  // mode 13's last entries are opaque black
    // A mode 32 image gets no palette at all.
    EXPECT_EQ(image_at(create_image(8, 8, 32))->palette, nullptr);
}

TEST_F(Palette, ResetPaletteKeepsEntriesTheKindDoesNotUse) {
    // Mode 12 uses entries 0-15: reset restores entry 3 from the working VGA table but leaves the
    // value written at entry 200.
    Image* image = make_write_image(12);
    image->palette[3] = 0x12345678;
    image->palette[200] = 0x87654321;
    reset_palette(image);
    EXPECT_EQ(image->palette[3], vga_palette_256[3]);
    EXPECT_EQ(image->palette[200], 0x87654321u);

    Image* mode10 = make_write_image(10);
    mode10->palette[0] = 0xFFFFFFFF;  // frame production rewrites 0-3; reset leaves them
    mode10->palette[5] = 7;
    reset_palette(mode10);
    EXPECT_EQ(mode10->palette[0], 0xFFFFFFFFu);
    EXPECT_EQ(mode10->palette[5], 4u);
}

// reset_colours acts on the write image and sets draw_colour to the new foreground; the start
// value 9 differs from every expected value, so a field left unchanged shows.
TEST_F(Palette, ResetColoursOfEachKind) {
    struct Case {
        int32_t mode;
        uint32_t foreground;
        uint32_t background;
    } cases[] = {
        {0, 7, 0},   {1, 3, 0},   {2, 1, 0},    {7, 15, 0},
        {8, 15, 0},  {9, 15, 0},  {10, 3, 0},   {11, 1, 0},
        {12, 15, 0}, {13, 15, 0}, {256, 15, 0}, {32, 0xFFFFFFFFu, 0xFF000000u},
    };
    for (const Case& c : cases) {
        Image* image = make_write_image(c.mode);
        image->foreground_colour = 9;
        image->background_colour = 9;
        image->draw_colour = 9;
        reset_colours();
        EXPECT_EQ(image->foreground_colour, c.foreground) << "mode " << c.mode;
        EXPECT_EQ(image->background_colour, c.background) << "mode " << c.mode;
        EXPECT_EQ(image->draw_colour, c.foreground) << "mode " << c.mode;
    }
}

// set_colour: what each kind accepts and where the values go.
struct Entry {
    int index;
    uint32_t value;
};
// Describes one set_colour call: the three arguments, which of them are present, whether a refusal
// is expected, and the foreground, background and palette entries expected afterwards.
struct ColourCase {
    const char* name;
    int32_t mode;
    uint32_t foreground;
    uint32_t background;
    uint32_t border;
    // A bit mask of FG, BG and BORDER naming the arguments the caller gave; an argument whose bit
    // is clear is ignored whatever its value, as the "m12 nothing given" case shows.
    uint32_t presence;
    bool refused;
    uint32_t foreground_after;  // expected fields after the call
    uint32_t background_after;
    std::vector<Entry> entries;  // palette entries that change
};

constexpr uint32_t FG = 1, BG = 2, BORDER = 4;
constexpr uint32_t NEG = 0xFFFFFFFFu;  // -1 as the caller passes it

TEST_F(Palette, SetColourRulesByKind) {
    // Every case starts both fields at S, so a field expected to be S shows that the call left it
    // alone, as every refused case must.
    const uint32_t S = 0x5A;  // start colours set before each call
    auto vga = [](int i) { return BUILTIN_VGA_PALETTE_256[i] | 0xFF000000u; };
    auto ega = [](int i) { return BUILTIN_EGA_PALETTE_64[i] | 0xFF000000u; };
    // In text mode a background of 8-15 is accepted and stored less 8, so 12 gives 4 and 9 gives
    // 1, while 16 is refused. In mode 1 an odd background, including -1 whose bits are all set,
    // puts VGA entries 3, 5 and 7 into palette entries 1-3, and an even one puts 2, 4 and 6. One
    // bad argument refuses the whole call, as in the cases that pair a good foreground with a bad
    // background.
    const ColourCase cases[] = {
        // text: 32 foregrounds (16-31 blink), 8 backgrounds, border accepted and ignored
        {"text fg 31", 0, 31, 0, 0, FG, false, 31, S, {}},
        {"text fg 32", 0, 32, 0, 0, FG, true, S, S, {}},
        {"text fg -1", 0, NEG, 0, 0, FG, true, S, S, {}},
        {"text bg 12", 0, 0, 12, 0, BG, false, S, 4, {}},
        {"text bg 16", 0, 0, 16, 0, BG, true, S, S, {}},
        {"text border", 0, 0, 0, 99, BORDER, false, S, S, {}},
        {"text all three", 0, 2, 9, 99, FG | BG | BORDER, false, 2, 1, {}},
        {"text fg ok bg bad", 0, 2, 16, 0, FG | BG, true, S, S, {}},
        // mode 1: the foreground recolours entry 0, the background picks the colour set
        {"m1 fg 9", 1, 9, 0, 0, FG, false, S, S, {{0, vga(9)}}},
        {"m1 fg 16", 1, 16, 0, 0, FG, true, S, S, {}},
        {"m1 bg 1", 1, 0, 1, 0, BG, false, S, S, {{1, vga(3)}, {2, vga(5)}, {3, vga(7)}}},
        {"m1 bg 2", 1, 0, 2, 0, BG, false, S, S, {{1, vga(2)}, {2, vga(4)}, {3, vga(6)}}},
        {"m1 bg -1", 1, 0, NEG, 0, BG, false, S, S, {{1, vga(3)}, {2, vga(5)}, {3, vga(7)}}},
        {"m1 fg and bg",
         1,
         4,
         6,
         0,
         FG | BG,
         false,
         S,
         S,
         {{0, vga(4)}, {1, vga(2)}, {2, vga(4)}, {3, vga(6)}}},
        {"m1 border", 1, 4, 0, 0, FG | BORDER, true, S, S, {}},
        // mode 2: two foregrounds, background recolours entry 0
        {"m2 fg 1", 2, 1, 0, 0, FG, false, 1, S, {}},
        {"m2 fg 2", 2, 2, 0, 0, FG, true, S, S, {}},
        {"m2 bg 15", 2, 0, 15, 0, BG, false, S, S, {{0, vga(15)}}},
        {"m2 bg 16", 2, 0, 16, 0, BG, true, S, S, {}},
        // modes 7 and 8
        {"m7 fg 15", 7, 15, 0, 0, FG, false, 15, S, {}},
        {"m7 fg 16", 7, 16, 0, 0, FG, true, S, S, {}},
        {"m8 bg 3", 8, 0, 3, 0, BG, false, S, S, {{0, vga(3)}}},
        {"m8 border", 8, 0, 0, 1, BORDER, true, S, S, {}},
        // mode 9: background from the 64 EGA colours
        {"m9 fg 15", 9, 15, 0, 0, FG, false, 15, S, {}},
        {"m9 bg 20", 9, 0, 20, 0, BG, false, S, S, {{0, ega(20)}}},
        {"m9 bg 63", 9, 0, 63, 0, BG, false, S, S, {{0, ega(63)}}},
        {"m9 bg 64", 9, 0, 64, 0, BG, true, S, S, {}},
        // mode 10: background is the pseudo-colour number of attribute 0
        {"m10 fg 3", 10, 3, 0, 0, FG, false, 3, S, {}},
        {"m10 fg 4", 10, 4, 0, 0, FG, true, S, S, {}},
        {"m10 bg 8", 10, 0, 8, 0, BG, false, S, S, {{4, 8}}},
        {"m10 bg 9", 10, 0, 9, 0, BG, true, S, S, {}},
        // mode 11
        {"m11 fg 1 bg 1", 11, 1, 1, 0, FG | BG, false, 1, 1, {}},
        {"m11 bg 2", 11, 0, 2, 0, BG, true, S, S, {}},
        // mode 12
        {"m12 fg 14", 12, 14, 0, 0, FG, false, 14, S, {}},
        {"m12 fg 16", 12, 16, 0, 0, FG, true, S, S, {}},
        {"m12 bg 15", 12, 0, 15, 0, BG, false, S, 15, {}},
        {"m12 bg 16", 12, 0, 16, 0, BG, true, S, S, {}},
        {"m12 fg with border", 12, 14, 0, 0, FG | BORDER, true, S, S, {}},
        {"m12 border alone", 12, 0, 0, 0, BORDER, true, S, S, {}},
        {"m12 fg ok bg bad", 12, 3, 99, 0, FG | BG, true, S, S, {}},
        {"m12 nothing given", 12, 99, 99, 99, 0, false, S, S, {}},
        // 256 colours
        {"m13 fg 255", 13, 255, 0, 0, FG, false, 255, S, {}},
        {"m13 fg 256", 13, 256, 0, 0, FG, true, S, S, {}},
        {"m256 bg 255", 256, 0, 255, 0, BG, false, S, 255, {}},
        {"m256 bg -1", 256, 0, NEG, 0, BG, true, S, S, {}},
        // true colour: any value
        {"m32 any", 32, 0x80FF0000u, NEG, 0, FG | BG, false, 0x80FF0000u, NEG, {}},
        {"m32 border", 32, 1, 0, 0, FG | BORDER, true, S, S, {}},
    };
    // In modes 1, 2, 8, 9 and 10 an accepted background recolours a palette entry and leaves
    // background_colour at S, while modes 0, 11, 12, 13, 256 and 32 store it in the field.
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        pending_error = 0;
        // A new image for each case starts its palette at the kind's default, so palette changes
        // from earlier cases don't leak into the expected palette.
        Image* image = make_write_image(c.mode);
        image->foreground_colour = S;
        image->background_colour = S;
        image->draw_colour = 0x77;
        std::vector<uint32_t> expected;
        // The expected palette is the snapshot with the case's changed entries overwritten; kinds
        // without a palette skip the comparison.
        if (image->palette != nullptr) expected = palette_of(image);
        for (const Entry& e : c.entries) expected[e.index] = e.value;

        set_colour(c.foreground, c.background, c.border, c.presence);

        EXPECT_EQ(pending_error.load(), c.refused ? 5 : 0);
        EXPECT_EQ(image->foreground_colour, c.foreground_after);
        EXPECT_EQ(image->background_colour, c.background_after);
        EXPECT_EQ(image->draw_colour, 0x77u);  // never touched
        if (image->palette != nullptr) {
            EXPECT_EQ(palette_of(image), expected);
        }
    }
}

// The image keeps the mode 12 creation defaults of 15 and 0, and the pending 53 is neither
// replaced nor cleared.
TEST_F(Palette, SetColourDoesNothingWhileAnErrorIsPending) {
    Image* image = make_write_image(12);
    pending_error = 53;
    set_colour(14, 1, 0, FG | BG);
    EXPECT_EQ(image->foreground_colour, 15u);
    EXPECT_EQ(image->background_colour, 0u);
    EXPECT_EQ(pending_error.load(), 53);
}

TEST_F(Palette, SetPaletteEntry) {
    Image* target = make_write_image(13);
    // With no target given, entry 255 of the write image is set.
    set_palette_entry(255, 0x00123456u, 0, false);
    EXPECT_EQ(target->palette[255], 0x00123456u);  // stored unchanged, alpha 0 included
    EXPECT_EQ(pending_error.load(), 0);

    const int32_t other = create_image(8, 8, 12);
    // A given target of -other selects the image in that slot and leaves the write image's entry 0
    // at its default.
    set_palette_entry(0, 0xFF00FF00u, -other, true);
    EXPECT_EQ(image_at(other)->palette[0], 0xFF00FF00u);
    EXPECT_EQ(target->palette[0], vga_palette_256[0]);

    // An entry outside 0-255 or a target image with no palette gives 5, while a target slot that
    // holds no image gives 258.
    struct Case {
        int32_t entry;
        int32_t target;
        bool given;
        int32_t error;
    } refused[] = {
        {256, 0, false, 5},
        {-1, 0, false, 5},
        {0, -1, true, 258},                     // slot 1 never holds an image
        {0, -4000, true, 258},                  // beyond the slots ever used
        {0, -create_image(8, 8, 32), true, 5},  // no palette
    };
    // The snapshot is taken before the refused calls and compared after them, to show that none of
    // them wrote to the write image.
    const std::vector<uint32_t> before = palette_of(target);
    for (const Case& c : refused) {
        pending_error = 0;
        set_palette_entry(c.entry, 0xFFFFFFFFu, c.target, c.given);
        EXPECT_EQ(pending_error.load(), c.error) << c.entry << " " << c.target;
    }
    EXPECT_EQ(palette_of(target), before);

    // While an error waits to be reported the statement does nothing, not even make a page.
    const int32_t page_count_before = page_count;
    pending_error = 9;
    set_palette_entry(3, 0xFF123456u, 0, false);
    // A positive given target is a page number; page_count_before + 2 names a page that does not
    // exist yet, and page_count is compared to show that none was added.
    set_palette_entry(3, 0xFF123456u, page_count_before + 2, true);
    EXPECT_EQ(palette_of(target), before);
    EXPECT_EQ(page_count, page_count_before);
    EXPECT_EQ(pending_error.load(), 9);
    pending_error = 0;
}

}  // namespace
