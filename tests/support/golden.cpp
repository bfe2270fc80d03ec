// Comparison of frames with reviewed PNG files.
#include "support/golden.h"

#include <cstdlib>
#include <string_view>

#include "host/png.h"

namespace kvtest {

namespace {

// Turns the golden's path into the path of its failure picture: "a/x.png" becomes
// "a/x-ACTUAL.png", while a path without the extension, or one that is only ".png", gets
// "-ACTUAL.png" appended whole, so "a/x" becomes "a/x-ACTUAL.png".
std::string actualPathOf(const std::string& golden)
{
    const std::string_view ext = ".png";
    if (golden.size() > ext.size() && golden.ends_with(ext))
        return golden.substr(0, golden.size() - ext.size()) + "-ACTUAL.png";
    return golden + "-ACTUAL.png";
}

} // namespace

::testing::AssertionResult matchesGolden(const pc::Frame& frame, const std::string& goldenPath)
{
    // goldenPath is joined onto KV_TEST_DATA, so callers pass it relative to the tests folder.
    const std::string golden = std::string(KV_TEST_DATA) + "/" + goldenPath;
    const char* update = std::getenv("KV_UPDATE_GOLDEN");
    // Only the exact value "1" switches to writing; an unset variable or any other value compares.
    if (update && std::string_view(update) == "1") {
        if (!host::writePng(golden, frame.width, frame.height, frame.pixels))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    const std::string actual = actualPathOf(golden);
    // Each failure below writes the frame to the -ACTUAL file before failing, so it can be looked
    // at; that write's result is not checked.
    const auto fail = [&](const std::string& why) {
        host::writePng(actual, frame.width, frame.height, frame.pixels);
        return ::testing::AssertionFailure() << why << "; this frame is in " << actual;
    };
    const auto expected = host::readPng(golden);
    if (!expected) return fail("no golden " + golden + " (KV_UPDATE_GOLDEN=1 creates it)");
    // Checking the size first keeps the pixel loop's indexes inside expected's pixels.
    if (expected->width != frame.width || expected->height != frame.height)
        return fail("golden is " + std::to_string(expected->width) + "x" + std::to_string(expected->height) +
                    ", frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
    // The index splits into column and row: at width 640, i = 1283 reports (3, 2).
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        if (frame.pixels[i] != expected->pixels[i])
            return fail("first difference at (" + std::to_string(i % frame.width) + ", " +
                        std::to_string(i / frame.width) + ")");
    // On a match, an -ACTUAL left by an earlier failing run is deleted; remove failing because
    // there is none is ignored.
    std::remove(actual.c_str());
    return ::testing::AssertionSuccess();
}

} // namespace kvtest
