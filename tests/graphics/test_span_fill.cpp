// The run-by-run flood fill against the breadth-first reference: the same pixels on random
// pictures, mazes and noise, in palette and true-colour images, in views with origins, and
// what is left when its list of runs cannot grow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "screen/coordinates.h"
#include "graphics/flood_fill.h"
#include "screen/pixels.h"
#include "graphics/reference_flood_fill.h"
#include "graphics/span_fill.h"
#include "support/image_fixture.h"

namespace {

constexpr int32_t TRUE_COLOUR = 32;
constexpr uint32_t GIVEN = FILL_COLOUR_GIVEN | FILL_BORDER_GIVEN;

enum class Kind { NOISE, MAZE, COMB, RINGS };

// A picture of `kind` with values from `palette` (border = palette[0]); seeded, so every run
// draws the same one.
template <typename Pixel>
std::vector<Pixel> make_picture(Kind kind, int32_t width, int32_t height, uint32_t seed,
                                const std::vector<Pixel>& palette, int density_percent) {
    std::mt19937 random(seed);
    std::vector<Pixel> pixels(size_t(width) * height);
    auto other = [&] { return palette[1 + random() % (palette.size() - 1)]; };
    for (Pixel& p : pixels) p = other();
    const Pixel wall = palette[0];
    auto at = [&](int32_t x, int32_t y) -> Pixel& { return pixels[size_t(y) * width + x]; };
    switch (kind) {
        case Kind::NOISE:
            for (Pixel& p : pixels) {
                if (int(random() % 100) < density_percent) p = wall;
            }
            break;
        case Kind::MAZE: {
            // Walls everywhere, then corridors carved by a random depth-first walk over the
            // cells at odd positions.
            for (Pixel& p : pixels) p = wall;
            std::vector<std::pair<int32_t, int32_t>> stack{{1, 1}};
            at(1, 1) = other();
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                int32_t options[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
                std::shuffle(std::begin(options), std::end(options), random);
                bool moved = false;
                for (auto& o : options) {
                    const int32_t nx = cx + o[0], ny = cy + o[1];
                    if (nx < 1 || ny < 1 || nx >= width - 1 || ny >= height - 1) continue;
                    if (at(nx, ny) != wall) continue;
                    at(cx + o[0] / 2, cy + o[1] / 2) = other();
                    at(nx, ny) = other();
                    stack.push_back({nx, ny});
                    moved = true;
                    break;
                }
                if (!moved) stack.pop_back();
            }
            // A few holes, so that the region also reaches the image's edges.
            for (int i = 0; i < density_percent; ++i) {
                at(int32_t(random() % width), int32_t(random() % height)) = other();
            }
            break;
        }
        case Kind::COMB:
            // Open rows, and between them rows open only at every other column: many short
            // runs under every long one, runs that reach left past their parent.
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    if (y % 2 == 1 && (x + y / 2) % 2 == 1) at(x, y) = wall;
                }
            }
            break;
        case Kind::RINGS:
            // Concentric square rings with a gap each, alternating sides: a spiral path.
            for (int32_t r = 1; 2 * r < std::min(width, height); r += 2) {
                for (int32_t x = r; x < width - r; ++x) {
                    at(x, r) = wall;
                    at(x, height - 1 - r) = wall;
                }
                for (int32_t y = r; y < height - r; ++y) {
                    at(r, y) = wall;
                    at(width - 1 - r, y) = wall;
                }
                at(r % 4 == 1 ? r : width - 1 - r, height / 2) = other();
            }
            break;
    }
    return pixels;
}

struct FillCase {
    Kind kind;
    int32_t width, height;
    int density;
    // The view (inclusive) and its origin; a whole-image view when right is -1.
    int32_t left, top, right, bottom, origin_x, origin_y;
};

const FillCase CASES[] = {
    {Kind::NOISE, 640, 480, 0, 0, 0, -1, 0, 0, 0},   {Kind::NOISE, 640, 480, 30, 0, 0, -1, 0, 0, 0},
    {Kind::NOISE, 640, 480, 42, 0, 0, -1, 0, 0, 0},  {Kind::NOISE, 37, 23, 20, 0, 0, -1, 0, 0, 0},
    {Kind::NOISE, 101, 67, 35, 5, 3, 90, 60, 7, -2}, {Kind::MAZE, 641, 479, 50, 0, 0, -1, 0, 0, 0},
    {Kind::MAZE, 99, 61, 10, 17, 9, 80, 50, -3, 4},  {Kind::COMB, 640, 480, 0, 0, 0, -1, 0, 0, 0},
    {Kind::COMB, 83, 45, 0, 1, 2, 70, 40, 0, 0},     {Kind::RINGS, 200, 150, 0, 0, 0, -1, 0, 0, 0},
    {Kind::RINGS, 64, 64, 0, 3, 5, 60, 50, 10, 10},
};

class SpanFill : public ::testing::TestWithParam<FillCase> {
protected:
    void SetUp() override { start_image_test(); }
    void TearDown() override {
        pending_error = 0;
        span_list_realloc = std::realloc;
    }

    // Sets the case's view on the image; returns it bounded as the fill bounds it.
    ReferenceView apply_view(Image* image, const FillCase& c) {
        if (c.right < 0) return ReferenceView{0, 0, image->width - 1, image->height - 1};
        use_view(image, c.left, c.top, c.right, c.bottom, c.origin_x, c.origin_y);
        return ReferenceView{c.left, c.top, c.right, c.bottom};
    }
};

// Start points: spread over the view, some on the border colour, some outside the view.
std::vector<std::pair<int32_t, int32_t>> start_points(const FillCase& c, int32_t width,
                                                      int32_t height, uint32_t seed) {
    std::mt19937 random(seed * 7 + 1);
    std::vector<std::pair<int32_t, int32_t>> points{{1, 1}, {width / 2, height / 2}};
    for (int i = 0; i < 6; ++i) {
        points.push_back({int32_t(random() % width), int32_t(random() % height)});
    }
    return points;
}

TEST_P(SpanFill, PalettePixelsMatchTheWave) {
    const FillCase c = GetParam();
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        Image* image = make_screen(12, c.width, c.height);
        const ReferenceView view = apply_view(image, c);
        // Colours above the 4-bit mask: the border 0x14 is index 4, the fill 0x1A index 10.
        const std::vector<uint8_t> palette{4, 0, 1, 2, 7, 10, 15};
        for (auto [x, y] : start_points(c, c.width, c.height, seed)) {
            std::vector<uint8_t> picture =
                make_picture<uint8_t>(c.kind, c.width, c.height, seed, palette, c.density);
            std::memcpy(image->pixels, picture.data(), picture.size());
            std::vector<uint8_t> expected = picture;
            reference_flood_fill<uint8_t>(expected, c.width, view, x, y, 4,
                                          [](uint8_t) { return uint8_t(10); });
            const float fx = float(x - (c.right < 0 ? 0 : c.origin_x));
            const float fy = float(y - (c.right < 0 ? 0 : c.origin_y));
            flood_fill(fx, fy, 0x1A, 0x14, 0, GIVEN);
            ASSERT_EQ(std::memcmp(image->pixels, expected.data(), expected.size()), 0)
                << "seed " << seed << " start " << x << "," << y;
            EXPECT_EQ(image->last_x, fx);
            EXPECT_EQ(image->last_y, fy);
            EXPECT_EQ(image->draw_colour, 10u);
        }
        EXPECT_EQ(pending_error.load(), 0);
    }
}

TEST_P(SpanFill, TrueColourPixelsMatchTheWave) {
    const FillCase c = GetParam();
    const std::vector<uint32_t> palette{0xFF0000FF, 0xFF0000FE, 0x00000000,
                                        0x80FFFFFF, 0xFF123456, 0x7F00FF00};
    for (const bool blend_off : {true, false}) {
        for (const uint32_t fill : {0xFF00FF00u, 0x80FFFFFFu, 0x3C102030u, 0x00FFFFFFu}) {
            Image* image = make_screen(TRUE_COLOUR, c.width, c.height);
            image->blend_off = blend_off;
            const ReferenceView view = apply_view(image, c);
            std::vector<uint32_t> picture =
                make_picture<uint32_t>(c.kind, c.width, c.height, fill, palette, c.density);
            std::memcpy(image->pixels, picture.data(), picture.size() * 4);
            std::vector<uint32_t> expected = picture;
            const int32_t x = c.width / 3, y = c.height / 3;
            reference_flood_fill<uint32_t>(
                expected, c.width, view, x, y, palette[0],
                [&](uint32_t old) { return blend_off ? fill : blend_colour(fill, old); });
            flood_fill(float(x - (c.right < 0 ? 0 : c.origin_x)),
                       float(y - (c.right < 0 ? 0 : c.origin_y)), fill, palette[0], 0, GIVEN);
            ASSERT_EQ(std::memcmp(image->pixels, expected.data(), expected.size() * 4), 0)
                << "blend_off " << blend_off << " fill " << std::hex << fill;
            EXPECT_EQ(image->draw_colour, fill);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SpanFill, ::testing::ValuesIn(CASES));

// A span list that cannot grow: error 7, the region painted as far as it got (a part of the
// right region, nothing else), and the next fill as good as ever.
void* refuse_to_grow(void*, size_t) {
    return nullptr;
}

TEST(SpanFillMemory, OutOfMemoryStopsWithAPartOfTheRegionAndStaysUsable) {
    start_image_test();
    // A comb wider and taller than any other fill here leaves more runs waiting at once than
    // the list has ever held, so it must grow.
    const FillCase c{Kind::COMB, 4096, 300, 0, 0, 0, -1, 0, 0, 0};
    Image* image = make_screen(12, c.width, c.height);
    const std::vector<uint8_t> palette{4, 0, 1};
    const std::vector<uint8_t> picture =
        make_picture<uint8_t>(c.kind, c.width, c.height, 5, palette, 0);
    std::memcpy(image->pixels, picture.data(), picture.size());
    std::vector<uint8_t> expected = picture;
    const std::vector<uint8_t> region =
        reference_flood_fill<uint8_t>(expected, c.width, ReferenceView{0, 0, 4095, 299}, 0, 0, 4,
                                      [](uint8_t) { return uint8_t(10); });

    span_list_realloc = refuse_to_grow;
    flood_fill(0, 0, 10, 4, 0, GIVEN);
    EXPECT_EQ(pending_error.load(), 7);
    size_t painted = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (image->pixels[i] == picture[i]) continue;
        ASSERT_TRUE(region[i]) << "pixel " << i << " lies outside the region";
        ASSERT_EQ(image->pixels[i], 10) << i;
        ++painted;
    }
    EXPECT_GT(painted, 0u);
    EXPECT_LT(painted, size_t(std::count(region.begin(), region.end(), 1)));

    // Usable again: the examined map was cleared, the same fill now paints the whole region.
    pending_error = 0;
    span_list_realloc = std::realloc;
    std::memcpy(image->pixels, picture.data(), picture.size());
    flood_fill(0, 0, 10, 4, 0, GIVEN);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(std::memcmp(image->pixels, expected.data(), expected.size()), 0);
}

}  // namespace
