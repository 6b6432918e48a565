// make-font-tables: writes the built-in glyph tables (src/screen/font_data.cpp) from console
// fonts in PSF form (version 1 or 2, gzip-compressed or plain).
//
//   make-font-tables OUTPUT.cpp FONT8X16 FONT8X8 [DONOR8X8 FROM:TO ...]
//
// FONT8X16 and FONT8X8 must hold at least 256 glyphs 8 pixels wide and 16 or 8 rows high in
// code page 437 order. A donor font replaces single 8 x 8 glyphs: FROM:TO copies the donor's
// glyph FROM (decimal or 0x hex) to code TO, for fonts that differ from code page 437 in a few
// codes only. scripts/make-font-tables.sh holds the exact command for the committed tables.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/font_data.h"

namespace {

struct PsfFont {
    int glyph_count = 0;
    int width = 0;
    int height = 0;
    int bytes_per_glyph = 0;
    std::vector<uint8_t> glyphs;  // packed rows, most significant bit = leftmost pixel
};

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};

bool read_file(const char* path, std::vector<uint8_t>* data) {
    gzFile file = gzopen(path, "rb");  // reads plain files unchanged
    if (file == nullptr) return false;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data->insert(data->end(), buffer, buffer + n);
    const bool ok = n == 0;
    gzclose(file);
    return ok;
}

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool parse_psf(const std::vector<uint8_t>& data, PsfFont* font, std::string* why) {
    size_t offset;
    if (data.size() >= 4 && data[0] == PSF1_MAGIC[0] && data[1] == PSF1_MAGIC[1]) {
        font->glyph_count = (data[2] & PSF1_MODE_512) != 0 ? 512 : 256;
        font->width = 8;
        font->height = data[3];
        font->bytes_per_glyph = data[3];
        offset = 4;
    } else if (data.size() >= 32 && std::memcmp(data.data(), PSF2_MAGIC, 4) == 0) {
        offset = read_u32(&data[8]);
        font->glyph_count = int(read_u32(&data[16]));
        font->bytes_per_glyph = int(read_u32(&data[20]));
        font->height = int(read_u32(&data[24]));
        font->width = int(read_u32(&data[28]));
        if (font->bytes_per_glyph != font->height * ((font->width + 7) / 8)) {
            *why = "inconsistent PSF2 glyph size";
            return false;
        }
    } else {
        *why = "not a PSF font";
        return false;
    }
    const size_t size = size_t(font->glyph_count) * size_t(font->bytes_per_glyph);
    if (offset > data.size() || data.size() - offset < size) {
        *why = "glyph data cut short";
        return false;
    }
    font->glyphs.assign(data.begin() + long(offset), data.begin() + long(offset + size));
    return true;
}

bool load_font(const char* path, int height, PsfFont* font) {
    std::vector<uint8_t> data;
    std::string why;
    if (!read_file(path, &data)) {
        std::fprintf(stderr, "make-font-tables: cannot read %s\n", path);
        return false;
    }
    if (!parse_psf(data, font, &why)) {
        std::fprintf(stderr, "make-font-tables: %s: %s\n", path, why.c_str());
        return false;
    }
    if (font->width != GLYPH_WIDTH || font->height != height || font->glyph_count < GLYPH_COUNT) {
        std::fprintf(stderr, "make-font-tables: %s: %d glyphs of %d x %d, need 256 of 8 x %d\n",
                     path, font->glyph_count, font->width, font->height, height);
        return false;
    }
    return true;
}

bool parse_code(const char* text, int* code) {
    char* end;
    const long value = std::strtol(text, &end, 0);
    if (end == text || value < 0 || value >= GLYPH_COUNT) return false;
    *code = int(value);
    return *end == '\0' || *end == ':';
}

// Glyph c of a font whose 8-pixel rows are one byte each.
void copy_glyph(const PsfFont& from, int from_code, PsfFont* to, int to_code) {
    std::memcpy(&to->glyphs[size_t(to_code) * size_t(to->bytes_per_glyph)],
                &from.glyphs[size_t(from_code) * size_t(from.bytes_per_glyph)],
                size_t(to->bytes_per_glyph));
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string printable(int code) {
    if (code >= 0x21 && code < 0x7F && code != '\\' && code != '\'') {
        return std::string(" '") + char(code) + "'";
    }
    return "";
}

void write_table(FILE* out, const char* name, const PsfFont& font) {
    std::fprintf(out, "constexpr char %s_ROWS[] =\n", name);
    for (int code = 0; code < GLYPH_COUNT; ++code) {
        std::fprintf(out, "    // 0x%02X%s\n", code, printable(code).c_str());
        for (int row = 0; row < font.height; ++row) {
            const uint8_t bits =
                font.glyphs[size_t(code) * size_t(font.bytes_per_glyph) + size_t(row)];
            char text[GLYPH_WIDTH + 1];
            for (int x = 0; x < GLYPH_WIDTH; ++x) text[x] = (bits & (0x80 >> x)) != 0 ? '#' : '.';
            text[GLYPH_WIDTH] = '\0';
            std::fprintf(out, "    \"%s\"%s\n", text,
                         code == GLYPH_COUNT - 1 && row == font.height - 1 ? ";" : "");
        }
    }
    std::fprintf(out, "\n");
}

int usage() {
    std::fprintf(stderr,
                 "usage: make-font-tables OUTPUT.cpp FONT8X16 FONT8X8 [DONOR8X8 FROM:TO ...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    PsfFont font16;
    PsfFont font8;
    if (!load_font(argv[2], 16, &font16) || !load_font(argv[3], 8, &font8)) return 1;

    std::string patch_note;
    if (argc > 4) {
        PsfFont donor;
        if (!load_font(argv[4], 8, &donor)) return 1;
        if (argc == 5) return usage();
        for (int i = 5; i < argc; ++i) {
            const char* colon = std::strchr(argv[i], ':');
            int from;
            int to;
            if (colon == nullptr || !parse_code(argv[i], &from) || !parse_code(colon + 1, &to)) {
                std::fprintf(stderr, "make-font-tables: bad glyph replacement %s\n", argv[i]);
                return usage();
            }
            copy_glyph(donor, from, &font8, to);
            char note[64];
            std::snprintf(note, sizeof note, "%s0x%02X from 0x%02X", patch_note.empty() ? "" : ", ",
                          to, from);
            patch_note += note;
        }
        patch_note = std::string(",\n//   codes ") + patch_note + " of " + base_name(argv[4]);
    }

    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "make-font-tables: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated by scripts/make-font-tables.sh; do not edit.\n"
                 "// clang-format off\n"
                 "// 8 x 16 glyphs: %s.\n"
                 "// 8 x 8 glyphs: %s%s.\n"
                 "#include \"screen/font_data.h\"\n\n"
                 "namespace {\n\n",
                 base_name(argv[2]), base_name(argv[3]), patch_note.c_str());
    write_table(out, "GLYPHS_8X8", font8);
    write_table(out, "GLYPHS_8X16", font16);
    std::fprintf(out,
                 "}  // namespace\n\n"
                 "constinit const std::array<uint8_t, GLYPHS_8X8_SIZE> BUILTIN_GLYPHS_8X8 =\n"
                 "    expand_glyph_rows(GLYPHS_8X8_ROWS);\n"
                 "constinit const std::array<uint8_t, GLYPHS_8X16_SIZE> BUILTIN_GLYPHS_8X16 =\n"
                 "    expand_glyph_rows(GLYPHS_8X16_ROWS);\n");
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "make-font-tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
