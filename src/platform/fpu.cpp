#include "platform/fpu.h"

#include <csignal>

void set_fpu_extended_precision() {
    // Precision control 11 (64-bit mantissa), rounding 00 (nearest), exception masks all set.
    uint16_t cw = 0x037F;
    asm volatile("fldcw %0" : : "m"(cw));
}

uint16_t fpu_control_word() {
    uint16_t cw = 0;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void install_fpe_handler(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
}
