// draw-font-sheets: draws all 256 glyphs of each built-in font (8 x 8, 8 x 14, 8 x 16) as PNG
// sheets for checking the glyph tables by eye.
//
//   draw-font-sheets DIRECTORY
//
// Writes DIRECTORY/font-8x8.png, font-8x14.png and font-8x16.png: a 16 x 16 grid of cells,
// code = row * 16 + column, each glyph pixel drawn as a SCALE x SCALE block, ink black on white,
// background of each cell light yellow so that the cell size shows. Row and column numbers in
// hexadecimal are drawn with the 8 x 8 font itself.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/font.h"
#include "screen/font_data.h"

namespace {

constexpr int SCALE = 3;
constexpr int GAP = 2;
constexpr int MARGIN = 8 * SCALE + 2 * GAP;  // room for the hexadecimal labels
constexpr uint8_t PAPER[3] = {255, 255, 255};
constexpr uint8_t CELL[3] = {255, 250, 200};
constexpr uint8_t INK[3] = {0, 0, 0};
constexpr uint8_t LABEL[3] = {0, 0, 160};

struct Sheet {
    int width;
    int height;
    std::vector<uint8_t> rgb;

    void fill(int x, int y, int w, int h, const uint8_t* colour) {
        for (int yy = y; yy < y + h; ++yy) {
            for (int xx = x; xx < x + w; ++xx) {
                uint8_t* p = &rgb[(size_t(yy) * size_t(width) + size_t(xx)) * 3];
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
            }
        }
    }
};

// Draws glyph rows [first_row, first_row + rows) of a glyph at (x, y).
void draw_glyph(Sheet* sheet, const uint8_t* glyph, int first_row, int rows, int x, int y,
                const uint8_t* ink) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < GLYPH_WIDTH; ++c) {
            if (glyph[(first_row + r) * GLYPH_WIDTH + c] != 0) {
                sheet->fill(x + c * SCALE, y + r * SCALE, SCALE, SCALE, ink);
            }
        }
    }
}

bool write_png(const std::string& path, const Sheet& sheet) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(sheet.width), png_uint_32(sheet.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < sheet.height; ++y) {
        png_write_row(png, &sheet.rgb[size_t(y) * size_t(sheet.width) * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool draw_sheet(const std::string& path, const uint8_t* glyphs, int glyph_bytes, int first_row,
                int rows) {
    const int cell_w = GLYPH_WIDTH * SCALE;
    const int cell_h = rows * SCALE;
    const int pitch_x = cell_w + GAP;
    const int pitch_y = cell_h + GAP;
    Sheet sheet{MARGIN + 16 * pitch_x, MARGIN + 16 * pitch_y, {}};
    sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, 0);
    sheet.fill(0, 0, sheet.width, sheet.height, PAPER);
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        const uint8_t* digit = &font_glyphs_8x8[size_t(uint8_t(hex[i])) * GLYPH_8X8_BYTES];
        draw_glyph(&sheet, digit, 0, 8, MARGIN + i * pitch_x, GAP, LABEL);
        draw_glyph(&sheet, digit, 0, 8, GAP, MARGIN + i * pitch_y + (cell_h - 8 * SCALE) / 2,
                   LABEL);
    }
    for (int code = 0; code < GLYPH_COUNT; ++code) {
        const int x = MARGIN + (code % 16) * pitch_x;
        const int y = MARGIN + (code / 16) * pitch_y;
        sheet.fill(x, y, cell_w, cell_h, CELL);
        draw_glyph(&sheet, glyphs + size_t(code) * size_t(glyph_bytes), first_row, rows, x, y, INK);
    }
    if (!write_png(path, sheet)) {
        std::fprintf(stderr, "draw-font-sheets: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-font-sheets DIRECTORY\n");
        return 2;
    }
    copy_builtin_glyphs();
    const std::string dir = argv[1];
    const bool ok = draw_sheet(dir + "/font-8x8.png", font_glyphs_8x8, GLYPH_8X8_BYTES, 0, 8) &&
                    draw_sheet(dir + "/font-8x14.png", font_glyphs_8x16, GLYPH_8X16_BYTES, 1, 14) &&
                    draw_sheet(dir + "/font-8x16.png", font_glyphs_8x16, GLYPH_8X16_BYTES, 0, 16);
    return ok ? 0 : 1;
}
