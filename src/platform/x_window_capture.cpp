/*
 * Copies a window's pixels into a 0xRRGGBB buffer over a separate, short-lived X connection. While
 * it runs, an error handler turns failed requests into a false result instead of letting Xlib end
 * the process.
 */
#include "platform/x_window_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The shift that brings a colour mask's lowest bit to bit 0.
int shift_of(unsigned long mask) {
    // Counts trailing zero bits: a mask of 0xFF00 gives 8, and a zero mask gives 0.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Set by the handler below while capture_window runs and cleared before each capture.
bool request_failed = false;

int note_failed_request(Display*, XErrorEvent*) {
    request_failed = true;
    return 0;
}

}  // namespace

bool capture_window(unsigned long window, std::vector<uint32_t>* pixels, int32_t* width,
                    int32_t* height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    // A window partly outside the screen cannot be read; report that instead of exiting.
    XErrorHandler previous = XSetErrorHandler(note_failed_request);
    request_failed = false;
    bool ok = false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.width > 0 &&
        attributes.height > 0) {
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            // Only the 32-bit layout with red in bits 16–23, green in 8–15 and blue in 0–7 is
            // converted; any other format leaves ok false.
            if (image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
                // With the masks fixed above, these come to 16, 8 and 0.
                const int rs = shift_of(image->red_mask);
                const int gs = shift_of(image->green_mask);
                const int bs = shift_of(image->blue_mask);
                *width = attributes.width;
                *height = attributes.height;
                pixels->assign(size_t(*width) * size_t(*height), 0);
                for (int y = 0; y < *height; ++y) {
                    for (int x = 0; x < *width; ++x) {
                        unsigned long p = XGetPixel(image, x, y);
                        uint32_t r = uint32_t((p & image->red_mask) >> rs);
                        uint32_t g = uint32_t((p & image->green_mask) >> gs);
                        uint32_t b = uint32_t((p & image->blue_mask) >> bs);
                        (*pixels)[size_t(y) * size_t(*width) + size_t(x)] = r << 16 | g << 8 | b;
                    }
                }
                ok = true;
            }
            XDestroyImage(image);
        }
    }
    // Errors from the requests above can arrive after the calls return; syncing here delivers them
    // to note_failed_request before the previous handler is restored and the result is read.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok && !request_failed;
}
