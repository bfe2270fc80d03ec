// Whole screens compared with reviewed pictures.
#include <gtest/gtest.h>

#include <string>

#include "support/golden.h"
#include "support/video_machine.h"

namespace {

using kvtest::VideoMachine;

// The 256 characters of the screen font in a 16 × 16 grid (row = high nibble) over the 16 colours of the
// standard palette, each bar labelled with its colour number in the opposite colour.
TEST(ScreenGolden, FontAndPaletteOnVga)
{
    VideoMachine pc(pc::Adapter::vga);
    pc.graphics(1);
    pc::setTextJustify(pc::leftText, pc::topText);
    for (int c = 0; c < 256; ++c) {
        const char ch = char(c);
        pc::outTextXY(40 + 12 * (c % 16), 20 + 12 * (c / 16), std::string(1, ch));
    }
    for (int i = 0; i < 16; ++i) {
        pc::setFillStyle(pc::solidFill, i);
        pc::bar(280, 20 + 18 * i, 600, 35 + 18 * i);
        pc::setColor(15 - i);
        pc::setTextJustify(pc::centreText, pc::centreText);
        pc::outTextXY(440, 28 + 18 * i, "COLOUR " + std::to_string(i));
    }
    pc::setColor(15);
    pc::rectangle(30, 10, 236, 216);
    EXPECT_TRUE(kvtest::matchesGolden(pc.frame(), "platform/golden/vga-font-and-palette.png"));
}

} // namespace
