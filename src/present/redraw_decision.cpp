#include "present/redraw_decision.h"

bool redraw_needed(const RedrawCauses& c) {
    if (c.new_frame || c.fullscreen_requested || c.window_reshaped || c.window_exposed) return true;
    // A picture kept back during a pause is shown once the pause is over.
    return c.unpresented && !c.paused;
}
