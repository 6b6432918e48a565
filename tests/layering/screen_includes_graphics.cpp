// A screen file that reaches up to graphics: the screen layer does not name graphics, so this
// must not compile.
#include "graphics/circle.h"
#include "screen/image.h"

int probe_wrong_way() {
    return write_image() != nullptr;
}
