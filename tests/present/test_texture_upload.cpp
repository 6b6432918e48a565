/*
 * Tests upload_with_fallbacks, which tries a direct texture upload, then a power-of-two padded
 * one, then mipmaps. It calls them through callbacks that share a context pointer, here a FakeGl
 * that records each upload size and the last pixels. Message boxes are scripted, so any alerts are
 * collected for checking rather than shown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "present/hardware_image.h"
#include "present/texture_upload.h"
#include "support/message_boxes.h"

namespace {

// A GL stand-in that takes only textures up to a size limit, optionally only power-of-two
// ones, and records what it was given.
struct FakeGl {
    int32_t max_size;
    bool power_of_two_only;
    int32_t mipmap_error;
    std::vector<std::pair<int32_t, int32_t>> uploads{};
    std::vector<uint32_t> last_upload{};
    int mipmap_calls = 0;
};

// Records every attempt before deciding, so refused tries still count. It refuses sizes above
// max_size and, when power_of_two_only is set, sizes that are not powers of two.
bool fake_upload(void* context, const uint32_t* pixels, int32_t w, int32_t h) {
    auto* gl = static_cast<FakeGl*>(context);
    gl->uploads.emplace_back(w, h);
    auto is_pow2 = [](int32_t n) { return (n & (n - 1)) == 0; };
    if (w > gl->max_size || h > gl->max_size) return false;
    if (gl->power_of_two_only && !(is_pow2(w) && is_pow2(h))) return false;
    gl->last_upload.assign(pixels, pixels + size_t(w) * h);
    return true;
}

// The returned code decides the alerts: 0 raises none, while 1281 raises two.
int32_t fake_mipmaps(void* context, const uint32_t*, int32_t, int32_t) {
    auto* gl = static_cast<FakeGl*>(context);
    ++gl->mipmap_calls;
    return gl->mipmap_error;
}

class TextureUpload : public ::testing::Test {
protected:
    void SetUp() override { use_scripted_boxes(); }
    UploadResult upload(FakeGl& gl, const std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
        return upload_with_fallbacks({fake_upload, fake_mipmaps, &gl}, pixels.data(), w, h);
    }
};

TEST_F(TextureUpload, AcceptedSizeIsUploadedDirectly) {
    FakeGl gl{4096, false, 0};
    std::vector<uint32_t> pixels(640 * 400, 7);
    UploadResult r = upload(gl, pixels, 640, 400);
    EXPECT_EQ(r.upload_mode, UPLOAD_DIRECT);
    EXPECT_EQ(gl.uploads.size(), 1u);
}

TEST_F(TextureUpload, RejectedSizeFallsBackToAPaddedTexture) {
    // 3 x 2 is refused as not a power of two, so the second try pads it to 4 x 2 by repeating the
    // last column.
    FakeGl gl{4096, true, 0};
    std::vector<uint32_t> pixels(3 * 2);
    for (int i = 0; i < 6; ++i) pixels[i] = uint32_t(i + 1);
    UploadResult r = upload(gl, pixels, 3, 2);
    EXPECT_EQ(r.upload_mode, UPLOAD_POWER_OF_TWO);
    EXPECT_EQ(r.texture_width, 4);
    EXPECT_EQ(r.texture_height, 2);
    ASSERT_EQ(gl.uploads.size(), 2u);
    const std::vector<uint32_t> expected = {1, 2, 3, 3, 4, 5, 6, 6};
    EXPECT_EQ(gl.last_upload, expected);
    EXPECT_TRUE(scripted_boxes().shown.empty());
}

TEST_F(TextureUpload, TooLargeEvenPaddedFallsBackToMipmaps) {
    // 1500 exceeds the 1024 limit, and so does its padded width 2048, so only mipmaps remain.
    FakeGl gl{1024, false, 0};
    std::vector<uint32_t> pixels(1500 * 2, 1);
    UploadResult r = upload(gl, pixels, 1500, 2);
    EXPECT_EQ(r.upload_mode, UPLOAD_MIPMAPS);
    EXPECT_EQ(r.texture_width, 1500);
    EXPECT_EQ(gl.mipmap_calls, 1);
    EXPECT_TRUE(scripted_boxes().shown.empty());
}

TEST_F(TextureUpload, FailingMipmapsRaiseTwoAlerts) {
    // A limit of 0 refuses both uploads, and the mipmap error then shows two alerts: the message
    // first, then the code.
    FakeGl gl{0, false, 1281};
    std::vector<uint32_t> pixels(4, 1);
    UploadResult r = upload(gl, pixels, 2, 2);
    EXPECT_EQ(r.upload_mode, UPLOAD_MIPMAPS);
    const auto& shown = scripted_boxes().shown;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "gluBuild2DMipmaps failed");
    EXPECT_EQ(shown[1].text, "1281");
    EXPECT_EQ(shown[1].title, "Alert");
}

}  // namespace
