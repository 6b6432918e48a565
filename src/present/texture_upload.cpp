/*
 * Tries a direct upload, then a copy padded to power-of-two sizes in a buffer kept between calls,
 * then GLU mipmaps. The result tells which path was taken and the texture size it left.
 */
#include "present/texture_upload.h"

#include <cstdlib>

#include "core/errors.h"
#include "present/hardware_image.h"
#include "present/render_geometry.h"

namespace {

// The padding buffer is kept between uploads: grown, never shrunk.
uint32_t* padding_buffer = nullptr;
size_t padding_capacity = 0;  // pixels

// On a failed allocation the capacity drops to 0 and nullptr comes back, so the padded attempt is
// skipped.
uint32_t* padding_for(size_t pixels) {
    if (pixels > padding_capacity) {
        std::free(padding_buffer);
        padding_buffer = static_cast<uint32_t*>(std::calloc(pixels, sizeof(uint32_t)));
        padding_capacity = padding_buffer != nullptr ? pixels : 0;
    }
    return padding_buffer;
}

}  // namespace

UploadResult upload_with_fallbacks(const TextureUploader& uploader, const uint32_t* pixels,
                                   int32_t w, int32_t h) {
    if (uploader.upload(uploader.context, pixels, w, h)) return {UPLOAD_DIRECT, w, h};

    const int32_t tw = power_of_two_at_least(w);
    const int32_t th = power_of_two_at_least(h);
    uint32_t* padded = padding_for(size_t(tw) * size_t(th));
    if (padded != nullptr) {
        pad_to_power_of_two(pixels, w, h, padded, tw, th);
        if (uploader.upload(uploader.context, padded, tw, th)) return {UPLOAD_POWER_OF_TWO, tw, th};
    }

    int32_t error = uploader.build_mipmaps(uploader.context, pixels, w, h);
    if (error != 0) {
        show_alert("gluBuild2DMipmaps failed");
        show_alert_number(error);
    }
    // Mipmaps report the picture's own size even when building them failed.
    return {UPLOAD_MIPMAPS, w, h};
}
