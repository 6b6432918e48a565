/*
 * Converts an Image to and from its fixed 176-byte little-endian record. image_to_record zeroes
 * the whole record, then writes each field at its offset through put, with floats and doubles
 * stored as their bit patterns and signed fields as unsigned values of the same width. Pointer
 * fields are always written as 0. image_from_record resets the Image, reads every stored field
 * back through get, restores the signs and float bits, and leaves lock_record, pixels and palette
 * null. Both functions use the one offset table, so a field moved for one is moved for the other.
 */
#include "screen/image_record.h"

#include <cstring>

namespace {

// Offsets of the stored record.
constexpr uint32_t AT_LOCK_RECORD = 0;
// The bytes between fields are reserved and stay zero: 4-7 after the 4-byte lock reference, 19,
// 26-27, 34-35, 63, 83, 117-119 and 168-175 after the last double.
constexpr uint32_t AT_LOCK_SERIAL = 8;
constexpr uint32_t AT_IN_USE = 16;
constexpr uint32_t AT_IS_TEXT = 17;
constexpr uint32_t AT_IS_CONSOLE = 18;
constexpr uint32_t AT_WIDTH = 20;
constexpr uint32_t AT_HEIGHT = 22;
constexpr uint32_t AT_BYTES_PER_PIXEL = 24;
constexpr uint32_t AT_BITS_PER_PIXEL = 25;
constexpr uint32_t AT_COLOUR_MASK = 28;
constexpr uint32_t AT_COMPATIBLE_MODE = 32;
constexpr uint32_t AT_FOREGROUND_COLOUR = 36;
constexpr uint32_t AT_BACKGROUND_COLOUR = 40;
constexpr uint32_t AT_DRAW_COLOUR = 44;
constexpr uint32_t AT_FONT = 48;
constexpr uint32_t AT_VIEW_PRINT_TOP = 52;
constexpr uint32_t AT_VIEW_PRINT_BOTTOM = 54;
constexpr uint32_t AT_CURSOR_COLUMN = 56;
constexpr uint32_t AT_CURSOR_ROW = 58;
constexpr uint32_t AT_CURSOR_VISIBLE = 60;
constexpr uint32_t AT_CURSOR_START_LINE = 61;
constexpr uint32_t AT_CURSOR_END_LINE = 62;
// Like the lock record, the pixel and palette references take 4 bytes each here, whatever the size
// of a pointer in memory.
constexpr uint32_t AT_PIXELS = 64;
constexpr uint32_t AT_FLAGS = 68;
constexpr uint32_t AT_PALETTE = 72;
constexpr uint32_t AT_TRANSPARENT_COLOUR = 76;
constexpr uint32_t AT_BLEND_OFF = 80;
constexpr uint32_t AT_PRINT_HOLD = 81;
constexpr uint32_t AT_PRINT_MODE = 82;
constexpr uint32_t AT_VIEW_X1 = 84;
constexpr uint32_t AT_VIEW_Y1 = 88;
constexpr uint32_t AT_VIEW_X2 = 92;
constexpr uint32_t AT_VIEW_Y2 = 96;
constexpr uint32_t AT_VIEW_ORIGIN_X = 100;
constexpr uint32_t AT_VIEW_ORIGIN_Y = 104;
constexpr uint32_t AT_LAST_X = 108;
constexpr uint32_t AT_LAST_Y = 112;
constexpr uint32_t AT_COORDINATE_MODE = 116;
constexpr uint32_t AT_WORLD_SCALE_X = 120;
constexpr uint32_t AT_WORLD_SCALE_Y = 124;
constexpr uint32_t AT_WORLD_OFFSET_X = 128;
constexpr uint32_t AT_WORLD_OFFSET_Y = 132;
constexpr uint32_t AT_WINDOW_X1 = 136;
constexpr uint32_t AT_WINDOW_Y1 = 140;
constexpr uint32_t AT_WINDOW_X2 = 144;
constexpr uint32_t AT_WINDOW_Y2 = 148;
// Both doubles start on multiples of 8 (152 and 160) and end at byte 167.
constexpr uint32_t AT_DRAW_ANGLE = 152;
constexpr uint32_t AT_DRAW_SCALE = 160;

// Little-endian stores and loads of unsigned values of `bytes` bytes.
void put(uint8_t* record, uint32_t offset, uint64_t value, uint32_t bytes) {
    // Stores the low `bytes` bytes of value, lowest first, and drops the rest. For example,
    // put(record, 20, 0x12345, 2) writes 0x45 to byte 20 and 0x23 to byte 21. Every caller passes
    // 1, 2, 4 or 8.
    for (uint32_t i = 0; i < bytes; ++i) record[offset + i] = uint8_t(value >> (8 * i));
}

uint64_t get(const uint8_t* record, uint32_t offset, uint32_t bytes) {
    uint64_t value = 0;
    // Rebuilds the value lowest byte first and zero-extends it. Callers cast to a signed type to
    // get the sign back, so the stored bytes FF FF read as 0xFFFF and become -1 as int16_t.
    for (uint32_t i = 0; i < bytes; ++i) value |= uint64_t(record[offset + i]) << (8 * i);
    return value;
}

uint32_t float_bits(float value) {
    uint32_t bits;
    // Copies the bit pattern instead of converting the value, so float_of gives back exactly the
    // same bits, NaNs and -0.0 included.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float float_of(uint64_t bits) {
    // get with 4 bytes never sets bits above 31, so narrowing loses nothing.
    uint32_t narrow = uint32_t(bits);
    float value;
    std::memcpy(&value, &narrow, sizeof value);
    return value;
}

uint64_t double_bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double double_of(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A reference means nothing to another process; it is stored as 0, which also keeps our
// addresses out of the file and makes the stored form of equal images equal.
uint32_t stored_reference(const void*) {
    // Ignores its argument: a null pointer and a valid pointer both give 0.
    return 0;
}

}  // namespace

void image_to_record(const Image& image, uint8_t* record) {
    // Zeroing first makes the reserved bytes zero, so the record depends on the field values
    // alone. The caller must supply IMAGE_RECORD_SIZE writable bytes.
    std::memset(record, 0, IMAGE_RECORD_SIZE);
    put(record, AT_LOCK_RECORD, stored_reference(image.lock_record), 4);
    // The only field that uses all 8 bytes of get and put besides the two doubles.
    put(record, AT_LOCK_SERIAL, image.lock_serial, 8);
    put(record, AT_IN_USE, image.in_use, 1);
    put(record, AT_IS_TEXT, image.is_text, 1);
    put(record, AT_IS_CONSOLE, image.is_console, 1);
    put(record, AT_WIDTH, image.width, 2);
    put(record, AT_HEIGHT, image.height, 2);
    put(record, AT_BYTES_PER_PIXEL, image.bytes_per_pixel, 1);
    put(record, AT_BITS_PER_PIXEL, image.bits_per_pixel, 1);
    put(record, AT_COLOUR_MASK, image.colour_mask, 4);
    put(record, AT_COMPATIBLE_MODE, image.compatible_mode, 2);
    put(record, AT_FOREGROUND_COLOUR, image.foreground_colour, 4);
    put(record, AT_BACKGROUND_COLOUR, image.background_colour, 4);
    put(record, AT_DRAW_COLOUR, image.draw_colour, 4);
    // A signed field is stored as two's complement of its stored width, so a font of -1 becomes FF
    // FF FF FF.
    put(record, AT_FONT, uint32_t(image.font), 4);
    // Cast to 16 bits before storing, so only the low 16 bits of these fields reach the record.
    put(record, AT_VIEW_PRINT_TOP, uint16_t(image.view_print_top), 2);
    put(record, AT_VIEW_PRINT_BOTTOM, uint16_t(image.view_print_bottom), 2);
    put(record, AT_CURSOR_COLUMN, uint16_t(image.cursor_column), 2);
    put(record, AT_CURSOR_ROW, uint16_t(image.cursor_row), 2);
    put(record, AT_CURSOR_VISIBLE, image.cursor_visible, 1);
    put(record, AT_CURSOR_START_LINE, image.cursor_start_line, 1);
    put(record, AT_CURSOR_END_LINE, image.cursor_end_line, 1);
    put(record, AT_PIXELS, stored_reference(image.pixels), 4);
    put(record, AT_FLAGS, image.flags, 4);
    put(record, AT_PALETTE, stored_reference(image.palette), 4);
    put(record, AT_TRANSPARENT_COLOUR, image.transparent_colour, 4);
    put(record, AT_BLEND_OFF, image.blend_off, 1);
    put(record, AT_PRINT_HOLD, image.print_hold, 1);
    put(record, AT_PRINT_MODE, image.print_mode, 1);
    put(record, AT_VIEW_X1, uint32_t(image.view_x1), 4);
    put(record, AT_VIEW_Y1, uint32_t(image.view_y1), 4);
    put(record, AT_VIEW_X2, uint32_t(image.view_x2), 4);
    put(record, AT_VIEW_Y2, uint32_t(image.view_y2), 4);
    put(record, AT_VIEW_ORIGIN_X, uint32_t(image.view_origin_x), 4);
    put(record, AT_VIEW_ORIGIN_Y, uint32_t(image.view_origin_y), 4);
    // The float fields are stored as the raw bits from float_bits, not as rounded numbers.
    put(record, AT_LAST_X, float_bits(image.last_x), 4);
    put(record, AT_LAST_Y, float_bits(image.last_y), 4);
    put(record, AT_COORDINATE_MODE, image.coordinate_mode, 1);
    put(record, AT_WORLD_SCALE_X, float_bits(image.world_scale_x), 4);
    put(record, AT_WORLD_SCALE_Y, float_bits(image.world_scale_y), 4);
    put(record, AT_WORLD_OFFSET_X, float_bits(image.world_offset_x), 4);
    put(record, AT_WORLD_OFFSET_Y, float_bits(image.world_offset_y), 4);
    put(record, AT_WINDOW_X1, float_bits(image.window_x1), 4);
    put(record, AT_WINDOW_Y1, float_bits(image.window_y1), 4);
    put(record, AT_WINDOW_X2, float_bits(image.window_x2), 4);
    put(record, AT_WINDOW_Y2, float_bits(image.window_y2), 4);
    put(record, AT_DRAW_ANGLE, double_bits(image.draw_angle), 8);
    put(record, AT_DRAW_SCALE, double_bits(image.draw_scale), 8);
}

void image_from_record(const uint8_t* record, Image& image) {
    // Resetting first means any member not read below takes its default value instead of keeping
    // the old contents.
    image = Image{};
    // The stored reference is always 0, so it is not read. The caller attaches its own lock
    // record, pixel storage and palette.
    image.lock_record = nullptr;
    image.lock_serial = get(record, AT_LOCK_SERIAL, 8);
    image.in_use = uint8_t(get(record, AT_IN_USE, 1));
    image.is_text = uint8_t(get(record, AT_IS_TEXT, 1));
    image.is_console = uint8_t(get(record, AT_IS_CONSOLE, 1));
    image.width = uint16_t(get(record, AT_WIDTH, 2));
    image.height = uint16_t(get(record, AT_HEIGHT, 2));
    image.bytes_per_pixel = uint8_t(get(record, AT_BYTES_PER_PIXEL, 1));
    image.bits_per_pixel = uint8_t(get(record, AT_BITS_PER_PIXEL, 1));
    image.colour_mask = uint32_t(get(record, AT_COLOUR_MASK, 4));
    image.compatible_mode = uint16_t(get(record, AT_COMPATIBLE_MODE, 2));
    image.foreground_colour = uint32_t(get(record, AT_FOREGROUND_COLOUR, 4));
    image.background_colour = uint32_t(get(record, AT_BACKGROUND_COLOUR, 4));
    image.draw_colour = uint32_t(get(record, AT_DRAW_COLOUR, 4));
    // get returns a zero-extended 64-bit value. Narrowing to uint32_t and then to int32_t restores
    // negative values, so FF FF FF FF gives -1.
    image.font = int32_t(uint32_t(get(record, AT_FONT, 4)));
    image.view_print_top = int16_t(uint16_t(get(record, AT_VIEW_PRINT_TOP, 2)));
    image.view_print_bottom = int16_t(uint16_t(get(record, AT_VIEW_PRINT_BOTTOM, 2)));
    image.cursor_column = int16_t(uint16_t(get(record, AT_CURSOR_COLUMN, 2)));
    image.cursor_row = int16_t(uint16_t(get(record, AT_CURSOR_ROW, 2)));
    image.cursor_visible = uint8_t(get(record, AT_CURSOR_VISIBLE, 1));
    image.cursor_start_line = uint8_t(get(record, AT_CURSOR_START_LINE, 1));
    image.cursor_end_line = uint8_t(get(record, AT_CURSOR_END_LINE, 1));
    image.pixels = nullptr;
    image.flags = uint32_t(get(record, AT_FLAGS, 4));
    image.palette = nullptr;
    image.transparent_colour = uint32_t(get(record, AT_TRANSPARENT_COLOUR, 4));
    image.blend_off = uint8_t(get(record, AT_BLEND_OFF, 1));
    image.print_hold = uint8_t(get(record, AT_PRINT_HOLD, 1));
    image.print_mode = uint8_t(get(record, AT_PRINT_MODE, 1));
    image.view_x1 = int32_t(uint32_t(get(record, AT_VIEW_X1, 4)));
    image.view_y1 = int32_t(uint32_t(get(record, AT_VIEW_Y1, 4)));
    image.view_x2 = int32_t(uint32_t(get(record, AT_VIEW_X2, 4)));
    image.view_y2 = int32_t(uint32_t(get(record, AT_VIEW_Y2, 4)));
    image.view_origin_x = int32_t(uint32_t(get(record, AT_VIEW_ORIGIN_X, 4)));
    image.view_origin_y = int32_t(uint32_t(get(record, AT_VIEW_ORIGIN_Y, 4)));
    // Rebuilds each float from its stored 32 bits, the reverse of float_bits.
    image.last_x = float_of(get(record, AT_LAST_X, 4));
    image.last_y = float_of(get(record, AT_LAST_Y, 4));
    image.coordinate_mode = uint8_t(get(record, AT_COORDINATE_MODE, 1));
    image.world_scale_x = float_of(get(record, AT_WORLD_SCALE_X, 4));
    image.world_scale_y = float_of(get(record, AT_WORLD_SCALE_Y, 4));
    image.world_offset_x = float_of(get(record, AT_WORLD_OFFSET_X, 4));
    image.world_offset_y = float_of(get(record, AT_WORLD_OFFSET_Y, 4));
    image.window_x1 = float_of(get(record, AT_WINDOW_X1, 4));
    image.window_y1 = float_of(get(record, AT_WINDOW_Y1, 4));
    image.window_x2 = float_of(get(record, AT_WINDOW_X2, 4));
    image.window_y2 = float_of(get(record, AT_WINDOW_Y2, 4));
    // The two doubles are the only 8-byte reads, rebuilt bit for bit by double_of.
    image.draw_angle = double_of(get(record, AT_DRAW_ANGLE, 8));
    image.draw_scale = double_of(get(record, AT_DRAW_SCALE, 8));
}
