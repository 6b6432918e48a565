// Palettes and the choice of foreground and background colours.
//
// A colour value holds alpha in bits 31-24, red in 23-16, green in 15-8 and blue in 7-0.
// Palette images and text images carry 256 such values; frame production turns indices into
// colours through them. Every default palette is taken from two built-in colour tables, which
// start-up copies into working tables with alpha 255.
#pragma once

#include <array>
#include <cstdint>

struct Image;

constexpr uint32_t ALPHA_OPAQUE = 0xFF000000u;
constexpr int32_t VGA_PALETTE_SIZE = 256;
constexpr int32_t EGA_PALETTE_SIZE = 64;

// The built-in tables as the program carries them (alpha 0).
extern const std::array<uint32_t, VGA_PALETTE_SIZE> BUILTIN_VGA_PALETTE_256;
extern const std::array<uint32_t, EGA_PALETTE_SIZE> BUILTIN_EGA_PALETTE_64;

// Working tables: the built-in tables with alpha 255. Filled once at start-up, read-only after.
extern uint32_t vga_palette_256[VGA_PALETTE_SIZE];
extern uint32_t ega_palette_64[EGA_PALETTE_SIZE];

// Presence bits of set_colour.
constexpr uint32_t COLOUR_FOREGROUND_GIVEN = 1;
constexpr uint32_t COLOUR_BACKGROUND_GIVEN = 2;
constexpr uint32_t COLOUR_BORDER_GIVEN = 4;

// Start-up: copies the built-in tables into the working tables, opaque.
void copy_builtin_palettes();

// Fills the image's palette with its kind's default; nothing for a 32-bit image. Entries the
// kind does not use keep their values.
void reset_palette(Image* image);

// Gives the write image its kind's default colours and sets draw_colour to the foreground.
void reset_colours();

// Chooses the write image's colours by the rules of its kind. Values are tested as unsigned
// 32-bit numbers; an out-of-range value raises error 5 and changes nothing.
void set_colour(uint32_t foreground, uint32_t background, uint32_t border, uint32_t presence);

// Stores a colour value unchanged in one palette entry of the write image, or of the given
// page or image.
void set_palette_entry(int32_t entry, uint32_t colour, int32_t page_or_handle, bool target_given);
