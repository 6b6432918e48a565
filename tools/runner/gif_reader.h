// Reading animated GIF files back with giflib, image by image, as a viewer composes them: for
// checking recordings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifImageInfo {
    int32_t left, top, width, height;
    int32_t delay_cs;  // -1 without a graphics control block
    int32_t disposal;
    bool local_colours;
};

struct GifMovie {
    int32_t width;  // the logical screen
    int32_t height;
    bool loops_for_ever;  // a looping-application block with loop count 0
    std::vector<GifImageInfo> images;
    std::vector<uint32_t> picture;  // 0xRRGGBB: the screen after the last image composed so far
};

// Reads the whole file; each image is composed onto movie->picture in order and, when
// on_image is given, it is called after each one (return false to stop). False, with a
// one-line reason in *problem, on a file giflib cannot read.
bool read_gif_movie(const char* path, GifMovie* movie, std::string* problem,
                    bool (*on_image)(const GifMovie& movie, void* context) = nullptr,
                    void* context = nullptr);
