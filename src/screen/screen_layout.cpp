// The screen layout record and the filling of its address and graticule tables.
#include "screen/screen_layout.h"

namespace kv {

ScreenLayout screenLayout;

namespace {

// Geometry of one screen class.
struct ClassGeometry {
    int16_t top;
    int16_t height;
    int16_t textUnit;
    int16_t statusRow;
};

constexpr ClassGeometry kLarge{20, 256, 6, 110};
constexpr ClassGeometry kSmall{10, 120, 5, 70};

// Mathematical "is a multiple of", also for rows above the graticule top.
bool multipleOf(int value, int step) { return step > 0 && value % step == 0; }

} // namespace

void buildScreenLayout(ScreenClass screenClass, AddressScheme addressing, uint16_t videoSegment)
{
    ScreenLayout& s = screenLayout;
    // Starting from a default record leaves entries past a smaller lastAddressIndex at zero rather
    // than at the values of an earlier call.
    s = ScreenLayout{};
    const ClassGeometry& g = screenClass == ScreenClass::large ? kLarge : kSmall;
    s.screenClass = screenClass;
    s.top = g.top;
    s.height = g.height;
    // Large class: centre 148, bottom 276, division 32, sub-division 8; small class: centre 70,
    // bottom 130, division 15, sub-division 3.
    s.centre = int16_t(g.top + g.height / 2);
    s.bottom = int16_t(g.top + g.height);
    s.firstTraceRow = int16_t(s.top + 1);
    s.lastTraceRow = int16_t(s.bottom - 1);
    s.division = int16_t(g.height / 8);
    s.subDivision = int16_t(g.height / 32);
    s.textUnit = g.textUnit;
    s.upperLabelRow = int16_t(s.top - 2);
    // On the large class this gives 276 + 9 + 6 = 291.
    s.lowerLabelRow = int16_t(s.bottom + 9 + s.textUnit);
    s.statusRow = g.statusRow;
    s.addressing = addressing;
    s.videoSegment = videoSegment;

    switch (addressing) {
    case AddressScheme::hercules:
        s.lastAddressIndex = 720;
        // Row y lies in bank y % 4, the banks 8192 bytes apart, at 90 bytes per row of its bank: y
        // = 5 gives 8192 + 90 = 8282.
        for (int y = 0; y <= 720; ++y) s.rowOffset[size_t(y)] = uint16_t((y / 4) * 90 + (y % 4) * 8192);
        break;
    case AddressScheme::cga:
        s.lastAddressIndex = 640;
        // Odd rows lie in the second bank: y = 3 gives 8192 + 80 = 8272.
        for (int y = 0; y <= 640; ++y) s.rowOffset[size_t(y)] = uint16_t((y % 2) * 8192 + (y / 2) * 80);
        break;
    case AddressScheme::egaVga:
        s.lastAddressIndex = 648;
        for (int y = 0; y <= 648; ++y) s.rowOffset[size_t(y)] = uint16_t(y * 80);
        break;
    }
    for (int x = 0; x <= s.lastAddressIndex; ++x) s.columnByte[size_t(x)] = uint16_t(x / 8);
    for (int x = 0; x < kAddressTableSize; ++x) {
        // Bit 7 is the leftmost pixel of a byte: x = 10 gives 0x80 >> 2 = 0x20.
        s.setMask[size_t(x)] = uint8_t(0x80 >> (x % 8));
        s.clearMask[size_t(x)] = uint8_t(~s.setMask[size_t(x)]);
    }

    for (int y = 0; y < kRowFlagsSize; ++y) {
        uint8_t f = 0;
        // Distances above the top are negative but still divide evenly where they should, so rows
        // such as y = 4 on the large class (4 − 20 = −16) carry the sub-division flag too.
        if (multipleOf(y - s.top, s.division)) f |= kDivisionRow;
        if (multipleOf(y - s.top, s.subDivision)) f |= kSubDivisionRow;
        s.rowFlags[size_t(y)] = f;
    }
    for (int c = 0; c < kAddressTableSize; ++c) {
        uint8_t f = 0;
        // Every tenth column is a dot column and every fiftieth a division line; column 0 gets
        // both flags.
        if (c % 10 == 0) f |= kMinorColumn;
        if (c % 50 == 0) f |= kDivisionColumn;
        s.columnFlags[size_t(c)] = f;
    }
}

} // namespace kv
