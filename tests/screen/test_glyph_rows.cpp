// Characters drawn a row at a time against the pixel-by-pixel reference: every print mode,
// every built-in font, colours beyond the colour mask, glyph bytes of any ink value, cells at
// the image's edges, widths that are not whole words, over random pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/display_words.h"
#include "screen/font.h"
#include "screen/font_data.h"
#include "screen/glyph_rows.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "screen/reference_glyph.h"

namespace {

struct ImageShape {
    int32_t width, height, mode;  // mode 12: 4-bit colours; mode 13: 8-bit
};

class GlyphRows : public ::testing::TestWithParam<ImageShape> {
protected:
    void SetUp() override {
        pending_error = 0;
        reset_display_words();
        auto_display = 0;
        init_image_table();
        fill_font_tables();
        copy_builtin_glyphs();
        copy_builtin_palettes();
    }
    void TearDown() override { copy_builtin_glyphs(); }
};

TEST_P(GlyphRows, EveryModeFontAndColourMatchesThePixelByPixelDrawing) {
    const ImageShape shape = GetParam();
    const int32_t slot = create_image(shape.width, shape.height, shape.mode);
    ASSERT_NE(slot, 0);
    set_write_image(-slot);
    Image* image = image_at(slot);
    const size_t size = size_t(image->width) * image->height;

    std::mt19937 random(shape.width * 31 + shape.mode);
    // Glyph bytes of any non-zero value are ink: give two codes bytes other than 255.
    for (int i = 0; i < GLYPH_8X16_BYTES; ++i) {
        font_glyphs_8x16[0xB0 * GLYPH_8X16_BYTES + i] = uint8_t(random() % 4 == 0 ? 0 : random());
        font_glyphs_8x8[0xB1 * GLYPH_8X8_BYTES + i % GLYPH_8X8_BYTES] =
            uint8_t(random() % 3 == 0 ? 0 : 1 << (random() % 8));
    }

    const uint32_t colours[] = {0, 1, 7, 15, 0x1F, 0x2A, 0xFF, 0x1234567};
    std::vector<uint8_t> expected(size);
    for (const int32_t font : {8, 14, 16, 9, 15, 17}) {
        apply_font(image, font);
        const int32_t columns = image->width / font_widths[font];
        const int32_t rows = image->height / font_heights[font];
        for (int trial = 0; trial < 120; ++trial) {
            // A random picture under every character, so untouched pixels show.
            for (size_t i = 0; i < size; ++i) image->pixels[i] = uint8_t(random());
            std::memcpy(expected.data(), image->pixels, size);
            image->print_mode = uint8_t(trial % 5);  // 0 and 4 draw nothing
            image->foreground_colour = colours[random() % 8];
            image->background_colour = colours[random() % 8];
            // Cells anywhere in the grid, the last column and row included.
            image->cursor_column = int16_t(1 + (trial % 3 == 0 ? columns - 1 : random() % columns));
            image->cursor_row = int16_t(1 + (trial % 4 == 0 ? rows - 1 : random() % rows));
            const uint32_t code = trial % 7 == 0 ? 0xB0 + trial % 2 : random() % 256;
            reference_draw_character(image, expected, code);
            draw_character(code);
            ASSERT_EQ(std::memcmp(image->pixels, expected.data(), size), 0)
                << "font " << font << " mode " << int(image->print_mode) << " code " << code
                << " at " << image->cursor_column << "," << image->cursor_row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, GlyphRows,
                         ::testing::Values(ImageShape{640, 480, 12}, ImageShape{320, 200, 13},
                                           ImageShape{100, 50, 12}, ImageShape{36, 30, 13}));

// Where a row is not a whole aligned word, or the cell is not wholly inside the image, the
// row-at-a-time drawing declines and draws nothing, leaving the cell to the pixel-by-pixel one.
TEST(GlyphRowsDecline, CellsItCannotDrawWholeRowsOf) {
    init_image_table();
    fill_font_tables();
    copy_builtin_glyphs();
    copy_builtin_palettes();
    const int32_t slot = create_image(100, 50, 12);  // 100 is not a multiple of 8
    Image* image = image_at(slot);
    image->print_mode = PRINT_FILL_BACKGROUND;
    image->foreground_colour = 15;
    const uint8_t* glyph = &font_glyphs_8x16['A' * GLYPH_8X16_BYTES];
    EXPECT_FALSE(draw_glyph_rows(image, glyph, 16, 8, 16));  // row 1 starts at byte 1608
    EXPECT_FALSE(draw_glyph_rows(image, glyph, 16, 96, 0));  // past the right edge
    EXPECT_FALSE(draw_glyph_rows(image, glyph, 16, 0, 40));  // past the bottom
    EXPECT_FALSE(draw_glyph_rows(image, glyph, 16, -8, 0));
    const int32_t whole = create_image(64, 32, 12);
    Image* aligned = image_at(whole);
    aligned->print_mode = 4;
    EXPECT_FALSE(draw_glyph_rows(aligned, glyph, 16, 8, 16));  // a mode that draws nothing
    aligned->print_mode = PRINT_FILL_BACKGROUND;
    EXPECT_TRUE(draw_glyph_rows(aligned, glyph, 16, 8, 16));
    const int32_t true_colour = create_image(64, 32, 32);
    image_at(true_colour)->print_mode = PRINT_FILL_BACKGROUND;
    EXPECT_FALSE(draw_glyph_rows(image_at(true_colour), glyph, 16, 8, 16));
    size_t changed = 0;
    for (int i = 0; i < 100 * 50; ++i) changed += image->pixels[i] != 0;
    EXPECT_EQ(changed, 0u);
}

}  // namespace
