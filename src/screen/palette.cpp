#include "screen/palette.h"

#include <array>

#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "screen/image.h"

namespace {

constexpr int32_t ILLEGAL_FUNCTION_CALL = 5;

constexpr uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return (red << 16) | (green << 8) | blue;
}

// The VGA's default colours. The 6-bit DAC levels scaled to 8 bits give the component values
// below; the colour cube runs in three intensities, each in three saturations, each block going
// once round the colour circle in 24 steps.
constexpr uint32_t VGA_FIRST_16[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr uint32_t VGA_GREY_RAMP[16] = {
    0x00, 0x14, 0x20, 0x2D, 0x39, 0x45, 0x51, 0x61, 0x71, 0x82, 0x92, 0xA2, 0xB6, 0xCA, 0xE3, 0xFF,
};

// Levels of one saturation block: lo, a, b, c, hi.
enum Level { LO, LA, LB, LC, HI };
constexpr uint8_t CIRCLE[24][3] = {
    {LO, LO, HI}, {LA, LO, HI}, {LB, LO, HI}, {LC, LO, HI}, {HI, LO, HI}, {HI, LO, LC},
    {HI, LO, LB}, {HI, LO, LA}, {HI, LO, LO}, {HI, LA, LO}, {HI, LB, LO}, {HI, LC, LO},
    {HI, HI, LO}, {LC, HI, LO}, {LB, HI, LO}, {LA, HI, LO}, {LO, HI, LO}, {LO, HI, LA},
    {LO, HI, LB}, {LO, HI, LC}, {LO, HI, HI}, {LO, LC, HI}, {LO, LB, HI}, {LO, LA, HI},
};
struct IntensityGroup {
    uint32_t hi;
    uint32_t blocks[3][4];  // lo, a, b, c of each saturation block
};
constexpr IntensityGroup INTENSITY_GROUPS[3] = {
    {0xFF, {{0x00, 0x41, 0x7D, 0xBE}, {0x7D, 0x9E, 0xBE, 0xDF}, {0xB6, 0xC6, 0xDB, 0xEB}}},
    {0x71, {{0x00, 0x1C, 0x39, 0x55}, {0x39, 0x45, 0x55, 0x61}, {0x51, 0x59, 0x61, 0x69}}},
    {0x41, {{0x00, 0x10, 0x20, 0x31}, {0x20, 0x28, 0x31, 0x39}, {0x2D, 0x31, 0x35, 0x3D}}},
};

constexpr std::array<uint32_t, VGA_PALETTE_SIZE> build_vga_palette() {
    std::array<uint32_t, VGA_PALETTE_SIZE> palette{};
    int n = 0;
    for (uint32_t colour : VGA_FIRST_16) palette[n++] = colour;
    for (uint32_t grey : VGA_GREY_RAMP) palette[n++] = rgb(grey, grey, grey);
    for (const IntensityGroup& group : INTENSITY_GROUPS) {
        for (const auto& block : group.blocks) {
            const uint32_t levels[5] = {block[0], block[1], block[2], block[3], group.hi};
            for (const auto& step : CIRCLE) {
                palette[n++] = rgb(levels[step[0]], levels[step[1]], levels[step[2]]);
            }
        }
    }
    while (n < VGA_PALETTE_SIZE) palette[n++] = 0;  // 248-255 black
    return palette;
}

// The EGA's 64 colours: bits 2, 1, 0 add two thirds of red, green, blue; bits 5, 4, 3 one third.
constexpr std::array<uint32_t, EGA_PALETTE_SIZE> build_ega_palette() {
    std::array<uint32_t, EGA_PALETTE_SIZE> palette{};
    for (uint32_t i = 0; i < EGA_PALETTE_SIZE; ++i) {
        const uint32_t red = 0xAA * ((i >> 2) & 1) + 0x55 * ((i >> 5) & 1);
        const uint32_t green = 0xAA * ((i >> 1) & 1) + 0x55 * ((i >> 4) & 1);
        const uint32_t blue = 0xAA * (i & 1) + 0x55 * ((i >> 3) & 1);
        palette[i] = rgb(red, green, blue);
    }
    return palette;
}

// Two-colour screens: black and white with alpha 0.
constexpr uint32_t MONO_BLACK = 0x00000000u;
constexpr uint32_t MONO_WHITE = 0x00FFFFFFu;

// Mode 10: entries 4-7 hold the pseudo-colour numbers that frame production shows attributes
// 0-3 with.
constexpr uint32_t MODE10_PSEUDO_COLOURS[4] = {0, 4, 6, 8};

// The entries of the four-colour palette selected by the background value's parity.
constexpr uint32_t MODE1_ODD_SET[3] = {3, 5, 7};
constexpr uint32_t MODE1_EVEN_SET[3] = {2, 4, 6};

}  // namespace

const std::array<uint32_t, VGA_PALETTE_SIZE> BUILTIN_VGA_PALETTE_256 = build_vga_palette();
const std::array<uint32_t, EGA_PALETTE_SIZE> BUILTIN_EGA_PALETTE_64 = build_ega_palette();

uint32_t vga_palette_256[VGA_PALETTE_SIZE];
uint32_t ega_palette_64[EGA_PALETTE_SIZE];

void copy_builtin_palettes() {
    for (int i = 0; i < VGA_PALETTE_SIZE; ++i) {
        vga_palette_256[i] = BUILTIN_VGA_PALETTE_256[i] | ALPHA_OPAQUE;
    }
    for (int i = 0; i < EGA_PALETTE_SIZE; ++i) {
        ega_palette_64[i] = BUILTIN_EGA_PALETTE_64[i] | ALPHA_OPAQUE;
    }
}

// Frame production reads the display image's palette (and writes entries 0-3 of a mode-10
// palette) at any time, so every entry is stored atomically.
void reset_palette(Image* image) {
    uint32_t* palette = image->palette;
    if (image->compatible_mode == TRUE_COLOUR_MODE || palette == nullptr) return;
    switch (image->compatible_mode) {
        case 1:
            store_shared(palette[0], vga_palette_256[0]);
            for (int i = 0; i < 3; ++i) {
                store_shared(palette[1 + i], vga_palette_256[MODE1_ODD_SET[i]]);
            }
            break;
        case 2:
        case 11:
            store_shared(palette[0], MONO_BLACK);
            store_shared(palette[1], MONO_WHITE);
            break;
        case 9:
            for (int i = 0; i <= 5; ++i) store_shared(palette[i], ega_palette_64[i]);
            store_shared(palette[6], ega_palette_64[20]);
            store_shared(palette[7], ega_palette_64[7]);
            for (int i = 8; i <= 15; ++i) store_shared(palette[i], ega_palette_64[48 + i]);
            break;
        case 10:
            for (int i = 0; i < 4; ++i) store_shared(palette[4 + i], MODE10_PSEUDO_COLOURS[i]);
            break;
        case 13:
        case 256:
            for (int i = 0; i < VGA_PALETTE_SIZE; ++i) store_shared(palette[i], vga_palette_256[i]);
            break;
        default:  // 0, 7, 8, 12
            for (int i = 0; i < 16; ++i) store_shared(palette[i], vga_palette_256[i]);
            break;
    }
}

void reset_colours() {
    Image* image = write_image();
    uint32_t foreground = 15;
    uint32_t background = 0;
    switch (image->compatible_mode) {
        case 0:
            foreground = 7;
            break;
        case 1:
        case 10:
            foreground = 3;
            break;
        case 2:
        case 11:
            foreground = 1;
            break;
        case TRUE_COLOUR_MODE:
            foreground = 0xFFFFFFFFu;
            background = 0xFF000000u;
            break;
        default:
            break;
    }
    image->foreground_colour = foreground;
    image->background_colour = background;
    image->draw_colour = foreground;
}

namespace {

// What a value given to set_colour does in a kind.
enum ColourAction {
    STORE_FOREGROUND,
    STORE_BACKGROUND,
    STORE_BACKGROUND_LOW3,  // text: only 8 background colours
    RECOLOUR_ENTRY0_VGA,    // palette entry 0 = vga_palette_256[value]
    RECOLOUR_ENTRY0_EGA,    // palette entry 0 = ega_palette_64[value]
    SELECT_MODE1_SET,       // odd: entries 1-3 = cyan, magenta, light grey; even: green, red, brown
    STORE_ENTRY4,           // mode 10: the pseudo-colour number shown for attribute 0
};

struct ColourRule {
    uint16_t mode;
    uint32_t foreground_max;
    ColourAction foreground_action;
    uint32_t background_max;
    ColourAction background_action;
};

constexpr uint32_t ANY = 0xFFFFFFFFu;

constexpr ColourRule COLOUR_RULES[] = {
    {0, 31, STORE_FOREGROUND, 15, STORE_BACKGROUND_LOW3},
    {1, 15, RECOLOUR_ENTRY0_VGA, ANY, SELECT_MODE1_SET},
    {2, 1, STORE_FOREGROUND, 15, RECOLOUR_ENTRY0_VGA},
    {7, 15, STORE_FOREGROUND, 15, RECOLOUR_ENTRY0_VGA},
    {8, 15, STORE_FOREGROUND, 15, RECOLOUR_ENTRY0_VGA},
    {9, 15, STORE_FOREGROUND, 63, RECOLOUR_ENTRY0_EGA},
    {10, 3, STORE_FOREGROUND, 8, STORE_ENTRY4},
    {11, 1, STORE_FOREGROUND, 1, STORE_BACKGROUND},
    {12, 15, STORE_FOREGROUND, 15, STORE_BACKGROUND},
    {13, 255, STORE_FOREGROUND, 255, STORE_BACKGROUND},
    {256, 255, STORE_FOREGROUND, 255, STORE_BACKGROUND},
    {TRUE_COLOUR_MODE, ANY, STORE_FOREGROUND, ANY, STORE_BACKGROUND},
};

const ColourRule* find_colour_rule(uint16_t mode) {
    for (const ColourRule& rule : COLOUR_RULES) {
        if (rule.mode == mode) return &rule;
    }
    return nullptr;
}

void apply_colour(Image* image, ColourAction action, uint32_t value) {
    switch (action) {
        case STORE_FOREGROUND:
            image->foreground_colour = value;
            break;
        case STORE_BACKGROUND:
            image->background_colour = value;
            break;
        case STORE_BACKGROUND_LOW3:
            image->background_colour = value & 7;
            break;
        case RECOLOUR_ENTRY0_VGA:
            store_shared(image->palette[0], vga_palette_256[value]);
            break;
        case RECOLOUR_ENTRY0_EGA:
            store_shared(image->palette[0], ega_palette_64[value]);
            break;
        case SELECT_MODE1_SET: {
            const uint32_t* set = (value & 1) != 0 ? MODE1_ODD_SET : MODE1_EVEN_SET;
            for (int i = 0; i < 3; ++i)
                store_shared(image->palette[1 + i], vga_palette_256[set[i]]);
            break;
        }
        case STORE_ENTRY4:
            store_shared(image->palette[4], value);
            break;
    }
}

}  // namespace

void set_colour(uint32_t foreground, uint32_t background, uint32_t border, uint32_t presence) {
    if (pending_error.load() != 0) return;
    const bool foreground_given = (presence & COLOUR_FOREGROUND_GIVEN) != 0;
    const bool background_given = (presence & COLOUR_BACKGROUND_GIVEN) != 0;
    const bool border_given = (presence & COLOUR_BORDER_GIVEN) != 0;
    if (!foreground_given && !background_given && !border_given) return;

    Image* image = write_image();
    const ColourRule* rule = find_colour_rule(image->compatible_mode);
    // Every test comes before any change, so a refused call leaves the colours as they were.
    // Only the text screen accepts a border colour (and has nothing to show it with).
    if (rule == nullptr || (border_given && rule->mode != 0) ||
        (foreground_given && foreground > rule->foreground_max) ||
        (background_given && background > rule->background_max)) {
        raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (foreground_given) apply_colour(image, rule->foreground_action, foreground);
    if (background_given) apply_colour(image, rule->background_action, background);
}

void set_palette_entry(int32_t entry, uint32_t colour, int32_t page_or_handle, bool target_given) {
    if (pending_error.load() != 0) return;
    Image* image = write_image();
    if (target_given) {
        const int32_t slot = resolve_image(page_or_handle);
        if (slot == 0) return;  // 258 raised
        image = image_at(slot);
    }
    if (image->palette == nullptr || entry < 0 || entry >= PALETTE_ENTRIES) {
        raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    store_shared(image->palette[entry], colour);
}
