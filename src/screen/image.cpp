/*
 * Keeps the table of image records and maps pages and negative handles onto its slots. Records
 * live in fixed blocks; a slot comes from the free-slot stack or else from the high-water mark,
 * and releasing it zeroes the record and pushes the slot back. new_image and copy_image build
 * images through create_image, init_image and alloc_image_slot; free_image tears one down through
 * destroy_image and release_image_slot. Roles are slot numbers with cached record pointers,
 * refreshed whenever a slot is set. init_image_table must run before anything else, because
 * image_at reads the published blocks and the roles start on slot 0.
 */
#include "screen/image.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "screen/blend_tables.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "values/rt_string.h"

// The table is kept in blocks of IMAGE_TABLE_GROWTH records that are never moved or freed:
// growing the table adds a block. A record's address is therefore fixed for the life of the
// process, so the cached role pointers never need recomputing when the table grows, and frame
// production can keep reading the display image while the program thread creates images.
//
// Slots stay below -HARDWARE_IMAGE_HANDLE_END so that an image handle never falls into the
// range of hardware image handles.
constexpr uint32_t MAX_IMAGE_BLOCKS = uint32_t(-HARDWARE_IMAGE_HANDLE_END) / IMAGE_TABLE_GROWTH;
// Error numbers handed to raise_error; 502 and 503 are raised when the table or the free-slot
// stack cannot grow.
constexpr int32_t ERROR_ILLEGAL_FUNCTION_CALL = 5;
constexpr int32_t ERROR_OUT_OF_MEMORY = 7;
constexpr int32_t ERROR_INVALID_HANDLE = 258;
constexpr int32_t CRITICAL_IMAGE_TABLE = 502;
constexpr int32_t CRITICAL_FREE_SLOTS = 503;

uint32_t image_capacity = 0;
uint32_t image_count = 0;
int32_t* free_slots = nullptr;
int32_t free_slots_top = -1;
uint32_t free_slots_capacity = 0;
// After init_image_table all three roles name slot 0, whose record is zeroed and never in use,
// until the screen-mode code assigns real slots.
int32_t display_slot = 0;
int32_t write_slot = 0;
int32_t read_slot = 0;
int32_t* pages = nullptr;
int32_t page_count = 0;
uint8_t page0_adopted = 0;
Image* write_image_record = nullptr;
Image* read_image_record = nullptr;
HardwareImageHooks hardware_image_hooks{nullptr, nullptr, nullptr};

namespace {

// Blocks are published with release stores so that a thread given a record address through
// the display role also sees the block it lives in.
std::atomic<Image*> image_blocks[MAX_IMAGE_BLOCKS];
uint32_t allocated_blocks = 0;  // blocks ever allocated; a reset table reuses them

std::atomic<Image*> display_image_record{nullptr};

bool add_image_block() {
    // The next block follows from the capacity: with 8192 records held, block 2 is next.
    uint32_t block = image_capacity / IMAGE_TABLE_GROWTH;
    // MAX_IMAGE_BLOCKS is 8388608 / 4096 = 2048 blocks, so slots stay below 8388608 and handles
    // stay above -8388608, the hardware end.
    if (block >= MAX_IMAGE_BLOCKS) return false;
    // A block below allocated_blocks survives from an earlier table whose capacity
    // init_image_table reset, so it is zeroed in place and its published pointer is kept.
    if (block < allocated_blocks) {
        std::memset(static_cast<void*>(image_blocks[block].load()), 0,
                    sizeof(Image) * IMAGE_TABLE_GROWTH);
    } else {
        // calloc gives zeroed records, so every new slot starts with in_use 0 and null pointers.
        auto* records = static_cast<Image*>(std::calloc(IMAGE_TABLE_GROWTH, sizeof(Image)));
        if (records == nullptr) return false;
        // The release store comes after calloc has zeroed the records, so a thread that acquires
        // the pointer sees zeroed contents.
        image_blocks[block].store(records, std::memory_order_release);
        allocated_blocks = block + 1;
    }
    image_capacity += IMAGE_TABLE_GROWTH;
    return true;
}

// The slot a negative handle names, or -1 when the handle names no slot of the table.
int64_t slot_of_handle(int32_t handle) {
    // Negating in 64 bits keeps handle INT32_MIN from overflowing; a positive handle gives a
    // negative slot and is refused, while handle 0 gives slot 0 and is left to slot_is_live.
    int64_t slot = -int64_t(handle);
    if (slot < 0 || slot >= int64_t(image_count)) return -1;
    return slot;
}

bool slot_is_live(int64_t slot) {
    // slot > 1 excludes the two reserved slots, and -1 from slot_of_handle fails here as well.
    return slot > 1 && slot < int64_t(image_count) && image_at(int32_t(slot))->in_use;
}

// The slot of a page or handle without raising anything: 0 for a bad handle or a page that
// cannot be created.
int32_t find_image(int32_t page_or_handle) {
    // A page number goes to get_page, which may create the page and gives 0 when it cannot.
    if (page_or_handle >= 0) return get_page(page_or_handle);
    int64_t slot = slot_of_handle(page_or_handle);
    return slot_is_live(slot) ? int32_t(slot) : 0;
}

void set_kind_fields(Image* image, const ImageKind& kind) {
    image->is_text = kind.is_text;
    image->bytes_per_pixel = kind.bytes_per_pixel;
    image->bits_per_pixel = kind.bits_per_pixel;
    image->font = kind.font;
    image->foreground_colour = kind.foreground_colour;
    image->background_colour = kind.background_colour;
}

// Graphics coordinate state of a fresh image: whole-image view, last point in the middle.
void set_new_graphics_state(Image* image) {
    // For a 640 x 480 image the last point is (320, 240) and the view and window run to 639 and
    // 479.
    image->last_x = float(image->width / 2);
    image->last_y = float(image->height / 2);
    image->view_x2 = image->width - 1;
    image->view_y2 = image->height - 1;
    image->world_scale_x = 1.0f;
    image->world_scale_y = 1.0f;
    image->window_x2 = float(image->width - 1);
    image->window_y2 = float(image->height - 1);
}

size_t storage_bytes(const Image* image) {
    // For a text image bytes_per_pixel is 2, so 80 x 25 cells take 4000 bytes.
    return size_t(image->width) * image->height * image->bytes_per_pixel;
}

void set_role_records() {
    write_image_record = image_at(write_slot);
    read_image_record = image_at(read_slot);
    // The display pointer goes out with a release store so the frame producer sees the record it
    // points at.
    display_image_record.store(image_at(display_slot), std::memory_order_release);
}

}  // namespace

const ImageKind* find_image_kind(int32_t mode) {
    for (const ImageKind& kind : IMAGE_KINDS) {
        if (kind.compatible_mode == mode) return &kind;
    }
    return nullptr;
}

uint32_t colour_mask_for_bits(uint32_t bits_per_pixel) {
    // A shift by 32 is undefined in C++, so 32 bits is handled apart; 4 bits gives 15.
    return bits_per_pixel >= 32 ? 0xFFFFFFFFu : (1u << bits_per_pixel) - 1;
}

void init_image_table() {
    // Storage of images left over from an earlier table goes with it.
    for (uint32_t slot = 2; slot < image_count; ++slot) {
        Image* image = image_at(int32_t(slot));
        if (image->in_use) {
            if (image->flags & OWNS_PIXELS) std::free(image->pixels);
            if (image->flags & OWNS_PALETTE) std::free(image->palette);
        }
    }
    // With capacity back at 0, add_image_block reuses block 0 by zeroing it, and later blocks are
    // reused the same way as the table grows.
    image_capacity = 0;
    image_count = 0;
    if (!add_image_block()) raise_error(CRITICAL_IMAGE_TABLE);
    // The free-slot stack is kept across resets and only emptied.
    if (free_slots == nullptr) {
        free_slots = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * FREE_SLOTS_GROWTH));
        if (free_slots == nullptr) raise_error(CRITICAL_FREE_SLOTS);
        free_slots_capacity = FREE_SLOTS_GROWTH;
    }
    free_slots_top = -1;
    // Slots 0 and 1 are taken once and never handed out, so handles -1 and 0 name no image.
    alloc_image_slot();
    alloc_image_slot();
    image_at(0)->in_use = 0;
    image_at(1)->in_use = 0;
    std::free(pages);
    // A zero in pages[0] means no screen yet, so get_page creates no page until the screen-mode
    // code fills it.
    pages = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
    if (pages == nullptr) raise_error(CRITICAL_IMAGE_TABLE);
    page_count = 1;
    page0_adopted = 0;
    display_slot = write_slot = read_slot = 0;
    set_role_records();
}

Image* image_at(int32_t slot) {
    // The slot must be below image_capacity. Slot 5000 reads block 1, record 904.
    uint32_t index = uint32_t(slot);
    Image* block = image_blocks[index / IMAGE_TABLE_GROWTH].load(std::memory_order_acquire);
    return block + index % IMAGE_TABLE_GROWTH;
}

Image* display_image() {
    return display_image_record.load(std::memory_order_acquire);
}

void set_display_slot(int32_t slot) {
    display_slot = slot;
    display_image_record.store(image_at(slot), std::memory_order_release);
}

void set_write_slot(int32_t slot) {
    write_slot = slot;
    write_image_record = image_at(slot);
}

void set_read_slot(int32_t slot) {
    read_slot = slot;
    read_image_record = image_at(slot);
}

// A handle is the negated slot: slot 3 is handle -3, and slot 0 gives 0.
int32_t write_image_handle() {
    return -write_slot;
}
int32_t read_image_handle() {
    return -read_slot;
}
int32_t display_image_handle() {
    return -display_slot;
}

int32_t resolve_image(int32_t page_or_handle) {
    if (page_or_handle >= 0) {
        int32_t slot = get_page(page_or_handle);
        // get_page gives 0 when the page table cannot grow, the page cannot be created or page 0
        // is not set yet; that is raised as error 7 and 0 is returned.
        if (slot == 0) raise_error(ERROR_OUT_OF_MEMORY);
        return slot;
    }
    int64_t slot = slot_of_handle(page_or_handle);
    if (!slot_is_live(slot)) {
        raise_error(ERROR_INVALID_HANDLE);
        return 0;
    }
    return int32_t(slot);
}

void set_write_image(int32_t page_or_handle) {
    // A pending error skips the role change, so a statement that already failed changes nothing.
    if (pending_error.load() != 0) return;
    int32_t slot = resolve_image(page_or_handle);
    if (slot != 0) set_write_slot(slot);
}

void set_read_image(int32_t page_or_handle) {
    if (pending_error.load() != 0) return;
    int32_t slot = resolve_image(page_or_handle);
    if (slot != 0) set_read_slot(slot);
}

int32_t alloc_image_slot() {
    int32_t slot;
    // Released slots are reused first, most recently released on top.
    if (free_slots_top >= 0) {
        slot = free_slots[free_slots_top--];
    } else {
        if (image_count >= image_capacity && !add_image_block()) {
            raise_error(CRITICAL_IMAGE_TABLE);  // ends the process
            return 0;
        }
        slot = int32_t(image_count++);
    }
    // The rest of the record is already zero from calloc, from the reuse memset or from the memset
    // at release.
    image_at(slot)->in_use = 1;
    return slot;
}

int32_t release_image_slot(int32_t slot) {
    // Out-of-range and not-in-use slots return 0, so releasing a slot twice, or slot 0 or 1, does
    // nothing.
    if (slot < 0 || uint32_t(slot) >= image_capacity) return 0;
    Image* image = image_at(slot);
    if (!image->in_use) return 0;
    // The stack is full when top is capacity - 1: with capacity 4096 and top 4095 it grows to 8192
    // before the push.
    if (free_slots_top >= int32_t(free_slots_capacity) - 1) {
        uint32_t capacity = free_slots_capacity + FREE_SLOTS_GROWTH;
        auto* grown = static_cast<int32_t*>(std::realloc(free_slots, sizeof(int32_t) * capacity));
        if (grown == nullptr) {
            raise_error(CRITICAL_FREE_SLOTS);  // ends the process
            return 0;
        }
        free_slots = grown;
        free_slots_capacity = capacity;
    }
    // A lock is handed back only while its record still carries the serial it had when it
    // was attached: a record left meanwhile (or a serial read from another process's record,
    // which comes without a record) must not be left twice.
    if (image->lock_serial != 0 && image->lock_record != nullptr &&
        image->lock_record->serial == image->lock_serial) {
        leave_scope(image->lock_record);
    }
    // Zeroing clears in_use and every pointer without freeing anything, so owned storage must be
    // freed first, as destroy_image does.
    std::memset(static_cast<void*>(image), 0, sizeof(Image));
    free_slots[++free_slots_top] = slot;
    return 1;
}

int32_t init_image(uint8_t* storage, int32_t width, int32_t height, int32_t mode) {
    // Every check comes before alloc_image_slot, so a refused request takes no slot.
    if (width < 1 || height < 1) return 0;
    // The record holds sizes in 16 bits; a larger image cannot be described.
    if (width > 0xFFFF || height > 0xFFFF) return 0;
    const ImageKind* kind = find_image_kind(mode);
    if (kind == nullptr) return 0;

    int32_t slot = alloc_image_slot();
    Image* image = image_at(slot);
    image->pixels = storage;
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    image->compatible_mode = uint16_t(mode);
    image->print_mode = PRINT_FILL_BACKGROUND;
    image->draw_angle = 0.0;
    image->draw_scale = 1.0;
    set_kind_fields(image, *kind);
    if (image->is_text) {
        image->cursor_visible = 0;
        image->cursor_start_line = 4;
        image->cursor_end_line = 4;
    }
    image->draw_colour = image->foreground_colour;
    // True-colour images get no palette. If the palette cannot be allocated, only the slot is
    // released; the caller's storage is not freed, since OWNS_PIXELS is not yet set.
    if (mode != TRUE_COLOUR_MODE) {
        image->palette = static_cast<uint32_t*>(std::calloc(PALETTE_ENTRIES, sizeof(uint32_t)));
        if (image->palette == nullptr) {
            release_image_slot(slot);
            return 0;
        }
        image->flags |= OWNS_PALETTE;
        reset_palette(image);
        image->transparent_colour = NO_TRANSPARENT_COLOUR;
    }
    // The mask comes from bits_per_pixel: 8 bits gives 255.
    image->colour_mask = colour_mask_for_bits(image->bits_per_pixel);
    apply_font(image, image->font);  // cursor (1, 1), scrolling range 1 .. text rows - 1
    if (!image->is_text) set_new_graphics_state(image);
    return slot;
}

int32_t create_image(int32_t width, int32_t height, int32_t mode) {
    // The record is built with no storage, and the pixels are allocated once its size is known.
    int32_t slot = init_image(nullptr, width, height, mode);
    if (slot == 0) return 0;
    Image* image = image_at(slot);
    // cells is width x height, and calloc multiplies it by bytes_per_pixel, two bytes per text
    // cell.
    size_t cells = size_t(image->width) * image->height;
    if (mode == TRUE_COLOUR_MODE) build_blend_tables();
    image->pixels = static_cast<uint8_t*>(std::calloc(cells, image->bytes_per_pixel));
    if (image->pixels == nullptr) {
        // destroy_image frees the palette it owns and releases the slot; pixels is null and not
        // yet owned.
        destroy_image(slot);
        return 0;
    }
    if (image->is_text) {
        for (size_t i = 0; i < cells; ++i) {
            // Each text cell becomes the character byte 32 followed by the attribute byte 7.
            image->pixels[2 * i] = 32;
            image->pixels[2 * i + 1] = 7;
        }
    }
    image->flags |= OWNS_PIXELS;
    return slot;
}

void reset_image(int32_t slot) {
    Image* image = image_at(slot);
    const ImageKind* kind = find_image_kind(image->compatible_mode);
    // Text images and modes outside the table are left untouched.
    if (kind == nullptr || kind->is_text) return;
    set_kind_fields(image, *kind);
    image->print_mode = PRINT_FILL_BACKGROUND;
    image->draw_angle = 0.0;
    image->draw_scale = 1.0;
    image->draw_colour = image->foreground_colour;
    if (image->compatible_mode != TRUE_COLOUR_MODE && image->palette != nullptr) {
        reset_palette(image);
        image->transparent_colour = NO_TRANSPARENT_COLOUR;
    }
    image->colour_mask = colour_mask_for_bits(image->bits_per_pixel);
    apply_font(image, image->font);
    // The view's top-left corner, the origin, the coordinate mode, the world offsets and the
    // window's first corner stay as they are.
    set_new_graphics_state(image);
    // Graphics storage is cleared to colour 0 with shared stores, since the image may be
    // displayed.
    if (image->pixels != nullptr) fill_shared(image->pixels, uint8_t(0), storage_bytes(image));
}

void destroy_image(int32_t slot) {
    Image* image = image_at(slot);
    if (!image->in_use) return;
    // Only storage flagged as owned is freed; storage handed to init_image stays with its giver.
    if (image->flags & OWNS_PIXELS) std::free(image->pixels);
    if (image->flags & OWNS_PALETTE) std::free(image->palette);
    release_image_slot(slot);
}

int32_t get_page(int32_t page_number) {
    if (page_number < 0) return 0;
    // Asking for page 3 with page_count 1 grows the table to 4 entries and zeroes entries 1 to 3;
    // a failed realloc leaves the table as it was.
    if (page_number >= page_count) {
        size_t entries = size_t(page_number) + 1;
        auto* grown = static_cast<int32_t*>(std::realloc(pages, entries * sizeof(int32_t)));
        if (grown == nullptr) return 0;
        std::memset(grown + page_count, 0, (entries - size_t(page_count)) * sizeof(int32_t));
        pages = grown;
        page_count = int32_t(entries);
    }
    if (pages[page_number] != 0) return pages[page_number];
    if (pages[0] == 0) return 0;  // no screen yet to take the kind from

    // Every page takes its size and mode from page 0.
    Image* page0 = image_at(pages[0]);
    int32_t slot = create_image(page0->width, page0->height, page0->compatible_mode);
    if (slot == 0) return 0;
    Image* page = image_at(slot);
    if (page->compatible_mode != TRUE_COLOUR_MODE) {
        // The page shares page 0's palette and drops ownership, so destroying the page never frees
        // page 0's palette.
        std::free(page->palette);
        page->flags &= ~OWNS_PALETTE;
        page->palette = page0->palette;
    }
    // SCREEN_PAGE makes free_image refuse the page.
    page->flags |= SCREEN_PAGE;
    apply_font(page, page0->font);
    pages[page_number] = slot;
    return slot;
}

int32_t new_image(int32_t width, int32_t height, int32_t mode, bool mode_given) {
    if (pending_error.load() != 0) return 0;
    // Returns 0 when an error is pending or raised, -1 when storage cannot be had, otherwise the
    // new handle.
    if (width <= 0 || height <= 0) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return 0;
    }
    if (mode_given) {
        if (find_image_kind(mode) == nullptr) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return 0;
        }
    } else {
        // Without a mode the new image takes the write image's mode and, below, its palette, font,
        // colours, transparency, blending and print mode.
        mode = write_image()->compatible_mode;
    }
    int32_t slot = create_image(width, height, mode);
    if (slot == 0) return -1;
    if (!mode_given) {
        Image* image = image_at(slot);
        const Image* source = write_image();
        if (image->palette != nullptr && source->palette != nullptr) {
            // Frame production may be changing a displayed mode-10 palette meanwhile.
            copy_shared_bytes(image->palette, source->palette, PALETTE_ENTRIES * sizeof(uint32_t));
        }
        // The font is applied through the new image's handle, -slot.
        set_font(source->font, -slot, true);
        image->foreground_colour = source->foreground_colour;
        image->background_colour = source->background_colour;
        image->transparent_colour = source->transparent_colour;
        image->blend_off = source->blend_off;
        image->print_mode = source->print_mode;
    }
    return -slot;
}

int32_t copy_image(int32_t page_or_handle, int32_t mode, bool mode_given) {
    if (pending_error.load() != 0) return 0;
    int32_t source_slot = resolve_image(page_or_handle);
    if (source_slot == 0) return 0;
    const Image* source = image_at(source_slot);
    if (mode_given && mode != source->compatible_mode) {
        // The only conversion allowed is a true-colour image to a hardware image, through the
        // installed hook.
        if (mode == HARDWARE_IMAGE_MODE && source->compatible_mode == TRUE_COLOUR_MODE &&
            hardware_image_hooks.create_from_pixels != nullptr && source->pixels != nullptr) {
            int32_t index = hardware_image_hooks.create_from_pixels(
                source->width, source->height, reinterpret_cast<const uint32_t*>(source->pixels));
            // Hardware index 5 becomes handle -16777216 + 5 = -16777211; an index of 0 gives -1.
            return index > 0 ? HARDWARE_IMAGE_HANDLE_BASE + index : -1;
        }
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return -1;
    }
    int32_t slot = alloc_image_slot();
    Image* copy = image_at(slot);
    *copy = *source;
    copy->lock_record = nullptr;
    copy->lock_serial = 0;
    copy->pixels = nullptr;
    copy->palette = nullptr;
    copy->flags &= ~(OWNS_PIXELS | OWNS_PALETTE | SCREEN_PAGE);

    size_t bytes = storage_bytes(source);
    // A source without pixels gives a zero-filled copy.
    copy->pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (copy->pixels == nullptr) {
        release_image_slot(slot);
        return -1;
    }
    if (source->pixels != nullptr) std::memcpy(copy->pixels, source->pixels, bytes);
    copy->flags |= OWNS_PIXELS;
    if (source->palette != nullptr) {
        copy->palette = static_cast<uint32_t*>(std::malloc(PALETTE_ENTRIES * sizeof(uint32_t)));
        if (copy->palette == nullptr) {
            // The pixels are freed here because release_image_slot frees no storage.
            std::free(copy->pixels);
            release_image_slot(slot);
            return -1;
        }
        // Frame production may be changing a displayed mode-10 palette meanwhile.
        copy_shared_bytes(copy->palette, source->palette, PALETTE_ENTRIES * sizeof(uint32_t));
        copy->flags |= OWNS_PALETTE;
    }
    return -slot;
}

void free_image(int32_t handle, bool handle_given) {
    if (pending_error.load() != 0) return;
    // With no handle the write image is freed.
    int32_t slot = write_slot;
    if (handle_given) {
        if (handle >= 0) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        // Hardware handles are tried first; one the hook does not know falls through to the slot
        // lookup, where its slot, at least 8388609, lies past image_count.
        if (handle >= HARDWARE_IMAGE_HANDLE_BASE && handle < HARDWARE_IMAGE_HANDLE_END &&
            hardware_image_hooks.is_live != nullptr && hardware_image_hooks.release != nullptr) {
            int32_t index = handle - HARDWARE_IMAGE_HANDLE_BASE;
            if (hardware_image_hooks.is_live(index)) {
                hardware_image_hooks.release(index);
                return;
            }
        }
        int64_t named = slot_of_handle(handle);
        if (!slot_is_live(named)) {
            raise_error(ERROR_INVALID_HANDLE);
            return;
        }
        slot = int32_t(named);
    }
    Image* image = image_at(slot);
    // Screen pages cannot be freed.
    if (image->flags & SCREEN_PAGE) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // Roles on the freed slot move to the display image before the record is zeroed, so no cached
    // pointer is left on a released record.
    if (slot == write_slot) set_write_slot(display_slot);
    if (slot == read_slot) set_read_slot(display_slot);
    destroy_image(slot);
}

void copy_image_pixels(int32_t source, int32_t destination) {
    if (pending_error.load() != 0) return;
    // find_image raises nothing, so a bad handle and a page that cannot be made both end in error
    // 5 here.
    int32_t from = find_image(source);
    int32_t to = find_image(destination);
    if (from == 0 || to == 0) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (from == to) return;
    const Image* a = image_at(from);
    Image* b = image_at(to);
    bool same_shape =
        a->bytes_per_pixel == b->bytes_per_pixel && a->height == b->height && a->width == b->width;
    // For 1-byte images the destination's colours must cover the source's: 4-bit (mask 15) into
    // 8-bit (mask 255) is allowed, the reverse is refused.
    bool palette_fits = a->bytes_per_pixel != 1 || b->colour_mask >= a->colour_mask;
    if (!same_shape || !palette_fits) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // The destination may be the display image, which frame production reads meanwhile.
    if (a->pixels != nullptr && b->pixels != nullptr) {
        move_shared_bytes(b->pixels, a->pixels, storage_bytes(a));
    }
}
