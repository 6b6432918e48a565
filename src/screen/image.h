// Images, the image table, image handles, roles and screen pages.
//
// Every text and graphics operation works on an Image: a text image (character cells) or a
// graphics image (pixels). Records live in an image table addressed by slot index; programs
// name them by handles: a negative handle h names slot -h, a non-negative number names a
// screen page. Three roles (write, read, display) pick the images that operations use.
//
// All operations run on the program thread. Frame production reads the display image from
// the runtime loop thread, so records never move once handed out (see image_at).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/shared_bytes.h"

struct ScopeRecord;

// One image. The field order follows the 176-byte stored record (see image_record.h); in
// memory the pointer fields are real pointers, so the in-memory layout differs from the stored
// one and only image_to_record / image_from_record know the byte offsets.
struct Image {
    ScopeRecord* lock_record;  // guard of the image's memory block; none in this program
    uint64_t lock_serial;      // serial of lock_record when attached; 0 = no lock
    uint8_t in_use;
    uint8_t is_text;
    uint8_t is_console;
    uint16_t width;   // columns (text) or pixels
    uint16_t height;  // rows (text) or pixels
    uint8_t bytes_per_pixel;
    uint8_t bits_per_pixel;
    // Here, in what would be padding, so that a plotted point reads it together with
    // bytes_per_pixel and colour_mask.
    uint8_t coordinate_mode;  // COORDS_PLAIN, COORDS_VIEW or COORDS_WORLD (coordinates.h)
    uint32_t colour_mask;
    uint16_t compatible_mode;
    uint32_t foreground_colour;
    uint32_t background_colour;
    uint32_t draw_colour;
    int32_t font;
    int16_t view_print_top;
    int16_t view_print_bottom;
    int16_t cursor_column;
    int16_t cursor_row;
    uint8_t cursor_visible;
    uint8_t cursor_start_line;
    uint8_t cursor_end_line;
    uint8_t* pixels;  // cells or pixels, row by row from the top
    uint32_t flags;
    uint32_t* palette;  // 256 colour values; none for 32-bit images
    uint32_t transparent_colour;
    uint8_t blend_off;
    uint8_t print_hold;
    uint8_t print_mode;
    int32_t view_x1;
    int32_t view_y1;
    int32_t view_x2;
    int32_t view_y2;
    int32_t view_origin_x;
    int32_t view_origin_y;
    float last_x;
    float last_y;
    float world_scale_x;
    float world_scale_y;
    float world_offset_x;
    float world_offset_y;
    float window_x1;
    float window_y1;
    float window_x2;
    float window_y2;
    double draw_angle;
    double draw_scale;
};

// The text cursor and its look are read by frame production while the program thread changes
// them, so every store to these fields of an image that may be displayed goes through these
// (the program thread, their only writer, reads them plainly).
inline void set_cursor_column(Image* image, int16_t column) {
    store_shared(image->cursor_column, column);
}
inline void set_cursor_row(Image* image, int16_t row) {
    store_shared(image->cursor_row, row);
}
inline void set_cursor_visible(Image* image, uint8_t visible) {
    store_shared(image->cursor_visible, visible);
}

// Image flags.
constexpr uint32_t OWNS_PALETTE = 1;
constexpr uint32_t SCREEN_PAGE = 2;
constexpr uint32_t OWNS_PIXELS = 4;

// Print modes of glyph drawing.
constexpr uint8_t PRINT_KEEP_BACKGROUND = 1;
constexpr uint8_t PRINT_ONLY_BACKGROUND = 2;
constexpr uint8_t PRINT_FILL_BACKGROUND = 3;

constexpr uint32_t NO_TRANSPARENT_COLOUR = 0xFFFFFFFFu;
constexpr int32_t PALETTE_ENTRIES = 256;

// Image kinds: every image is one of these, selected by compatible_mode.
struct ImageKind {
    uint16_t compatible_mode;
    uint8_t is_text;
    uint8_t bytes_per_pixel;
    uint8_t bits_per_pixel;
    uint32_t colour_mask;
    int32_t font;
    uint32_t foreground_colour;
    uint32_t background_colour;
};

constexpr int IMAGE_KIND_COUNT = 12;
constexpr ImageKind IMAGE_KINDS[IMAGE_KIND_COUNT] = {
    {0, 1, 2, 16, 65535, 16, 7, 0}, {1, 0, 1, 2, 3, 8, 3, 0},
    {2, 0, 1, 1, 1, 8, 1, 0},       {7, 0, 1, 4, 15, 8, 15, 0},
    {8, 0, 1, 4, 15, 8, 15, 0},     {9, 0, 1, 4, 15, 14, 15, 0},
    {10, 0, 1, 2, 3, 14, 3, 0},     {11, 0, 1, 1, 1, 16, 1, 0},
    {12, 0, 1, 4, 15, 16, 15, 0},   {13, 0, 1, 8, 255, 8, 15, 0},
    {256, 0, 1, 8, 255, 16, 15, 0}, {32, 0, 4, 32, 0xFFFFFFFFu, 16, 0xFFFFFFFFu, 0xFF000000u},
};
constexpr uint16_t TRUE_COLOUR_MODE = 32;
constexpr int32_t HARDWARE_IMAGE_MODE = 33;

// The kind of a compatible_mode, or nullptr for a mode outside the table.
const ImageKind* find_image_kind(int32_t mode);
// (1 << bits) - 1, all ones for 32 bits.
uint32_t colour_mask_for_bits(uint32_t bits_per_pixel);

// Handles from HARDWARE_IMAGE_HANDLE_BASE up to but excluding HARDWARE_IMAGE_HANDLE_END name
// hardware images: handle = base + index in the hardware image list.
constexpr int32_t HARDWARE_IMAGE_HANDLE_BASE = -16777216;
constexpr int32_t HARDWARE_IMAGE_HANDLE_END = -8388608;

// Hardware images belong to the renderer in the window layer, which the runtime does not link
// against; the window layer installs these at start-up. Without them copy_image refuses mode
// 33 and free_image treats hardware handles as invalid.
struct HardwareImageHooks {
    // A hardware image holding a copy of width x height 32-bit pixels: its list handle (>= 1),
    // or 0 when none can be made.
    int32_t (*create_from_pixels)(int32_t width, int32_t height, const uint32_t* pixels);
    // True when the list handle names a live hardware image.
    bool (*is_live)(int32_t handle);
    void (*release)(int32_t handle);
};
extern HardwareImageHooks hardware_image_hooks;

// The image table.
constexpr uint32_t IMAGE_TABLE_GROWTH = 4096;
constexpr uint32_t FREE_SLOTS_GROWTH = 4096;
extern uint32_t image_capacity;  // records the table can hold
extern uint32_t image_count;     // high-water mark of slots ever handed out
extern int32_t* free_slots;      // LIFO stack of released slots
extern int32_t free_slots_top;   // -1 = empty
extern uint32_t free_slots_capacity;
extern int32_t display_slot;
extern int32_t write_slot;
extern int32_t read_slot;

// The page table: slot of each screen page, 0 = not created yet.
extern int32_t* pages;
extern int32_t page_count;
extern uint8_t page0_adopted;

// Zeroes the table, takes slots 0 and 1 for good and sets up a one-entry page table. Called
// once at start-up; tests call it to start from a fresh table (records of the old table are
// left where they are).
void init_image_table();

// The record of a slot below image_capacity; its address never changes.
Image* image_at(int32_t slot);

// Roles. The cached pointers are stable because records never move; drawing reads them on
// every pixel, so they are inline.
extern Image* write_image_record;
extern Image* read_image_record;
inline Image* write_image() {
    return write_image_record;
}
inline Image* read_image() {
    return read_image_record;
}
Image* display_image();  // safe to call from the frame producer
// Make a slot a role's image (no checks; for the screen-mode code and the role operations).
void set_display_slot(int32_t slot);
void set_write_slot(int32_t slot);
void set_read_slot(int32_t slot);
int32_t write_image_handle();
int32_t read_image_handle();
int32_t display_image_handle();
void set_write_image(int32_t page_or_handle);
void set_read_image(int32_t page_or_handle);

// Slot-level operations (no pending-error test).
int32_t resolve_image(int32_t page_or_handle);  // 0 after raising 258
int32_t alloc_image_slot();
int32_t release_image_slot(int32_t slot);
int32_t init_image(uint8_t* storage, int32_t width, int32_t height, int32_t mode);
int32_t create_image(int32_t width, int32_t height, int32_t mode);
void reset_image(int32_t slot);
int32_t get_page(int32_t page_number);
// Frees the storage the image owns and releases its slot.
void destroy_image(int32_t slot);

// Program-level operations (nothing happens while an error is pending).
int32_t new_image(int32_t width, int32_t height, int32_t mode, bool mode_given);
int32_t copy_image(int32_t page_or_handle, int32_t mode, bool mode_given);
void free_image(int32_t handle, bool handle_given);
void copy_image_pixels(int32_t source, int32_t destination);
