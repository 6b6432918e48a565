// Writes hand-off files the way a program of this kind hands its screen over: the format
// marker, the directory, the screen-state stream of the live screen and the trailer. The
// pieces are also available one by one, for files that differ from a valid one in one place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/hand_off.h"
#include "screen/image.h"
#include "screen/image_record.h"

using HandOffBytes = std::vector<uint8_t>;

inline void put_word(HandOffBytes& out, int32_t value) {
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void put_bytes(HandOffBytes& out, const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + count);
}

// Format marker, directory length and directory.
inline void put_header(HandOffBytes& out, const std::string& directory) {
    put_word(out, HAND_OFF_FORMAT_MARKER);
    put_word(out, int32_t(directory.size()));
    put_bytes(out, directory.data(), directory.size());
}

inline HandOffBytes record_of(const Image& image) {
    HandOffBytes record(IMAGE_RECORD_SIZE);
    image_to_record(image, record.data());
    return record;
}

// One page element: tag, page number, the page's storage as its record describes it, and the
// record (which may differ from the page's own, for hostile files).
inline void put_page(HandOffBytes& out, int32_t page_number, const Image& page,
                     const HandOffBytes& record) {
    put_word(out, TAG_PAGE);
    put_word(out, page_number);
    put_bytes(out, page.pixels, size_t(page.width) * page.height * page.bytes_per_pixel);
    put_bytes(out, record.data(), record.size());
}

inline void put_page(HandOffBytes& out, int32_t page_number, const Image& page) {
    put_page(out, page_number, page, record_of(page));
}

inline int32_t page_number_of_slot(int32_t slot) {
    for (int32_t page = 0; page < page_count; ++page) {
        if (pages[page] == slot) return page;
    }
    return 0;
}

// The screen-state stream of the live screen: mode (or custom image) and text size, font,
// every created page, active and visual page, and the palette unless the screen is 32-bit.
inline void put_screen(HandOffBytes& out) {
    const Image& page0 = *image_at(pages[0]);
    if (page0_adopted) {
        put_word(out, TAG_CUSTOM_IMAGE);
        put_word(out, page0.compatible_mode);
        put_word(out, page0.width);
        put_word(out, page0.height);
    } else {
        put_word(out, TAG_STANDARD_MODE);
        put_word(out, page0.compatible_mode);
        if (page0.is_text) {
            put_word(out, TAG_TEXT_SIZE);
            put_word(out, page0.width);
            put_word(out, page0.height);
        }
    }
    if (page0.font >= 0 && page0.font <= LAST_STORED_FONT) {
        put_word(out, TAG_FONT);
        put_word(out, page0.font);
    }
    for (int32_t page = 0; page < page_count; ++page) {
        if (pages[page] != 0) put_page(out, page, *image_at(pages[page]));
    }
    put_word(out, TAG_PAGES);
    put_word(out, page_number_of_slot(write_slot));
    put_word(out, page_number_of_slot(display_slot));
    if (page0.compatible_mode != TRUE_COLOUR_MODE) {
        put_word(out, TAG_PALETTE);
        put_bytes(out, write_image()->palette, PALETTE_ENTRIES * sizeof(uint32_t));
    }
    put_word(out, TAG_END);
}

// A whole file handing over the live screen and the given directory.
inline HandOffBytes hand_off_of_screen(const std::string& directory) {
    HandOffBytes out;
    put_header(out, directory);
    put_screen(out);
    put_word(out, HAND_OFF_TRAILER);
    return out;
}

inline bool write_file(const std::string& path, const HandOffBytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}
