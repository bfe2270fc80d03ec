// Pictures of a message box, a real-number entry and a popup list over a measuring screen, compared with
// reviewed PNGs.
#include <gtest/gtest.h>

#include <array>

#include "dialog_fixture.h"
#include "support/golden.h"
#include "ui/dialogs.h"
#include "ui/popup.h"

namespace {

using kvtest::DialogScreen;

// Something to open the dialogs over: a graticule frame with its division dots and a label.
void drawBackdrop()
{
    pc::setColor(pc::getMaxColor());
    pc::rectangle(70, 20, 570, 276);
    for (int k = 1; k <= 7; ++k)
        for (int x = 80; x <= 560; x += 10) pc::putPixel(x, 20 + 32 * k, pc::getMaxColor());
    for (int k = 1; k <= 9; ++k)
        for (int y = 28; y <= 268; y += 8) pc::putPixel(70 + 50 * k, y, pc::getMaxColor());
    pc::setTextJustify(pc::leftText, pc::bottomText);
    pc::outTextXY(80, 291, "CH1 1V/div   CH2 0.5V/div   0.2ms/div");
}

// Runs the dialog and takes the picture while it waits for its first key.
pc::Frame pictureOf(DialogScreen& s, const std::function<void()>& dialog, const std::vector<uint8_t>& keysToClose)
{
    pc::Frame shot;
    s.then([&] {
        shot = s.frame();
        for (uint8_t k : keysToClose) s.key(k);
    });
    EXPECT_TRUE(s.run(dialog));
    return shot;
}

TEST(DialogPictures, MessageBox)
{
    DialogScreen s;
    drawBackdrop();
    const pc::Frame f = pictureOf(s, [] { kv::messageBox(kv::kDialogAt30x30, "Help file (C:\\KV520\\KV520ENG.INF) not found (use SETTINGS)."); }, {13});
    EXPECT_TRUE(kvtest::matchesGolden(f, "ui/golden/message-box.png"));
}

TEST(DialogPictures, AskReal)
{
    DialogScreen s;
    drawBackdrop();
    const pc::Frame f = pictureOf(s, [] { kv::askReal("Signaal amplitude", 0, 12, 4, 1.5); }, {27});
    EXPECT_TRUE(kvtest::matchesGolden(f, "ui/golden/ask-real.png"));
}

TEST(DialogPictures, PopupList)
{
    static constexpr std::array<std::string_view, 6> kItems{"LIVE", "HOLD", "SPECTRUM", "VOLT", "TRANS", "QUIT"};
    DialogScreen s;
    drawBackdrop();
    kv::popupPosition(kv::popupSlot::kDeviceMenu) = {250, 60};
    const pc::Frame f = pictureOf(s, [] {
        kv::popupList(kv::popupPosition(kv::popupSlot::kDeviceMenu), 3, kv::kJustifyCentre, kItems, "DEVICE", "Esc: Exit");
    }, {27});
    EXPECT_TRUE(kvtest::matchesGolden(f, "ui/golden/popup-list.png"));
}

} // namespace
