// libFuzzer target: any text of up to 300 bytes, stored into a target of every type.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "field_validation_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > field_check::INPUT_LIMIT) return -1;  // longer inputs are not kept in the corpus
    std::string failure = field_check::check_field_input(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "field validation check failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
