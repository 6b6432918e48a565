/*
 * Converts an image's graphics coordinates to pixel positions, and sets or removes its world
 * window. transform_x and transform_y apply the world scale and offset in extended precision.
 * add_view_origin adds the view origin except in plain mode. corner_to_pixel chains these,
 * narrowing to float before rounding. set_world_window rewrites the mode, scales, offsets and
 * window corners together, then re-expresses the last point so it keeps its pixel place.
 */
#include "screen/coordinates.h"

#include <utility>

#include "core/errors.h"
#include "screen/checked_convert.h"

namespace {

constexpr int32_t ERROR_ILLEGAL_FUNCTION_CALL = 5;

// The pixel value of a coordinate before rounding, in extended precision.
long double transform_x(const Image* image, float x) {
    // Outside world mode the coordinate already is a pixel value.
    if (image->coordinate_mode != COORDS_WORLD) return x;
    return static_cast<long double>(x) * image->world_scale_x + image->world_offset_x;
}

long double transform_y(const Image* image, float y) {
    if (image->coordinate_mode != COORDS_WORLD) return y;
    return static_cast<long double>(y) * image->world_scale_y + image->world_offset_y;
}

PixelPosition add_view_origin(const Image* image, int32_t column, int32_t row) {
    if (image->coordinate_mode == COORDS_PLAIN) return {column, row};
    // Saturating additions keep a coordinate plus origin from wrapping past the int32 range.
    return {add_saturated(column, image->view_origin_x), add_saturated(row, image->view_origin_y)};
}

}  // namespace

bool view_is_whole_image(const Image* image) {
    return image->view_x1 == 0 && image->view_y1 == 0 && image->view_x2 == image->width - 1 &&
           image->view_y2 == image->height - 1 && image->view_origin_x == 0 &&
           image->view_origin_y == 0;
}

PixelPosition corner_to_pixel(const Image* image, float x, float y) {
    // Narrowing to float before the ties-to-even rounding is what sets the corner rule apart from
    // the point rule.
    return add_view_origin(image, round_float_even_to_int32(float(transform_x(image, x))),
                           round_float_even_to_int32(float(transform_y(image, y))));
}

void set_world_window(float x1, float y1, float x2, float y2, uint32_t flags) {
    if (pending_error.load() != 0) return;
    Image* image = write_image();
    // Screen orientation without a window is an error; every error here returns before any field
    // changes.
    if (image->is_text || ((flags & WORLD_SCREEN_ORIENTATION) && !(flags & WORLD_WINDOW_GIVEN))) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }

    // The last point in view-relative pixels, so that it stays where it is on the screen.
    float old_x = image->last_x;
    float old_y = image->last_y;
    if (image->coordinate_mode == COORDS_WORLD) {
        old_x = float(transform_x(image, image->last_x));
        old_y = float(transform_y(image, image->last_y));
    }

    if (flags & WORLD_WINDOW_GIVEN) {
        // A zero-width or zero-height window would divide by zero in the scales below.
        if (x1 == x2 || y1 == y2) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        bool screen_orientation = flags & WORLD_SCREEN_ORIENTATION;
        if (!screen_orientation) std::swap(y1, y2);  // the larger y on the top row

        // The span is x2 - x1, not + 1, so the window corners land exactly on the view's edge
        // pixels.
        int32_t view_width = image->view_x2 - image->view_x1;
        int32_t view_height = image->view_y2 - image->view_y1;
        image->coordinate_mode = COORDS_WORLD;
        image->world_scale_x =
            float(static_cast<long double>(view_width) / (static_cast<long double>(x2) - x1));
        image->world_scale_y =
            float(static_cast<long double>(view_height) / (static_cast<long double>(y2) - y1));
        image->world_offset_x = float(-static_cast<long double>(x1) * image->world_scale_x);
        image->world_offset_y = float(-static_cast<long double>(y1) * image->world_scale_y);
        if (!screen_orientation) {
            // After the swap y1 is the larger value; this offset puts y1 on row 0 and y2 on row
            // view_height. Example: view height 199, window y 0 to 10 gives scale_y = 199 / (0 -
            // 10) = -19.9 and offset 199, so y 10 maps to 0 and y 0 to 199.
            image->world_offset_y =
                float(-static_cast<long double>(y2) * image->world_scale_y + view_height);
        }
        image->window_x1 = x1;
        image->window_y1 = y1;
        image->window_x2 = x2;
        image->window_y2 = y2;

        // A window matching the image's pixel grid at unit scale counts as no window, and control
        // falls through to the reset.
        bool identity = x1 == 0 && y1 == 0 && x2 == float(image->width - 1) &&
                        y2 == float(image->height - 1) && image->world_scale_x == 1.0f &&
                        image->world_scale_y == 1.0f && image->world_offset_x == 0.0f &&
                        image->world_offset_y == 0.0f;
        if (!identity) {
            // Inverting the new transform turns the saved pixel values into world units.
            image->last_x = float((static_cast<long double>(old_x) - image->world_offset_x) /
                                  image->world_scale_x);
            image->last_y = float((static_cast<long double>(old_y) - image->world_offset_y) /
                                  image->world_scale_y);
            return;
        }
    }

    // Only a set view or origin keeps view mode once the window is gone.
    image->coordinate_mode = view_is_whole_image(image) ? COORDS_PLAIN : COORDS_VIEW;
    image->world_scale_x = 1.0f;
    image->world_scale_y = 1.0f;
    image->world_offset_x = 0.0f;
    image->world_offset_y = 0.0f;
    image->window_x1 = 0.0f;
    image->window_y1 = 0.0f;
    image->window_x2 = float(image->width - 1);
    image->window_y2 = float(image->height - 1);
    // With no window, the saved pixel values already are the last point.
    image->last_x = old_x;
    image->last_y = old_y;
}
