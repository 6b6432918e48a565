// The same kind of file with only headers its layer names: this must compile, so that the two
// refused probes fail for their include and nothing else.
#include "core/errors.h"
#include "screen/image.h"
#include "values/rt_string.h"

int probe_right_way() {
    return write_image() != nullptr && pending_error.load() == 0;
}
