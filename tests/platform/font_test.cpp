// The 8×8 screen font: code page 437 glyphs where the program relies on their shapes.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>

#include "platform/font8x8.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

int ink(const Glyph& g)
{
    int n = 0;
    for (uint8_t row : g) n += std::popcount(row);
    return n;
}

TEST(Font8x8, BlanksAreEmptyAndLettersAreNot)
{
    EXPECT_EQ(ink(pc::font8x8[' ']), 0);
    EXPECT_EQ(ink(pc::font8x8[0x00]), 0);
    EXPECT_EQ(ink(pc::font8x8[0xFF]), 0) << "FFh is a non-breaking blank";
    for (int c : {'A', 'Z', 'a', 'z', '0', '9', '.', '/', '~', '='}) EXPECT_GT(ink(pc::font8x8[c]), 0) << char(c);
}

// Every character but the three blanks has a shape of its own: a console font that shows one character
// in another's shape (single lines for double ones, a Latin letter for a Greek one) is caught here.
TEST(Font8x8, EveryVisibleCharacterHasItsOwnShape)
{
    std::map<Glyph, int> owner;
    for (int c = 0x01; c <= 0xFE; ++c) {
        if (c == 0x20) continue;
        const auto [it, fresh] = owner.emplace(pc::font8x8[c], c);
        EXPECT_TRUE(fresh) << std::hex << c << "h looks like " << it->second << "h";
        EXPECT_GT(ink(pc::font8x8[c]), 0) << std::hex << c << "h";
    }
}

TEST(Font8x8, CodePage437Symbols)
{
    const Glyph& micro = pc::font8x8[0xE6];
    EXPECT_NE(micro, pc::font8x8['u']);
    EXPECT_NE(micro[7], 0) << "µ has a descender";
    EXPECT_EQ(pc::font8x8['u'][7], 0);
    // Degree sign F8h: a small ring in the upper half.
    const Glyph& degree = pc::font8x8[0xF8];
    EXPECT_GT(ink(degree), 0);
    EXPECT_EQ(degree[5] | degree[6] | degree[7], 0);
    // Block elements: full block, lower half, upper half.
    EXPECT_EQ(ink(pc::font8x8[0xDB]), 64);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(pc::font8x8[0xDC][r], r < 4 ? 0x00 : 0xFF) << r;
        EXPECT_EQ(pc::font8x8[0xDF][r], r < 4 ? 0xFF : 0x00) << r;
    }
    // The arrows 18h … 1Bh used in the colour menu's hint are four different glyphs, none blank.
    std::set<Glyph> arrows;
    for (int c = 0x18; c <= 0x1B; ++c) {
        EXPECT_GT(ink(pc::font8x8[c]), 0);
        arrows.insert(pc::font8x8[c]);
    }
    EXPECT_EQ(arrows.size(), 4u);
    // The pointer triangles differ from the arrows that share their direction.
    EXPECT_NE(pc::font8x8[0x10], pc::font8x8[0x1A]);
    EXPECT_NE(pc::font8x8[0x1E], pc::font8x8[0x18]);
}

} // namespace
