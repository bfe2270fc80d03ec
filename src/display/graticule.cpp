// Drawing the graticule: division dots and the double frame.
#include "display/graticule.h"

#include "screen/screen_layout.h"
#include "screen/video_draw.h"
#include "platform/graph.h"
#include "screen/mouse_cursor.h"

namespace kv {

// The mouse cursor is taken off only over the area about to be cleared, the screen above the menu
// bar rows; putMouseCursorBack at the end shows it again only if this call took it off.
void drawGraticule()
{
    const ScreenLayout& s = screenLayout;
    const int maxX = pc::getMaxX(), maxY = pc::getMaxY();
    const bool cursorTaken = takeMouseCursorOff(0, 0, maxX, maxY - kMenuBarRows);

    pc::setViewPort(0, 0, maxX, maxY - kMenuBarRows, true);
    pc::clearViewPort();
    // The viewport goes back to the full screen right after the clear, so that later drawing, menu
    // bar included, is not clipped to the cleared area.
    pc::setViewPort(0, 0, maxX, maxY, true);

    // Rows 1 … 7 divisions below the top get dots; the frame drawn below stands for the outermost
    // rows.
    for (int k = 1; k <= 7; ++k) {
        const int y = s.top + k * s.division;
        for (int x = kGraticuleLeft + 10; x <= kGraticuleRight - 10; x += 10) plotPixel(x, y);
    }
    for (int k = 1; k <= 9; ++k) {
        // Inner vertical lines every 50 pixels: k = 1 gives kGraticuleLeft + 50, k = 9 gives
        // kGraticuleLeft + 450.
        const int x = kGraticuleLeft + 50 * k;
        for (int m = s.subDivision; m <= s.height - s.subDivision; m += s.subDivision) plotPixel(x, s.top + m);
    }
    pc::rectangle(kGraticuleLeft, s.top, kGraticuleRight, s.bottom);
    // A second rectangle one pixel outside the first makes the frame double.
    pc::rectangle(kGraticuleLeft - 1, s.top - 1, kGraticuleRight + 1, s.bottom + 1);

    putMouseCursorBack(cursorTaken);
}

} // namespace kv
