// gif-check: reads a recording back with giflib and tells what a viewer would show, for the
// end-to-end tests.
//
//   gif-check FILE.gif [--last OUT.png] [--frames DIR]
//
// Prints the screen size, the number of images, whether it loops, every delay and their sum.
// --last writes the picture after the last image. --frames compares the picture after each
// image with the PNG frames in DIR (as --frames of the runner writes them, in name order, a
// frame equal to the one before it skipped; a smaller frame on black): the same pictures in the
// same order, or status 1.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png_file.h"
#include "runner/gif_reader.h"

namespace {

struct FrameCheck {
    std::vector<std::string> files;
    size_t next;
    std::vector<uint32_t> previous;
    std::string problem;
};

bool next_distinct_frame(FrameCheck* check, std::vector<uint32_t>* pixels, int32_t* width,
                         int32_t* height, std::string* name) {
    while (check->next < check->files.size()) {
        *name = check->files[check->next++];
        if (!read_png_rgb(name->c_str(), pixels, width, height)) {
            check->problem = "cannot read " + *name;
            return false;
        }
        if (*pixels != check->previous) {
            check->previous = *pixels;
            return true;
        }
    }
    return false;
}

bool compare_with_frame(const GifMovie& movie, void* context) {
    auto* check = static_cast<FrameCheck*>(context);
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    std::string name;
    const size_t image = movie.images.size() - 1;
    if (!next_distinct_frame(check, &pixels, &width, &height, &name)) {
        if (check->problem.empty())
            check->problem = "image " + std::to_string(image) + " has no frame left to match";
        return false;
    }
    // A smaller frame (the text screen before the graphics screen) sits on black.
    std::vector<uint32_t> expected(movie.picture.size(), 0);
    for (int32_t y = 0; y < height && y < movie.height; ++y)
        for (int32_t x = 0; x < width && x < movie.width; ++x)
            expected[size_t(y) * size_t(movie.width) + size_t(x)] =
                pixels[size_t(y) * size_t(width) + size_t(x)];
    if (width > movie.width || height > movie.height || expected != movie.picture) {
        check->problem = "the picture after image " + std::to_string(image) + " is not " + name;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* gif_path = nullptr;
    const char* last_png = nullptr;
    const char* frames_dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--last") == 0 && i + 1 < argc) {
            last_png = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames_dir = argv[++i];
        } else if (gif_path == nullptr && argv[i][0] != '-') {
            gif_path = argv[i];
        } else {
            std::fprintf(stderr, "usage: gif-check FILE.gif [--last OUT.png] [--frames DIR]\n");
            return 2;
        }
    }
    if (gif_path == nullptr) {
        std::fprintf(stderr, "usage: gif-check FILE.gif [--last OUT.png] [--frames DIR]\n");
        return 2;
    }

    FrameCheck check{{}, 0, {}, {}};
    if (frames_dir != nullptr) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(frames_dir, ec))
            if (entry.path().extension() == ".png") check.files.push_back(entry.path().string());
        std::sort(check.files.begin(), check.files.end());
    }
    GifMovie movie;
    std::string problem;
    const bool ok = read_gif_movie(gif_path, &movie, &problem,
                                   frames_dir != nullptr ? compare_with_frame : nullptr, &check);
    if (!ok) {
        std::fprintf(stderr, "gif-check: %s: %s\n", gif_path, problem.c_str());
        return 1;
    }
    long long total = 0;
    size_t local = 0;
    std::printf("screen %dx%d\nimages %zu\nloop %s\ndelays", movie.width, movie.height,
                movie.images.size(), movie.loops_for_ever ? "forever" : "no");
    for (const GifImageInfo& image : movie.images) {
        std::printf(" %d", image.delay_cs);
        total += image.delay_cs;
        local += image.local_colours ? 1 : 0;
    }
    std::printf("\ntotal_cs %lld\nlocal_colour_tables %zu\n", total, local);
    if (last_png != nullptr &&
        !write_png_rgb(last_png, movie.picture.data(), movie.width, movie.height)) {
        std::fprintf(stderr, "gif-check: cannot write %s\n", last_png);
        return 1;
    }
    if (frames_dir != nullptr) {
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        std::string name;
        if (check.problem.empty() && next_distinct_frame(&check, &pixels, &width, &height, &name))
            check.problem = "frame " + name + " has no image";
        if (!check.problem.empty()) {
            std::fprintf(stderr, "gif-check: %s\n", check.problem.c_str());
            return 1;
        }
        std::printf("frames match %zu\n", movie.images.size());
    }
    return 0;
}
