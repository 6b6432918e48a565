// Hardware images: textures that hold pictures for the renderer. The records live in the
// locked handle list hardware_images; only the window thread creates GL objects for them.
#pragma once

#include <cstdint>

constexpr int32_t UPLOAD_DIRECT = 0;        // uploaded at its own size
constexpr int32_t UPLOAD_POWER_OF_TWO = 1;  // padded to power-of-two sizes
constexpr int32_t UPLOAD_MIPMAPS = 2;       // built as mipmaps

// Flags of create_hardware_image.
constexpr uint32_t HARDWARE_IMAGE_DEFER_UPLOAD = 1;
constexpr uint32_t HARDWARE_IMAGE_COPY_PIXELS = 2;

struct HardwareImage {
    int32_t width;
    int32_t height;
    uint32_t texture;          // GL texture name, 0 until uploaded
    uint32_t framebuffer;      // GL framebuffer name, 0 unless used as a render target
    uint32_t depth_texture;    // 0 unless a depth buffer was attached
    uint32_t* pending_pixels;  // kept for a deferred upload
    uint8_t valid;
    uint8_t owns_pending_pixels;
    int32_t magnification_filter;  // last values set on the texture; -1 = not yet set
    int32_t minification_filter;
    int32_t wrap_mode;
    int32_t upload_mode;
    int32_t texture_width;  // the padded size when upload_mode is UPLOAD_POWER_OF_TWO
    int32_t texture_height;
};
