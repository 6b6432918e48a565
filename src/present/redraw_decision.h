// When the renderer draws the window again. Kept free of GL so that it can be checked alone.
//
// A redraw costs a full software rasterisation and a copy of the picture to the X server, so
// it is made only when the window would otherwise show something out of date: a frame it has
// not shown yet, a new window size or full-screen state, contents lost to an exposure (without
// a compositor nobody keeps a covered window's pixels), or a picture drawn while the program
// was paused that has not been presented since. A produce tick whose frame was skipped as
// unchanged leaves the picture as it is and needs none.
#pragma once

struct RedrawCauses {
    bool new_frame;             // the slot chosen for display was not shown before
    bool fullscreen_requested;  // a full-screen request waits to be applied
    bool window_reshaped;       // the window reported a new size since the last redraw
    bool window_exposed;        // the window lost (part of) its contents since the last redraw
    bool unpresented;           // the last redraw was made while paused and not swapped in
    bool paused;                // redraws are not presented now
};

bool redraw_needed(const RedrawCauses& causes);
