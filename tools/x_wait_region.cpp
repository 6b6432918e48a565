// x-wait-region WINDOW_ID X Y WIDTH HEIGHT SECONDS: waits until a rectangle of the window shows
// a pixel that is not black, looking every 5 ms, and prints the wall-clock time at which it was
// first seen (seconds since the epoch, with nanoseconds). Used to time what the program draws
// from outside, without touching the program.
// Exit status 0 when seen, 1 on time-out, 2 on a usage error or when no display can be opened.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr long POLL_NS = 5'000'000;

int ignore_error(Display*, XErrorEvent*) {
    // A window that is not (yet) wholly on the screen cannot be read; look again later.
    return 0;
}

double seconds_of(const timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool parse_number(const char* text, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 0);
    return end != text && *end == 0;
}

// True when the rectangle could be read and holds a pixel other than black.
bool region_lit(Display* display, unsigned long window, int x, int y, unsigned w, unsigned h) {
    XImage* image = XGetImage(display, window, x, y, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long colour_bits = image->red_mask | image->green_mask | image->blue_mask;
    bool lit = false;
    for (unsigned row = 0; row < h && !lit; ++row) {
        for (unsigned column = 0; column < w && !lit; ++column) {
            lit = (XGetPixel(image, int(column), int(row)) & colour_bits) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

}  // namespace

int main(int argc, char** argv) {
    long values[5] = {};
    bool ok = argc == 7;
    for (int i = 0; ok && i < 5; ++i) ok = parse_number(argv[i + 1], &values[i]);
    char* end = nullptr;
    const double seconds = ok ? std::strtod(argv[6], &end) : 0;
    ok = ok && end != argv[6] && *end == 0 && values[0] != 0 && values[3] > 0 && values[4] > 0;
    if (!ok) {
        std::fprintf(stderr, "usage: x-wait-region WINDOW_ID X Y WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x-wait-region: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    const auto window = static_cast<unsigned long>(values[0]);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (region_lit(display, window, int(values[1]), int(values[2]), unsigned(values[3]),
                       unsigned(values[4]))) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            XCloseDisplay(display);
            return 0;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (seconds_of(now) - seconds_of(start) > seconds) break;
        const timespec pause{0, POLL_NS};
        nanosleep(&pause, nullptr);
    }
    XCloseDisplay(display);
    return 1;
}
