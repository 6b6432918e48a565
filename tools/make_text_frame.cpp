// make-text-frame OUT.png: the frame that frame production makes of a fresh 80 x 25 text screen
// (spaces in grey on black, the 8 x 16 font), saved as a picture for comparisons. Prints its
// size and, when every pixel has the same colour, that colour ("640x400 single colour 000000").
#include <cstdio>
#include <vector>

#include "core/display_words.h"
#include "platform/message_box.h"
#include "platform/png_file.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"

namespace {
int print_box(const char* text, const char* title, uint32_t, unsigned long) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-text-frame OUT.png\n");
        return 2;
    }
    set_message_box_handler(print_box);
    init_image_table();
    fill_font_tables();
    copy_builtin_palettes();
    copy_builtin_glyphs();
    reset_display_words();
    reset_frame_production();
    int32_t slot = create_image(80, 25, 0);
    if (slot == 0) return 2;
    set_display_slot(slot);
    produce_frame();
    int newest = find_newest_frame();
    if (newest < 0) {
        std::fprintf(stderr, "make-text-frame: no frame was produced\n");
        return 2;
    }
    const FrameSlot& frame = frame_slots[newest];
    std::vector<uint32_t> rgb(size_t(frame.width) * size_t(frame.height));
    bool single = true;
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = frame.pixels[i] & 0xFFFFFF;
        single = single && rgb[i] == rgb[0];
    }
    if (!write_png_rgb(argv[1], rgb.data(), frame.width, frame.height)) return 2;
    if (single) {
        std::printf("%dx%d single colour %06X\n", frame.width, frame.height, rgb[0]);
    } else {
        std::printf("%dx%d several colours\n", frame.width, frame.height);
    }
    return 0;
}
