// The start-up screen.
#include "display/startup_screen.h"

#include <cmath>
#include <string>

#include "model/device_record.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "screen/video_draw.h"
#include "instrument/detection.h"
#include "platform/graph.h"
#include "screen/input.h"

namespace kv {

namespace {

constexpr int kCentre = 1, kTop = 2, kBottom = 0;

std::string trimmedRight(std::string_view s)
{
    // find_last_not_of gives npos for an empty or all-space string, which yields an empty result;
    // otherwise "1.2  " gives end 2 and keeps "1.2".
    size_t end = s.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1));
}

// The picture inside the frame: the instrument's name over one period of a sine, as on its front panel.
void drawEmblem(int cx, int cy)
{
    writeLabel(kCentre, kTop, cx, cy - 14, "KV520");
    // Each point is joined by a line to the one before, so the first point (x = -80) only seeds
    // previous.
    int previous = 0;
    for (int x = -80; x <= 80; ++x) {
        // One full period over x = -80 … 80 with an amplitude of 6 rows, negated so the first half
        // rises on screen; x = 40 gives sin(π/2) = 1, so y = -6, six rows above cy + 6.
        int y = int(std::lround(-6.0 * std::sin(x * 3.14159265358979 / 80.0)));
        if (x > -80) pc::line(cx + x - 1, cy + 6 + previous, cx + x, cy + 6 + y);
        previous = y;
    }
}

} // namespace

std::string adapterText(int driver)
{
    switch (driver) {
    case 7: return " HERCULES 720x348";
    case 1: return " CGA 640x200";
    case 2: return " MCGA 640x200";
    case 8: return " ATT400 640x400";
    case 3:
    case 4:
    case 5: return " EGA 640x350";
    case 9: return " VGA 640x480";
    case 10: return " PC3270 720x350";
    // Any number not listed, such as 0 or 6, shows as " DRIVER n".
    default: return " DRIVER " + std::to_string(driver);
    }
}

std::string mouseAndColourText(bool mousePresent, bool colourAvailable)
{
    return std::string(mousePresent ? " MOUSE AVAILABLE, " : " MOUSE NOT FOUND, ") +
           (colourAvailable ? " COLOURS ARE AVAILABLE WITH SETTINGS" : " NO COLOURS AVAILABLE");
}

void showStartupScreen()
{
    selectAllPlanes();
    pc::setColor(graphicsState.foregroundIndex);
    const int cx = pc::getMaxX() / 2, cy = pc::getMaxY() / 2;
    // Two nested frames, 190 × 40 and 186 × 36, around the screen centre; the emblem's name sits
    // at cy - 14 and its sine spans rows cy … cy + 12, inside both.
    pc::rectangle(cx - 95, cy - 20, cx + 95, cy + 20);
    pc::rectangle(cx - 93, cy - 18, cx + 93, cy + 18);
    drawEmblem(cx, cy);

    // The version text is trimmed of trailing spaces before it joins " Software ".
    const std::string version = trimmedRight(recordTemplate().versionText.text());
    writeLabel(kCentre, kTop, cx, cy + 40, " OSCILLOSCOPE  SPECTRUM  VOLTMETER  RECORDER ");
    writeLabel(kCentre, kTop, cx, cy + 55, " Software " + version);
    writeLabel(kCentre, kTop, cx, cy + 70, " Serial Number: " + std::to_string(readSerialNumber()));
    writeLabel(kCentre, kTop, cx, cy + 85, " Please wait... ");

    writeLabel(kCentre, kBottom, cx, 50, " GRAPHICS MODE :" + adapterText(graphicsState.driver));
    writeLabel(kCentre, kBottom, cx, 20, " KV520 PROGRAM DISK");
    writeLabel(kCentre, kBottom, cx, 80, mouseAndColourText(mouseState.present, graphicsState.colourAvailable));
    writeLabel(kCentre, kBottom, cx, pc::getMaxY() - 5 * screenLayout.textUnit - 2, "PRESS F1 KEY FOR HELP");
}

void showStartupMessage(std::string_view text)
{
    // Before graphics mode is active the message is dropped, not drawn.
    if (!graphicsActive()) return;
    writeLabel(kCentre, kTop, pc::getMaxX() / 2, screenLayout.statusRow, text);
}

} // namespace kv
