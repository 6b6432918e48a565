/*
 * Converts between packed 0xRRGGBB words and PNG files through libpng's simplified png_image
 * interface, which deals with the file and its stored format. Each pixel is unpacked to, or packed
 * from, three bytes in a temporary buffer.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cstring>

bool write_png_rgb(const char* path, const uint32_t* pixels, int32_t width, int32_t height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Frame recordings write hundreds of files: favour speed over the last bytes of size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // The top byte of each word is ignored and bytes go out in R, G, B order, so 0x123456 becomes
    // 0x12, 0x34, 0x56.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgb[3 * i] = uint8_t(pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(pixels[i]);
    }
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

bool read_png_rgb(const char* path, std::vector<uint32_t>* pixels, int32_t* width,
                  int32_t* height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) return false;
    // Setting the format after begin_read asks libpng to convert whatever the file holds to 8-bit
    // RGB, so PNG_IMAGE_SIZE then gives width*height*3 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    pixels->assign(size_t(*width) * size_t(*height), 0);
    for (size_t i = 0; i < pixels->size(); ++i) {
        (*pixels)[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return true;
}
