// Uploading a picture as a texture, with the fall-backs for GL implementations that reject
// its size: a direct upload, then one padded to power-of-two sizes, then mipmaps built by
// GLU (which scale the picture to a size the implementation takes). The GL calls themselves
// are passed in, so the choice between them can be checked without a GL context.
#pragma once

#include <cstdint>

struct TextureUploader {
    // Uploads a w x h BGRA picture into the bound texture; false when GL reports an error.
    bool (*upload)(void* context, const uint32_t* pixels, int32_t w, int32_t h);
    // Builds mipmaps from a w x h BGRA picture; 0, or the GL error that stopped it.
    int32_t (*build_mipmaps)(void* context, const uint32_t* pixels, int32_t w, int32_t h);
    void* context;
};

struct UploadResult {
    int32_t upload_mode;  // UPLOAD_DIRECT, UPLOAD_POWER_OF_TWO or UPLOAD_MIPMAPS
    int32_t texture_width;
    int32_t texture_height;
};

// Shows the alerts "gluBuild2DMipmaps failed" and the error number when even mipmaps fail.
UploadResult upload_with_fallbacks(const TextureUploader& uploader, const uint32_t* pixels,
                                   int32_t w, int32_t h);
