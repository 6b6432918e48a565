// x-grab-window WINDOW_ID OUT.png [EXPECTED.png]: saves what the window shows; with an expected
// picture, compares the two pixel for pixel. Exit status 0 when saved (and equal), 1 when the
// pictures differ, 2 on any other failure.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/png_file.h"
#include "platform/x_window_capture.h"

// Saves a window's pixels, found by its id, as a PNG file and, given a third argument, compares
// them pixel for pixel with a PNG read from disk. Exit status is 2 for a usage, capture, read or
// write failure, 1 when the sizes or any pixels differ, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: x-grab-window WINDOW_ID OUT.png [EXPECTED.png]\n");
        return 2;
    }
    char* end = nullptr;
    // Base 0 takes decimal, 0x hex or leading-zero octal ids; trailing text or an id of 0 is
    // refused.
    unsigned long id = std::strtoul(argv[1], &end, 0);
    if (!end || *end != 0 || id == 0) {
        std::fprintf(stderr, "x-grab-window: not a window id: %s\n", argv[1]);
        return 2;
    }
    std::vector<uint32_t> shown;
    int32_t width = 0;
    int32_t height = 0;
    if (!capture_window(id, &shown, &width, &height)) {
        std::fprintf(stderr, "x-grab-window: cannot read window %s\n", argv[1]);
        return 2;
    }
    if (!write_png_rgb(argv[2], shown.data(), width, height)) {
        std::fprintf(stderr, "x-grab-window: cannot write %s\n", argv[2]);
        return 2;
    }
    if (argc == 3) return 0;

    std::vector<uint32_t> expected;
    int32_t ew = 0;
    int32_t eh = 0;
    if (!read_png_rgb(argv[3], &expected, &ew, &eh)) {
        std::fprintf(stderr, "x-grab-window: cannot read %s\n", argv[3]);
        return 2;
    }
    if (ew != width || eh != height) {
        std::printf("size differs: window %dx%d, expected %dx%d\n", width, height, ew, eh);
        return 1;
    }
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The post-increment stores an index only while the count is still 0, so first keeps the
        // lowest differing index while counting goes on.
        if (shown[i] != expected[i] && differing++ == 0) first = i;
    }
    if (differing != 0) {
        // An index becomes a column and a row: with a width of 640, index 1285 is (5, 2).
        std::printf("%zu pixels differ; first at (%zu, %zu): window %06X, expected %06X\n",
                    differing, first % size_t(width), first / size_t(width), shown[first],
                    expected[first]);
        return 1;
    }
    std::printf("equal: %dx%d\n", width, height);
    return 0;
}
