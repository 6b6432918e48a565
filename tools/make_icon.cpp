// make-icon: a square icon cut from one of the program's frames, for the desktop menu.
//
//   make-icon FRAME.png ICON.png SIZE CENTRE_X CENTRE_Y SIDE
//
// Cuts the SIDE x SIDE square around (CENTRE_X, CENTRE_Y) out of the frame and shrinks it to
// SIZE x SIZE. Each icon pixel takes the brightest pixel of its part of the square rather than
// the mean: the flyby's pictures are thin bright lines and dots on black, which a mean would
// fade to grey at small sizes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/png_file.h"

namespace {

int brightness(uint32_t c) {
    return int(c >> 16 & 0xFF) * 3 + int(c >> 8 & 0xFF) * 6 + int(c & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: make-icon FRAME.png ICON.png SIZE CENTRE_X CENTRE_Y SIDE\n");
        return 2;
    }
    const int size = std::atoi(argv[3]);
    const int centre_x = std::atoi(argv[4]);
    const int centre_y = std::atoi(argv[5]);
    const int side = std::atoi(argv[6]);
    std::vector<uint32_t> frame;
    int32_t width = 0, height = 0;
    if (!read_png_rgb(argv[1], &frame, &width, &height)) {
        std::fprintf(stderr, "make-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const int left = centre_x - side / 2;
    const int top = centre_y - side / 2;
    if (size < 1 || side < size || left < 0 || top < 0 || left + side > width ||
        top + side > height) {
        std::fprintf(stderr, "make-icon: a %d-pixel square at (%d, %d) does not fit %dx%d\n", side,
                     centre_x, centre_y, width, height);
        return 2;
    }
    std::vector<uint32_t> icon(size_t(size) * size_t(size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint32_t best = 0;
            for (int sy = top + y * side / size; sy < top + (y + 1) * side / size; ++sy)
                for (int sx = left + x * side / size; sx < left + (x + 1) * side / size; ++sx) {
                    const uint32_t c = frame[size_t(sy) * size_t(width) + size_t(sx)] & 0xFFFFFF;
                    if (brightness(c) > brightness(best)) best = c;
                }
            icon[size_t(y) * size_t(size) + size_t(x)] = best;
        }
    }
    if (!write_png_rgb(argv[2], icon.data(), size, size)) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
