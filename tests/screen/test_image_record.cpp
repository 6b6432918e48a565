/*
 * Checks the fixed little-endian byte layout that image_to_record writes for an Image and that
 * image_from_record reads back. One test gives every field a distinct value and encodes it over a
 * buffer pre-filled with a marker byte. It then compares each field's bytes at its offset and
 * requires every byte that no field claims to be zero. The other test overwrites the pointer slots
 * of an encoded record, decodes it, and re-encodes the result to show that every value field
 * survives while all three pointers come back null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "screen/image_record.h"

namespace {

// Assembles bytes low byte first: with 0x15 and 0x14 at offsets 20 and 21 and bytes set to 2, the
// result is 0x1415, the width; widths up to 8 fit the 64-bit result.
uint64_t read_le(const uint8_t* record, int offset, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(record[offset + i]) << (8 * i);
    return value;
}

// Copies the raw IEEE bits instead of converting the value, so a float field is compared bit for
// bit, sign included; memcpy avoids reading the float through a pointer of another type.
uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The same for 8-byte doubles, used by draw_angle and draw_scale.
uint64_t bits_of(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// An image whose every field holds a distinct value, so that a field stored at the wrong
// offset or with the wrong width shows.
Image sample_image() {
    // Static so the pointers stay valid after return; only their being non-null matters, since the
    // record must hold zero for them.
    static uint8_t storage[4];
    static uint32_t palette[256];
    Image image{};
    // Never dereferenced: every byte of this value differs, so any part of the pointer leaking
    // into the record would show as nonzero.
    image.lock_record = reinterpret_cast<ScopeRecord*>(0x1122334455667788);
    image.lock_serial = 0x0102030405060708;
    image.in_use = 0x11;
    image.is_text = 0x12;
    image.is_console = 0x13;
    image.width = 0x1415;
    image.height = 0x1617;
    image.bytes_per_pixel = 0x18;
    image.bits_per_pixel = 0x19;
    image.colour_mask = 0x1A1B1C1D;
    image.compatible_mode = 0x1E1F;
    image.foreground_colour = 0x20212223;
    image.background_colour = 0x24252627;
    image.draw_colour = 0x28292A2B;
    image.font = -0x2C2D2E2F;
    image.view_print_top = -0x3031;
    image.view_print_bottom = 0x3233;
    image.cursor_column = 0x3435;
    // Negative so the two stored bytes are 0xFFFE and decoding must sign-extend to give -2 back.
    image.cursor_row = -2;
    image.cursor_visible = 0x38;
    image.cursor_start_line = 0x39;
    image.cursor_end_line = 0x3A;
    image.pixels = storage;
    image.flags = 0x3B3C3D3E;
    image.palette = palette;
    image.transparent_colour = 0x40414243;
    image.blend_off = 0x44;
    image.print_hold = 0x45;
    image.print_mode = 0x46;
    image.view_x1 = -0x47484950;
    image.view_y1 = 0x51525354;
    image.view_x2 = 0x55565758;
    image.view_y2 = -1;
    image.view_origin_x = 0x5A5B5C5D;
    image.view_origin_y = -0x5E5F6061;
    image.last_x = 0.9859155416488647f;
    image.last_y = -0.9394572377204895f;
    image.coordinate_mode = 0x62;
    image.world_scale_x = 0.5071428418159485f;
    image.world_scale_y = -0.5322222113609314f;
    image.world_offset_x = 319.5f;
    image.world_offset_y = 239.5f;
    image.window_x1 = -630.0f;
    image.window_y1 = 450.0f;
    image.window_x2 = 630.0f;
    image.window_y2 = -450.0f;
    image.draw_angle = -12.25;
    // Far beyond float range, so a double stored in 4 bytes instead of 8 could not come back
    // equal.
    image.draw_scale = 1.0e300;
    return image;
}

TEST(ImageRecord, EveryFieldLiesAtItsOffset) {
    const Image image = sample_image();
    uint8_t record[IMAGE_RECORD_SIZE];
    // The 0xCC fill makes any byte image_to_record leaves unwritten nonzero, so the reserved-byte
    // check catches it.
    std::memset(record, 0xCC, sizeof record);
    image_to_record(image, record);
    struct Field {
        const char* name;
        int offset;
        int bytes;
        uint64_t value;
    } fields[] = {
        {"lock_record", 0, 4, 0},  // references are stored as 0
        {"lock_serial", 8, 8, image.lock_serial},
        {"in_use", 16, 1, image.in_use},
        {"is_text", 17, 1, image.is_text},
        {"is_console", 18, 1, image.is_console},
        {"width", 20, 2, image.width},
        {"height", 22, 2, image.height},
        {"bytes_per_pixel", 24, 1, image.bytes_per_pixel},
        {"bits_per_pixel", 25, 1, image.bits_per_pixel},
        {"colour_mask", 28, 4, image.colour_mask},
        {"compatible_mode", 32, 2, image.compatible_mode},
        {"foreground_colour", 36, 4, image.foreground_colour},
        {"background_colour", 40, 4, image.background_colour},
        {"draw_colour", 44, 4, image.draw_colour},
        {"font", 48, 4, uint32_t(image.font)},
        {"view_print_top", 52, 2, uint16_t(image.view_print_top)},
        {"view_print_bottom", 54, 2, uint16_t(image.view_print_bottom)},
        {"cursor_column", 56, 2, uint16_t(image.cursor_column)},
        {"cursor_row", 58, 2, uint16_t(image.cursor_row)},
        {"cursor_visible", 60, 1, image.cursor_visible},
        {"cursor_start_line", 61, 1, image.cursor_start_line},
        {"cursor_end_line", 62, 1, image.cursor_end_line},
        {"pixels", 64, 4, 0},
        {"flags", 68, 4, image.flags},
        {"palette", 72, 4, 0},
        {"transparent_colour", 76, 4, image.transparent_colour},
        {"blend_off", 80, 1, image.blend_off},
        {"print_hold", 81, 1, image.print_hold},
        {"print_mode", 82, 1, image.print_mode},
        {"view_x1", 84, 4, uint32_t(image.view_x1)},
        {"view_y1", 88, 4, uint32_t(image.view_y1)},
        {"view_x2", 92, 4, uint32_t(image.view_x2)},
        {"view_y2", 96, 4, uint32_t(image.view_y2)},
        {"view_origin_x", 100, 4, uint32_t(image.view_origin_x)},
        {"view_origin_y", 104, 4, uint32_t(image.view_origin_y)},
        {"last_x", 108, 4, bits_of(image.last_x)},
        {"last_y", 112, 4, bits_of(image.last_y)},
        {"coordinate_mode", 116, 1, image.coordinate_mode},
        {"world_scale_x", 120, 4, bits_of(image.world_scale_x)},
        {"world_scale_y", 124, 4, bits_of(image.world_scale_y)},
        {"world_offset_x", 128, 4, bits_of(image.world_offset_x)},
        {"world_offset_y", 132, 4, bits_of(image.world_offset_y)},
        {"window_x1", 136, 4, bits_of(image.window_x1)},
        {"window_y1", 140, 4, bits_of(image.window_y1)},
        {"window_x2", 144, 4, bits_of(image.window_x2)},
        {"window_y2", 148, 4, bits_of(image.window_y2)},
        {"draw_angle", 152, 8, bits_of(image.draw_angle)},
        {"draw_scale", 160, 8, bits_of(image.draw_scale)},
    };
    // Gathers every byte offset that some field occupies; every other offset counts as reserved.
    std::set<int> covered;
    for (const Field& f : fields) {
        EXPECT_EQ(read_le(record, f.offset, f.bytes), f.value) << f.name;
        for (int i = 0; i < f.bytes; ++i) covered.insert(f.offset + i);
    }
    // Everything else is reserved and zero.
    for (int i = 0; i < int(IMAGE_RECORD_SIZE); ++i) {
        // An offset outside covered must hold 0 rather than the 0xCC fill, so the encoder has to
        // clear reserved bytes itself.
        if (!covered.count(i)) {
            EXPECT_EQ(record[i], 0) << "reserved byte " << i;
        }
    }
    // reserved: 4-7, 19, 26-27, 34-35, 63, 83, 117-119, 168-175
    EXPECT_EQ(covered.size(), IMAGE_RECORD_SIZE - 22);
}

// Offsets 0, 64 and 72 are the lock_record, pixels and palette slots from the layout test; the
// 0x5A filling shows that decoding ignores whatever they hold.
TEST(ImageRecord, ReadingGivesBackEveryFieldButNoReferences) {
    const Image image = sample_image();
    uint8_t record[IMAGE_RECORD_SIZE];
    image_to_record(image, record);
    // References in a stored record belong to another process and are never taken.
    std::memset(record + 0, 0x5A, 4);
    std::memset(record + 64, 0x5A, 4);
    std::memset(record + 72, 0x5A, 4);
    Image back;
    // Filling the target with 0xEE means a field that image_from_record fails to set keeps garbage
    // and makes the re-encoded record differ.
    std::memset(static_cast<void*>(&back), 0xEE, sizeof back);
    image_from_record(record, back);
    EXPECT_EQ(back.lock_record, nullptr);
    EXPECT_EQ(back.pixels, nullptr);
    EXPECT_EQ(back.palette, nullptr);
    Image expected = image;
    expected.lock_record = nullptr;
    expected.pixels = nullptr;
    expected.palette = nullptr;
    // Comparing re-encoded records checks every stored field at once, floats by their bits,
    // against the original with only its pointers cleared.
    uint8_t again[IMAGE_RECORD_SIZE];
    uint8_t wanted[IMAGE_RECORD_SIZE];
    image_to_record(back, again);
    image_to_record(expected, wanted);
    EXPECT_EQ(std::memcmp(again, wanted, IMAGE_RECORD_SIZE), 0);
    // Named checks, so a failure in sign extension or in float and double decoding reports the
    // field directly.
    EXPECT_EQ(back.font, image.font);
    EXPECT_EQ(back.cursor_row, -2);
    EXPECT_EQ(back.view_y2, -1);
    EXPECT_EQ(back.last_x, image.last_x);
    EXPECT_EQ(back.draw_scale, image.draw_scale);
    EXPECT_EQ(back.lock_serial, image.lock_serial);
}

}  // namespace
