// x-close-window WINDOW_ID: asks a window to close as a window manager's close button would.
#include <cstdio>
#include <cstdlib>

#include "platform/x_window_tools.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x-close-window WINDOW_ID\n");
        return 2;
    }
    char* end = nullptr;
    unsigned long id = std::strtoul(argv[1], &end, 0);
    if (!end || *end != 0 || id == 0) {
        std::fprintf(stderr, "x-close-window: not a window id: %s\n", argv[1]);
        return 2;
    }
    return send_close_request(id) ? 0 : 1;
}
