// Reading the VOLT meter's seven-segment displays off a screenshot of the VGA screen, for end-to-end tests
// of what the meter shows.
#pragma once
#include <algorithm>
#include <string>
#include <utility>

#include "platform/video.h"

namespace kvtest {

// What a seven-segment display of the VGA meter with six displays shows, read from the pixels: a segment is
// lit where its middle differs from the panel. Digit thickness 6, digit height 48.
struct MeterReader {
    const pc::Frame& frame;
    uint32_t at(int x, int y) const { return frame.pixels[size_t(y * frame.width + x)]; }

    std::string display(int n) const
    {
        const bool left = n % 2 == 1;
        const int row = (n + 1) / 2;
        const int H = 48, Y = 10 + (7 + 4 * row) * 6 + row * H;
        const uint32_t panel = at(left ? 44 : 328, Y - 20);
        std::string text;
        for (int k = 5; k >= 1; --k) {
            const int X = (left ? 305 : 588) - 54 * (k - 1);
            const int middles[7][2] = {{X - 20, Y - H - 1}, {X - 3, Y - 3 * H / 4}, {X - 3, Y - H / 4}, {X - 20, Y - 2},
                                       {X - 36, Y - H / 4}, {X - 36, Y - 3 * H / 4}, {X - 20, Y - H / 2 - 1}};
            int mask = 0;
            for (int s = 0; s < 7; ++s)
                if (at(middles[s][0], middles[s][1]) != panel) mask |= 1 << s;
            text += digitOf(mask);
            if (at(X + 7, Y - 2) != panel) text += '.'; // the point right of the digit
        }
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    }
    static char digitOf(int mask)
    {
        const std::pair<int, char> font[] = {{0x00, ' '}, {0x40, '-'}, {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'},
                                             {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'}, {0x7D, '6'}, {0x07, '7'},
                                             {0x7F, '8'}, {0x6F, '9'}};
        for (const auto& [m, c] : font)
            if (m == mask) return c;
        return '?';
    }
};

// A display's text as a number; -1e9 when it is none.
inline double meterNumber(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (...) {
        return -1e9;
    }
}

} // namespace kvtest
