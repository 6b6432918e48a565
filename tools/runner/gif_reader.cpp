/*
 * Reads a whole GIF with DGifSlurp, then replays its images onto one screen-sized 0xRRGGBB
 * picture, calling an optional callback after each composed image. For each image it records
 * placement, delay, disposal and whether it brings its own colour table. It paints the
 * non-transparent pixels through the local or the global table, and clears the image's area
 * afterwards when its disposal asks for the background. loops_for_ever is set when the looping
 * block is among the file's trailing extensions or among any image's.
 */
#include "runner/gif_reader.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// at + 1 < count keeps the read of the sub-block inside the array; the sub-block's last two bytes
// are the little-endian loop count, and 0, 0 means for ever.
bool is_loop_block(const ExtensionBlock* blocks, int count, int at) {
    // The application block naming the extension, then its first sub-block: 1, loop count.
    return at + 1 < count && blocks[at].Function == APPLICATION_EXT_FUNC_CODE &&
           blocks[at].ByteCount == 11 && std::memcmp(blocks[at].Bytes, "NETSCAPE2.0", 11) == 0 &&
           blocks[at + 1].ByteCount == 3 && blocks[at + 1].Bytes[0] == 1 &&
           blocks[at + 1].Bytes[1] == 0 && blocks[at + 1].Bytes[2] == 0;
}

bool find_loop(const ExtensionBlock* blocks, int count) {
    for (int i = 0; i < count; ++i)
        if (is_loop_block(blocks, count, i)) return true;
    return false;
}

}  // namespace

bool read_gif_movie(const char* path, GifMovie* movie, std::string* problem,
                    bool (*on_image)(const GifMovie& movie, void* context), void* context) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path, &error);
    if (gif == nullptr) {
        *problem = std::string("cannot open: ") + GifErrorString(error);
        return false;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        *problem = std::string("cannot read: ") + GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return false;
    }
    *movie = GifMovie{gif->SWidth, gif->SHeight, false, {}, {}};
    // Starts black, which is what pixels covered by no image stay.
    movie->picture.assign(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
    // giflib files the looping block with the first image's extensions or with the trailing ones.
    movie->loops_for_ever = find_loop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    bool ok = true;
    for (int i = 0; ok && i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        if (find_loop(image.ExtensionBlocks, image.ExtensionBlockCount))
            movie->loops_for_ever = true;
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, -1, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &control);
        movie->images.push_back(GifImageInfo{d.Left, d.Top, d.Width, d.Height, control.DelayTime,
                                             control.DisposalMode, d.ColorMap != nullptr});
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        // An image reaching past the logical screen would index outside picture, so it ends the
        // read as a failure.
        if (map == nullptr || d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight) {
            *problem = "image " + std::to_string(i) + " has no colours or lies off the screen";
            ok = false;
            break;
        }
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                // Transparent pixels keep what earlier images put there; TransparentColor is
                // NO_TRANSPARENT_COLOR (-1) without one, which no index matches.
                if (index == control.TransparentColor) continue;
                if (index >= map->ColorCount) {
                    *problem = "image " + std::to_string(i) + " uses a colour it does not have";
                    ok = false;
                    break;
                }
                const GifColorType c = map->Colors[index];
                movie->picture[size_t(d.Top + y) * size_t(gif->SWidth) + size_t(d.Left + x)] =
                    uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
        }
        // The callback sees the image composed but not yet disposed, as a viewer would show it;
        // returning false stops the loop while the result stays true.
        if (ok && on_image != nullptr && !on_image(*movie, context)) break;
        // Only "leave in place" is needed for recordings; "restore to background" clears.
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = 0; y < d.Height; ++y)
                std::memset(&movie->picture[size_t(d.Top + y) * size_t(gif->SWidth) + d.Left], 0,
                            size_t(d.Width) * sizeof(uint32_t));
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}
