// libFuzzer target: any bytes as the hand-off file named on the command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hand_off_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > hand_off_check::INPUT_LIMIT) return -1;  // longer inputs are not kept
    std::string failure = hand_off_check::check_hand_off_input(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "hand-off check failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
