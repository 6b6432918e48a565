// Shows one message box and prints the answer (1 OK, 6 Yes, 7 No) on standard output.
// Usage: message-box-demo TITLE TEXT [yesno] [OWNER-WINDOW-ID]
// TEXT is taken as code page 437 bytes; a real newline in it starts a new line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "platform/x_errors.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE TEXT [yesno] [OWNER-WINDOW-ID]\n", argv[0]);
        return 2;
    }
    uint32_t style = argc > 3 && std::strcmp(argv[3], "yesno") == 0 ? 0x0004 : 0;
    unsigned long owner = argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0;
    install_x_error_handlers();
    int answer = x11_message_box(argv[2], argv[1], style, owner);
    std::printf("%d\n", answer);
    return 0;
}
