// PNG files of frames: what is written is read back unchanged.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/png.h"

namespace {

// Each name sits in the system temporary directory under a fixed file name, so the tests below
// remove what they create.
std::string tempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(Png, RoundTripKeepsEveryPixelAndTheSize)
{
    const int w = 37, h = 11; // odd sizes catch row-stride mistakes
    std::vector<uint32_t> pixels(size_t(w) * h);
    // Every channel varies differently with x and y, and alpha falls from 255 to 219 across the
    // row, so swapped channels, a transposed image or a dropped alpha would each change some
    // pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = pc::packRgba(uint8_t(x * 7), uint8_t(y * 23), uint8_t(x ^ y), uint8_t(255 - x));
    const std::string path = tempPath("kv520-png-roundtrip.png");
    ASSERT_TRUE(host::writePng(path, w, h, pixels));
    const auto back = host::readPng(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels, pixels);
    std::filesystem::remove(path);
}

TEST(Png, RefusesWhatItCannotDo)
{
    // Ten pixels is short of the 16 that 4x4 needs but exactly the 10 of 2x5, so the second write
    // can fail only on the missing directory.
    std::vector<uint32_t> pixels(10, pc::packRgba(1, 2, 3));
    EXPECT_FALSE(host::writePng(tempPath("kv520-png-short.png"), 4, 4, pixels)) << "too few pixels";
    EXPECT_FALSE(host::writePng("/nonexistent-dir/x.png", 2, 5, pixels));
    EXPECT_FALSE(host::readPng(tempPath("kv520-png-missing.png")).has_value());
    const std::string notPng = tempPath("kv520-png-not.png");
    // Plain text under a .png name, so readPng must reject it by its content and not by its file
    // name.
    FILE* f = std::fopen(notPng.c_str(), "w");
    std::fputs("plain text", f);
    std::fclose(f);
    EXPECT_FALSE(host::readPng(notPng).has_value());
    std::filesystem::remove(notPng);
}

} // namespace
