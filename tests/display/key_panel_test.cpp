// The key panel: frames of both layouts, the highlight and its moves, labels on the highlight, the
// mouse hit test and the change of layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graph.h"
#include "support/golden.h"
#include "support/display/trace_screen.h"
#include "ui/key_panel.h"

namespace {

using kvtest::TraceScreen;
using pc::Adapter;

// A pixel inside key k's highlight bar, off its label.
bool highlighted(TraceScreen& screen, int16_t layout, int key)
{
    // Probes a pixel four columns inside the key's right end and two rows above its base line,
    // where the highlight bar is but the label text is not.
    const kv::KeyGeometry g = kv::keyGeometry(layout, key);
    return screen.pixel(g.x0 + g.width - 4, g.base - 2) != 0;
}

// Lists every key of the layout, 1 to keyCount, whose probe pixel is lit; the tests expect exactly
// one.
std::vector<int> highlightedKeys(TraceScreen& screen, int16_t layout)
{
    std::vector<int> keys;
    for (int k = 1; k <= kv::keyCount(layout); ++k)
        if (highlighted(screen, layout, k)) keys.push_back(k);
    return keys;
}

// Checks single pixels of the advanced layout on VGA. Frame tops lie frameRise (12) rows above the
// base line, so key 1's is row 298 and key 18's, based at 346, is row 334.
TEST(KeyPanel, FramesOfTheAdvancedLayout)
{
    TraceScreen screen(Adapter::vga);
    kv::drawKeyPanel(screen.record());
    // Key 1: x0 = 3, base line 310 (maxY − 39).
    struct Case {
        int x, y, colour;
        const char* what;
    } cases[] = {
        {4, 298, 15, "frame top starts at x0 + 1"},   {98, 298, 15, "and ends at x0 + 95"},
        {3, 298, 0, "no corner on the frame top"},     {3, 299, 15, "the corner dot"},
        {2, 300, 15, "left edge from b − 10"},         {2, 309, 15, "to b − 1"},
        {2, 299, 0, "not above"},                      {2, 310, 0, "nor below"},
        {3, 310, 15, "shadow under the key from x0"},  {3, 311, 0, "the second shadow line starts at x0 + 1"},
        {99, 312, 15, "shadow lines end at x0 + 96"},  {100, 312, 15, "the right shadow's third line"},
        {100, 300, 15, "runs up to the frame top + 2"}, {100, 299, 0, "and no higher"},
        {50, 305, 0, "the key's inside is clear"},     {110, 298, 15, "key 2 starts at 109 + 1"},
        {534, 346 - 12, 15, "key 18's frame top"},      {50, 296, 0, "nothing above the panel"},
    };
    for (const Case& c : cases) EXPECT_EQ(screen.pixel(c.x, c.y), c.colour) << c.what << " (" << c.x << "," << c.y << ")";
}

TEST(KeyPanel, GeometryOfBothLayouts)
{
    TraceScreen screen(Adapter::vga);
    struct Case {
        int16_t layout;
        int key, x0, base, width, rise;
    } cases[] = {
        {kv::kAdvancedMenu, 1, 3, 310, 95, 12},   {kv::kAdvancedMenu, 6, 533, 310, 95, 12},
        {kv::kAdvancedMenu, 7, 3, 328, 95, 12},   {kv::kAdvancedMenu, 18, 533, 346, 95, 12},
        {kv::kSimpleMenu, 1, 3, 320, 150, 18},    {kv::kSimpleMenu, 4, 480, 320, 150, 18},
        {kv::kSimpleMenu, 5, 3, 346, 150, 18},    {kv::kSimpleMenu, 8, 480, 346, 150, 18},
    };
    for (const Case& c : cases) {
        const kv::KeyGeometry g = kv::keyGeometry(c.layout, c.key);
        EXPECT_EQ(g.x0, c.x0) << c.layout << "/" << c.key;
        EXPECT_EQ(g.base, c.base) << c.layout << "/" << c.key;
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.frameRise, c.rise);
    }
}

TEST(KeyPanel, ArrowKeysMoveTheHighlight)
{
    // Right and Left step by one across row ends (6 → 7, 7 → 6) but stop at the first and last
    // key. Up and Down step by a row, six keys in the advanced layout and four in the simple one,
    // and stay put when that would leave the layout (14 + 6 = 20 > 18). Home leaves key 5 where it
    // is.
    struct Case {
        int16_t layout;
        int from, code, to;
    } cases[] = {
        {kv::kAdvancedMenu, 6, kv::kKeyRight, 7},  {kv::kAdvancedMenu, 18, kv::kKeyRight, 18},
        {kv::kAdvancedMenu, 3, kv::kKeyUp, 3},     {kv::kAdvancedMenu, 1, kv::kKeyLeft, 1},
        {kv::kAdvancedMenu, 7, kv::kKeyLeft, 6},   {kv::kAdvancedMenu, 12, kv::kKeyDown, 18},
        {kv::kAdvancedMenu, 14, kv::kKeyDown, 14}, {kv::kAdvancedMenu, 9, kv::kKeyUp, 3},
        {kv::kSimpleMenu, 6, kv::kKeyUp, 2},       {kv::kSimpleMenu, 6, kv::kKeyDown, 6},
        {kv::kSimpleMenu, 4, kv::kKeyRight, 5},    {kv::kSimpleMenu, 8, kv::kKeyRight, 8},
        {kv::kSimpleMenu, 2, kv::kKeyDown, 6},     {kv::kSimpleMenu, 5, kv::kKeyHome, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + ": " + std::to_string(c.from) + " code " + std::to_string(c.code));
        TraceScreen screen(Adapter::vga);
        kv::DeviceRecord& r = screen.record();
        r.menuLayout = c.layout;
        kv::drawKeyPanel(r);
        // toggleKeyHighlight takes the key by reference, so a copy is passed. The panel's marked
        // item is set to the lit key, the one the move takes the highlight away from.
        int start = c.from;
        kv::toggleKeyHighlight(r, start);
        kv::keyPanel.markedItem = int16_t(c.from);
        EXPECT_EQ(kv::moveKeySelection(r, c.code, c.from), c.to);
        // Exactly one key stays lit, so the move cleared the old highlight as well as drawing the
        // new one.
        EXPECT_EQ(highlightedKeys(screen, c.layout), std::vector<int>{c.to});
        EXPECT_EQ(kv::keyPanel.markedItem, c.to);
    }
}

TEST(KeyPanel, AMouseChoiceMovesTheHighlightFromTheMarkedKey)
{
    TraceScreen screen(Adapter::vga);
    kv::DeviceRecord& r = screen.record();
    kv::drawKeyPanel(r);
    int marked = 3;
    kv::toggleKeyHighlight(r, marked);
    kv::keyPanel.markedItem = 3;
    // A panel choice passes the chosen key, 11, as the target, and the highlight moves there from
    // the marked key 3.
    EXPECT_EQ(kv::moveKeySelection(r, kv::kPanelChoice, 11), 11);
    EXPECT_EQ(highlightedKeys(screen, kv::kAdvancedMenu), std::vector<int>{11});
    EXPECT_EQ(kv::keyPanel.markedItem, 11);
    // Choosing the marked key again must not toggle its highlight off.
    EXPECT_EQ(kv::moveKeySelection(r, kv::kPanelChoice, 11), 11) << "the same key again";
    EXPECT_EQ(highlightedKeys(screen, kv::kAdvancedMenu), std::vector<int>{11}) << "keeps its highlight";

    // Twice toggled is no highlight; a key beyond the layout is limited and written back.
    int beyond = 25;
    kv::toggleKeyHighlight(r, beyond);
    // The clamped value comes back through the reference, so the second toggle below hits key 18
    // again and leaves it dark.
    EXPECT_EQ(beyond, 18);
    kv::toggleKeyHighlight(r, beyond);
    EXPECT_EQ(highlightedKeys(screen, kv::kAdvancedMenu), std::vector<int>{11});
}

TEST(KeyPanel, HitTestOfBothLayouts)
{
    // Counted up from maxY, the advanced panel's rows are the bands 0–24, 25–42 and 43–60, with no
    // key above 60, and its first column ends at x 99. The simple panel's rows are 0–30 and 31–56,
    // and its first column ends at x 152. The CGA and Hercules cases check these bands against a
    // different maxY.
    struct Case {
        Adapter adapter;
        int16_t layout;
        int x, fromBottom; // y = maxY − fromBottom
        int key;           // 0: any value ≤ 0
    } cases[] = {
        {Adapter::vga, kv::kAdvancedMenu, 477, 0, 17},   {Adapter::vga, kv::kAdvancedMenu, 0, 0, 13},
        {Adapter::vga, kv::kAdvancedMenu, 639, 6, 18},   {Adapter::vga, kv::kAdvancedMenu, 100, 7, 14},
        {Adapter::vga, kv::kAdvancedMenu, 99, 24, 13},   {Adapter::vga, kv::kAdvancedMenu, 99, 25, 7},
        {Adapter::vga, kv::kAdvancedMenu, 100, 42, 8},   {Adapter::vga, kv::kAdvancedMenu, 100, 43, 2},
        {Adapter::vga, kv::kAdvancedMenu, 639, 60, 6},   {Adapter::vga, kv::kAdvancedMenu, 639, 61, 0},
        {Adapter::vga, kv::kAdvancedMenu, 300, 200, 0},  {Adapter::cga, kv::kAdvancedMenu, 530, 0, 18},
        {Adapter::vga, kv::kSimpleMenu, 0, 0, 5},        {Adapter::vga, kv::kSimpleMenu, 639, 4, 8},
        {Adapter::vga, kv::kSimpleMenu, 152, 30, 5},     {Adapter::vga, kv::kSimpleMenu, 153, 31, 2},
        {Adapter::vga, kv::kSimpleMenu, 320, 56, 3},     {Adapter::vga, kv::kSimpleMenu, 639, 57, 0},
        {Adapter::hercules, kv::kSimpleMenu, 719, 0, 8}, {Adapter::cga, kv::kSimpleMenu, 400, 40, 3},
    };
    for (const Case& c : cases) {
        TraceScreen screen(c.adapter);
        kv::DeviceRecord& r = screen.record();
        r.menuLayout = c.layout;
        // Giving y as an offset from maxY lets the same bands be checked on adapters of different
        // height; only the left button is pressed.
        const kv::MouseSample press{kv::kLeftButton, int16_t(c.x), int16_t(pc::getMaxY() - c.fromBottom)};
        const int key = kv::panelKeyAt(r, press);
        if (c.key == 0)
            EXPECT_LE(key, 0) << c.x << ", maxY − " << c.fromBottom;
        else
            EXPECT_EQ(key, c.key) << c.x << ", maxY − " << c.fromBottom;
    }
}

TEST(KeyPanel, TheSelectedKeysLabelReadsOnItsHighlight)
{
    TraceScreen screen(Adapter::vga);
    kv::DeviceRecord& r = screen.record();
    kv::drawKeyPanel(r);
    // Key 2 is made the selected item and highlighted, then keys 2 and 3 get the same label, so
    // any difference between them comes from the highlight.
    kv::keyPanel.selectedItem = 2;
    int selected = 2;
    kv::toggleKeyHighlight(r, selected);
    kv::writeKeyLabel(r, 2, "MEASURE   ");
    kv::writeKeyLabel(r, 3, "MEASURE   ");
    // Writing a label leaves the drawing colour at the foreground index.
    EXPECT_EQ(pc::getColor(), kv::graphicsState.foregroundIndex);
    // Inside the label's box, key 2 shows the negative of key 3: dark letters on the light bar.
    const kv::KeyGeometry g2 = kv::keyGeometry(kv::kAdvancedMenu, 2), g3 = kv::keyGeometry(kv::kAdvancedMenu, 3);
    int letters = 0;
    // Over an 80 × 8 box that starts eight columns into each key and ends one row above its base,
    // key 2's pixels are key 3's inverted within 0–15.
    for (int dy = -8; dy <= -1; ++dy)
        for (int dx = 0; dx < 80; ++dx) {
            const int p2 = screen.pixel(g2.x0 + 8 + dx, g2.base + dy), p3 = screen.pixel(g3.x0 + 8 + dx, g3.base + dy);
            ASSERT_EQ(p2, 15 - p3) << dx << "," << dy;
            letters += p3 != 0;
        }
    // Counting key 3's lit pixels makes sure the label drew letters, so the inversion check cannot
    // be met by two empty boxes.
    EXPECT_GT(letters, 50);

    std::vector<std::string> texts;
    // The observer records each string passed to the text output: an advanced label is cut to 10
    // characters, a simple one to 20.
    screen.pc.video().textObserver = [&texts](int, int, int, int, int, std::string_view t) { texts.emplace_back(t); };
    kv::writeKeyLabel(r, 5, "A LABEL TOO LONG");
    r.menuLayout = kv::kSimpleMenu;
    kv::writeKeyLabel(r, 5, "A LABEL MUCH TOO LONG FOR IT");
    EXPECT_EQ(texts, (std::vector<std::string>{"A LABEL TO", "A LABEL MUCH TOO LON"}));
}

TEST(KeyPanel, ChangingLayoutClearsThePanelAndCarriesTheSelection)
{
    // Moving to the simple layout maps a saved and selected last key 18 to 8, and the reverse maps
    // 8 to 18. Other keys keep their numbers even past 8; only the highlight is clamped to the
    // layout's last key.
    struct Case {
        int16_t to, saved, selected;
        int16_t savedAfter, selectedAfter;
        int highlightOn;
    } cases[] = {
        {kv::kSimpleMenu, 18, 18, 8, 8, 8},   // the last key stays the last key
        {kv::kSimpleMenu, 3, 12, 3, 12, 8},   // another key: the highlight is limited to 8
        {kv::kAdvancedMenu, 8, 8, 18, 18, 18},
        {kv::kAdvancedMenu, 5, 5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        TraceScreen screen(Adapter::vga);
        kv::DeviceRecord& r = screen.record();
        // The panel is first drawn in the other layout, the one being left.
        r.menuLayout = c.to == kv::kSimpleMenu ? kv::kAdvancedMenu : kv::kSimpleMenu;
        kv::drawKeyPanel(r);
        kv::keyPanel.savedItem = kv::keyPanel.markedItem = c.saved;
        kv::keyPanel.selectedItem = c.selected;
        pc::setColor(15);
        // A lit pixel one row above the panel must survive, while all 53 rows from maxY − 52 to
        // maxY are cleared.
        pc::putPixel(300, pc::getMaxY() - 53, 15); // just above the panel
        kv::switchKeyLayout(c.to);
        for (int y = pc::getMaxY() - 52; y <= pc::getMaxY(); ++y)
            for (int x = 0; x <= pc::getMaxX(); ++x) ASSERT_EQ(screen.pixel(x, y), 0) << x << "," << y;
        EXPECT_EQ(screen.pixel(300, pc::getMaxY() - 53), 15);
        EXPECT_EQ(kv::keyPanel.savedItem, c.savedAfter);
        EXPECT_EQ(kv::keyPanel.selectedItem, c.selectedAfter);
        r.menuLayout = c.to;
        kv::drawKeyPanel(r);
        // Toggling the selected item clamps it to the layout, which is how a kept 12 lights key 8.
        int key = kv::keyPanel.selectedItem;
        kv::toggleKeyHighlight(r, key);
        EXPECT_EQ(highlightedKeys(screen, c.to), std::vector<int>{c.highlightOn});
    }
}

TEST(KeyPanel, BothLayoutsAsDrawn)
{
    const char* advanced[] = {"LIVE      ", "ONE SHOT  ", "TIME/DIV  ", "VOLTS/DIV ", "TRIGGER   ", "CHANNEL   ",
                              "POSITION  ", "ZOOM      ", "CURSOR    ", "READ DISK ", "WRITE DISK", "PRINT     ",
                              "SETTINGS  ", "GENERATOR ", "TEXT      ", "HELP      ", "DEVICE    ", "QUIT      "};
    // Simple-menu labels are padded to 17 characters, what the 150-pixel key holds.
    const char* simple[] = {"LIVE             ", "START MEASUREMENT", "REFERENCE = OFF  ", "TIME/DIV         ",
                            "VOLTS/DIV        ", "SAVE MEASUREMENT ", "HELP             ", "QUIT             "};
    // Each layout is drawn with key 2 highlighted and all its labels written, then compared with
    // its golden image. The advanced labels are padded to the 10 characters its keys hold.
    for (int16_t layout : {kv::kAdvancedMenu, kv::kSimpleMenu}) {
        TraceScreen screen(Adapter::vga);
        kv::DeviceRecord& r = screen.record();
        r.menuLayout = layout;
        kv::keyPanel.selectedItem = 2;
        kv::drawKeyPanel(r);
        int key = 2;
        kv::toggleKeyHighlight(r, key);
        for (int k = 1; k <= kv::keyCount(layout); ++k)
            kv::writeKeyLabel(r, k, layout == kv::kAdvancedMenu ? advanced[k - 1] : simple[k - 1]);
        EXPECT_TRUE(kvtest::matchesGolden(screen.pc.frame(), layout == kv::kAdvancedMenu
                                                                  ? "ui/golden/key-panel-advanced.png"
                                                                  : "ui/golden/key-panel-simple.png"));
    }
}

} // namespace
