// A graphics file that uses the strings through screen: graphics names screen, and screen names
// values, but graphics does not name values itself, so this must not compile.
#include "screen/image.h"
#include "values/rt_string.h"

int probe_through_a_layer() {
    return write_image() != nullptr;
}
