// The process entry: the runtime's start-up, then the window and its event loop on this thread.
#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "platform/display.h"
#include "platform/x_errors.h"
#include "present/glut/window.h"

int program_main(int argc, char** argv) {
    prepare_window_system();
    if (!display_reachable()) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "flyby: cannot open the X display \"%s\"; to run it without a screen use: "
                     "xvfb-run -a %s\n",
                     name ? name : "", argc > 0 ? argv[0] : "flyby");
        return 1;
    }
    install_x_error_handlers();
    start_runtime(argc, argv);
    return run_window(argc, argv);
}
