#include "present/frame_producer.h"

#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/display_words.h"
#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "platform/time.h"
#include "present/frame_slots.h"
#include "present/palette_expand.h"
#include "present/text_cells.h"
#include "screen/font.h"
#include "screen/image.h"

uint32_t mode10_colours[2][MODE10_PSEUDO_COLOURS];

namespace {

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t GREY = 0x808080;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr size_t NO_CACHE = 1;  // cache size before the first frame of its kind
constexpr uint16_t MODE10 = 10;
constexpr uint8_t BLINK_BIT = 0x80;

// What the producer knows of the newest frame.
struct ProducerCaches {
    uint32_t palette[PALETTE_ENTRIES];
    uint8_t* indices;  // pixel indices of the newest palette-image frame
    size_t index_size;
    uint8_t* text;  // (character, attribute) per cell of the newest text frame
    size_t text_size;
    int32_t last_blink_phase;
    int32_t last_cursor_phase;
    int32_t last_cursor_column;
    int32_t last_cursor_row;
    // The newest text frame's cell looks, and the grid they belong to.
    uint64_t* looks;
    int32_t look_columns;
    int32_t look_rows;
    int32_t look_font;
    uint64_t palette_generation;  // advances whenever the text palette cache is reloaded
    // Copies of the display image's cells and palette taken at the start of a text frame.
    uint8_t* cell_snapshot;
    uint32_t palette_snapshot[PALETTE_ENTRIES];
    // The image last looked at and program_quiet_word at that look (even: no quiet look).
    const Image* looked_image;
    uint32_t looked_quiet_word;
};

// What each slot's buffer shows when it last held a text frame. A slot is rebuilt from its
// own old picture by redrawing only the cells whose look differs from the wanted one; this
// gives the same pixels as starting from a copy of the newest frame without copying it.
struct SlotTextRecord {
    bool valid;
    int32_t columns;
    int32_t rows;
    int32_t font;
    uint64_t palette_generation;
    uint64_t* looks;
    size_t look_capacity;
};

ProducerCaches caches;
SlotTextRecord slot_records[FRAME_SLOT_COUNT];

// True when the image was looked at (compared or built) in the program's current quiet wait:
// nothing has been drawn into it since.
bool unchanged_since_quiet_look(const Image* image, uint32_t quiet_word) {
    return (quiet_word & 1) != 0 && quiet_word == caches.looked_quiet_word &&
           image == caches.looked_image;
}

// Mode 10's frames follow the blink clock even when nothing is drawn, so a look at one never
// counts (text frames are never noted).
void note_look(const Image* image, uint32_t quiet_word) {
    caches.looked_image = image->compatible_mode == MODE10 ? nullptr : image;
    caches.looked_quiet_word = quiet_word;
}

void reset_caches() {
    std::free(caches.indices);
    std::free(caches.text);
    std::free(caches.looks);
    std::free(caches.cell_snapshot);
    std::memset(static_cast<void*>(&caches), 0, sizeof caches);
    caches.index_size = NO_CACHE;
    caches.text_size = NO_CACHE;
    caches.last_cursor_column = -1;
    caches.last_cursor_row = -1;
    for (SlotTextRecord& record : slot_records) {
        std::free(record.looks);
        record = SlotTextRecord{};
    }
}

enum class Build { COMPLETED, SKIPPED };

// ---------------------------------------------------------------------------------------------
// Palette images

void apply_mode10_phase(Image* image) {
    const int phase = (clock_ms() >> 9) & 1;
    for (int entry = 0; entry < 4; ++entry) {
        uint32_t pseudo = load_shared(image->palette[4 + entry]);
        if (pseudo < uint32_t(MODE10_PSEUDO_COLOURS)) {
            store_shared(image->palette[entry], mode10_colours[phase][pseudo]);
        }
    }
}

Build build_palette_frame(int slot, Image* image) {
    if (image->compatible_mode == MODE10) apply_mode10_phase(image);
    const size_t n = size_t(image->width) * image->height;
    const size_t palette_size = size_t(1) << image->bits_per_pixel;
    const uint8_t* pixels = image->pixels;

    // Read before the pixels: what was drawn before the wait began is in them.
    const uint32_t quiet_word = program_quiet_word.load(std::memory_order_acquire);
    if (n == caches.index_size && caches.indices != nullptr) {
        if (force_full_frame.load() == 0) {
            if (software_layer_order.load() == 0) return Build::SKIPPED;
            if (frame_cache_valid.load() != 0) {
                if (unchanged_since_quiet_look(image, quiet_word)) return Build::SKIPPED;
                if (shared_bytes_equal(image->palette, caches.palette, palette_size * 4) &&
                    shared_bytes_equal(pixels, caches.indices, n)) {
                    note_look(image, quiet_word);
                    return Build::SKIPPED;
                }
            }
        }
    } else {
        std::free(caches.indices);
        caches.indices = static_cast<uint8_t*>(std::malloc(n));
        caches.index_size = caches.indices != nullptr ? n : NO_CACHE;
        if (caches.indices == nullptr) return Build::SKIPPED;
    }

    FrameSlot& target = frame_slots[slot];
    bool fresh = false;
    slot_records[slot].valid = false;
    if (!make_room_in_slot(target, image->width, image->height, &fresh)) return Build::SKIPPED;
    copy_shared_bytes(caches.indices, pixels, n);
    copy_shared_bytes(caches.palette, image->palette, palette_size * 4);

    expand_palette_indices(caches.indices, caches.palette, target.pixels, n);
    note_look(image, quiet_word);
    return Build::COMPLETED;
}

// ---------------------------------------------------------------------------------------------
// True-colour images

Build build_true_colour_frame(int slot, Image* image) {
    const size_t bytes = size_t(image->width) * image->height * 4;
    const uint32_t quiet_word = program_quiet_word.load(std::memory_order_acquire);
    if (force_full_frame.load() == 0) {
        int newest = find_newest_frame();
        if (newest >= 0 && frame_cache_valid.load() != 0) {
            const FrameSlot& last = frame_slots[newest];
            if (size_t(last.width) * size_t(last.height) == size_t(image->width) * image->height) {
                if (software_layer_order.load() == 0) return Build::SKIPPED;
                if (unchanged_since_quiet_look(image, quiet_word)) return Build::SKIPPED;
                if (shared_bytes_equal(image->pixels, last.pixels, bytes)) {
                    note_look(image, quiet_word);
                    return Build::SKIPPED;
                }
            }
        }
    }
    FrameSlot& target = frame_slots[slot];
    bool fresh = false;
    slot_records[slot].valid = false;
    if (!make_room_in_slot(target, image->width, image->height, &fresh)) return Build::SKIPPED;
    copy_shared_bytes(target.pixels, image->pixels, bytes);
    note_look(image, quiet_word);
    return Build::COMPLETED;
}

// ---------------------------------------------------------------------------------------------
// Text images

bool resize_text_caches(size_t text_size) {
    const size_t cells = text_size / 2;
    std::free(caches.text);
    std::free(caches.cell_snapshot);
    std::free(caches.looks);
    caches.text = static_cast<uint8_t*>(std::malloc(text_size));
    caches.cell_snapshot = static_cast<uint8_t*>(std::malloc(text_size));
    caches.looks = static_cast<uint64_t*>(std::calloc(cells, sizeof(uint64_t)));
    caches.look_columns = caches.look_rows = caches.look_font = -1;
    if (caches.text == nullptr || caches.cell_snapshot == nullptr || caches.looks == nullptr) {
        std::free(caches.text);
        std::free(caches.cell_snapshot);
        std::free(caches.looks);
        caches.text = caches.cell_snapshot = nullptr;
        caches.looks = nullptr;
        caches.text_size = NO_CACHE;
        return false;
    }
    caches.text_size = text_size;
    return true;
}

// The slot's record, ready to describe a frame of this grid; false when memory runs out.
bool prepare_slot_record(SlotTextRecord& record, size_t cells) {
    if (record.look_capacity < cells) {
        std::free(record.looks);
        record.looks = static_cast<uint64_t*>(std::malloc(cells * sizeof(uint64_t)));
        record.look_capacity = record.looks != nullptr ? cells : 0;
        record.valid = false;
        if (record.looks == nullptr) return false;
    }
    return true;
}

struct TextFrameState {
    bool incremental;
    int32_t blink_phase;
    int32_t cursor_phase;
    int32_t cursor_column;
    int32_t cursor_row;
    bool blink_changed;
    bool cursor_phase_changed;
    bool cursor_moved;
    bool blink_enabled;
    bool cursor_visible;
    CursorRows cursor;
};

// The look a cell gets when it is drawn now.
uint64_t fresh_look(const TextFrameState& s, uint8_t character, uint8_t attribute, int32_t column,
                    int32_t row) {
    const bool cursor_here =
        s.cursor_visible && s.cursor_phase == 1 && column == s.cursor_column && row == s.cursor_row;
    return make_cell_look(character, attribute, s.blink_enabled, s.blink_phase,
                          cursor_here ? s.cursor : CursorRows{0, 0});
}

Build build_text_frame(int slot, Image* image, int32_t cw, int32_t ch, int32_t fw) {
    const int32_t columns = image->width;
    const int32_t rows = image->height;
    const size_t cells = size_t(columns) * rows;
    const size_t text_size = cells * 2;
    TextFrameState s{};
    s.incremental = frame_cache_valid.load() != 0;

    if (text_size != caches.text_size) {
        if (!resize_text_caches(text_size)) return Build::SKIPPED;
        s.incremental = false;
    }
    if (software_layer_order.load() == 0 && s.incremental) return Build::SKIPPED;

    copy_shared_bytes(caches.palette_snapshot, image->palette, sizeof caches.palette_snapshot);
    if (std::memcmp(caches.palette_snapshot, caches.palette, sizeof caches.palette) != 0) {
        std::memcpy(caches.palette, caches.palette_snapshot, sizeof caches.palette);
        ++caches.palette_generation;  // slots drawn with the old colours must be redrawn
        s.incremental = false;
    }
    // One copy of the cells serves both the change test and the drawing, so they agree even
    // while the program thread goes on printing.
    copy_shared_bytes(caches.cell_snapshot, image->pixels, text_size);
    bool changed = s.incremental && std::memcmp(caches.cell_snapshot, caches.text, text_size) != 0;

    s.blink_phase = s.cursor_phase = (blink_ticks.load() >> 3) & 1;
    s.cursor_column = load_shared(image->cursor_column) - 1;
    s.cursor_row = load_shared(image->cursor_row) - 1;
    s.blink_changed = s.blink_phase != caches.last_blink_phase;
    s.cursor_phase_changed = s.cursor_phase != caches.last_cursor_phase;
    s.cursor_moved =
        s.cursor_column != caches.last_cursor_column || s.cursor_row != caches.last_cursor_row;
    if (s.incremental) {
        changed = changed || s.blink_changed || s.cursor_phase_changed || s.cursor_moved;
    } else {
        changed = true;
    }
    if (!changed) return Build::SKIPPED;

    // The looks of the newest frame belong to its grid; another grid is drawn afresh.
    if (caches.look_columns != columns || caches.look_rows != rows ||
        caches.look_font != image->font) {
        s.incremental = false;
    }

    FrameSlot& target = frame_slots[slot];
    SlotTextRecord& record = slot_records[slot];
    bool fresh = false;
    if (!make_room_in_slot(target, columns * cw, rows * ch, &fresh)) {
        record.valid = false;
        return Build::SKIPPED;
    }
    if (!prepare_slot_record(record, cells)) return Build::SKIPPED;
    if (s.incremental && find_newest_frame() < 0) {
        show_alert("Text Screen Update: Failed to locate previous frame's data for comparison");
        s.incremental = false;
    }
    // A frame that may not be built incrementally is drawn in full.
    const bool reuse = s.incremental && record.valid && !fresh && record.columns == columns &&
                       record.rows == rows && record.font == image->font &&
                       record.palette_generation == caches.palette_generation;

    s.blink_enabled = text_blink_enabled.load() != 0;
    s.cursor_visible = load_shared(image->cursor_visible) != 0;
    s.cursor =
        cursor_rows(load_shared(image->cursor_start_line), load_shared(image->cursor_end_line), ch);

    const TextGrid grid{image->font, cw, ch, target.pixels, fw};
    const uint8_t* now = caches.cell_snapshot;
    uint8_t* before = caches.text;
    uint64_t* looks = caches.looks;
    uint64_t* shown = record.looks;
    // Cell numbers of the two cursor cells; -1 for a cursor outside the grid.
    auto cell_of = [&](int32_t column, int32_t row) {
        bool inside = column >= 0 && column < columns && row >= 0 && row < rows;
        return inside ? int64_t(row) * columns + column : int64_t(-1);
    };
    const int64_t cursor_cell = cell_of(s.cursor_column, s.cursor_row);
    const int64_t last_cursor_cell = cell_of(caches.last_cursor_column, caches.last_cursor_row);

    constexpr size_t RUN = 8;  // cells tested together on the quiet path
    for (size_t first = 0; first < cells; first += RUN) {
        const size_t end = first + RUN < cells ? first + RUN : cells;
        if (reuse && end - first == RUN) {
            // A run of cells that neither changed nor blinks, without either cursor cell, and
            // that this slot already shows as wanted, is left alone as a whole.
            bool quiet = std::memcmp(now + 2 * first, before + 2 * first, 2 * RUN) == 0 &&
                         std::memcmp(shown + first, looks + first, RUN * sizeof(uint64_t)) == 0 &&
                         !(cursor_cell >= 0 && size_t(cursor_cell) - first < RUN) &&
                         !(last_cursor_cell >= 0 && size_t(last_cursor_cell) - first < RUN);
            if (quiet && s.blink_changed) {
                for (size_t i = first; i < end; ++i) quiet = quiet && !(now[2 * i + 1] & BLINK_BIT);
            }
            if (quiet) continue;
        }
        for (size_t i = first; i < end; ++i) {
            const uint8_t character = now[2 * i];
            const uint8_t attribute = now[2 * i + 1];
            const int32_t column = int32_t(i % size_t(columns));
            const int32_t row = int32_t(i / size_t(columns));
            const bool keep = s.incremental && character == before[2 * i] &&
                              attribute == before[2 * i + 1] &&
                              (!(attribute & BLINK_BIT) || !s.blink_changed) &&
                              (int64_t(i) != cursor_cell || !s.cursor_phase_changed) &&
                              (int64_t(i) != last_cursor_cell || !s.cursor_moved);
            if (!keep) {
                before[2 * i] = character;
                before[2 * i + 1] = attribute;
                looks[i] = fresh_look(s, character, attribute, column, row);
            }
            if (!reuse || shown[i] != looks[i]) {
                draw_text_cell(grid, column, row, looks[i], caches.palette);
                shown[i] = looks[i];
            }
        }
    }

    record.valid = true;
    record.columns = columns;
    record.rows = rows;
    record.font = image->font;
    record.palette_generation = caches.palette_generation;
    caches.look_columns = columns;
    caches.look_rows = rows;
    caches.look_font = image->font;
    caches.last_blink_phase = s.blink_phase;
    caches.last_cursor_phase = s.cursor_phase;
    caches.last_cursor_column = s.cursor_column;
    caches.last_cursor_row = s.cursor_row;
    frame_cache_valid.store(1);
    return Build::COMPLETED;
}

// ---------------------------------------------------------------------------------------------

bool is_text_frame(const Image* image) {
    return image->compatible_mode == 0 && image->is_text;
}

bool is_usable_display_image(const Image* image) {
    return image != nullptr && image->in_use && image->pixels != nullptr && image->width > 0 &&
           image->height > 0;
}

// Builds into the taken slot; false when the frame is skipped.
bool build_frame(int slot) {
    Image* image = display_image();
    if (!is_usable_display_image(image)) return false;

    const FrameSize size = frame_size_of(image);
    frame_width.store(size.width);
    frame_height.store(size.height);
    if (is_text_frame(image)) {
        const int32_t cw = font_cell_width(image->font);
        const int32_t ch = font_cell_height(image->font);
        // A font without a cell size cannot be drawn.
        if (cw <= 0 || ch <= 0 || image->palette == nullptr) return false;
        return build_text_frame(slot, image, cw, ch, size.width) == Build::COMPLETED;
    }
    if (image->bits_per_pixel == 32) {
        return build_true_colour_frame(slot, image) == Build::COMPLETED;
    }
    const uint8_t bits = image->bits_per_pixel;
    if ((bits == 1 || bits == 2 || bits == 4 || bits == 8) && image->palette != nullptr) {
        return build_palette_frame(slot, image) == Build::COMPLETED;
    }
    return false;
}

}  // namespace

bool frames_unchanged_while_quiet() {
    if (auto_display.load() == 0 || force_full_frame.load() != 0 || screen_change_in_progress()) {
        return false;
    }
    const Image* image = display_image();
    return is_usable_display_image(image) &&
           unchanged_since_quiet_look(image, program_quiet_word.load(std::memory_order_seq_cst));
}

FrameSize frame_size_of(const Image* image) {
    if (!is_text_frame(image)) return {int32_t(image->width), int32_t(image->height)};
    return {int32_t(image->width) * font_cell_width(image->font),
            int32_t(image->height) * font_cell_height(image->font)};
}

void fill_mode10_colours() {
    const uint32_t phase0[MODE10_PSEUDO_COLOURS] = {BLACK, BLACK, BLACK, GREY, GREY,
                                                    GREY,  WHITE, WHITE, WHITE};
    const uint32_t phase1[MODE10_PSEUDO_COLOURS] = {BLACK, GREY,  WHITE, BLACK, GREY,
                                                    WHITE, BLACK, GREY,  WHITE};
    std::memcpy(mode10_colours[0], phase0, sizeof phase0);
    std::memcpy(mode10_colours[1], phase1, sizeof phase1);
}

void reset_frame_production() {
    reset_frame_slots();
    reset_caches();
    fill_mode10_colours();
}

void produce_frame() {
    grant_screen_change();
    if (!screen_change_in_progress()) {
        int slot = take_producer_slot();
        if (slot < 0) {
            show_alert("Software frame buffer: Failed to find available frame");
            return;
        }
        if (build_frame(slot)) {
            note_frame_completed();
            complete_slot(slot);
        } else {
            skip_slot(slot);
        }
    }
    grant_screen_change();
    finish_frame_call();
}
