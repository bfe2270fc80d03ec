// The voltmeter as a user meets it: VOLT chosen in the device menu, six displays set up through the
// DISPLAYS menu, and the readings of the instrument model's default generator read off the screen.
#include <gtest/gtest.h>

#include <string>

#include "host/png.h"
#include "support/host/run_program.h"

namespace {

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

double number(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (...) {
        return -1e9;
    }
}

TEST(Voltmeter, ShowsRmsPeakToPeakAndFrequencyOfTheGenerator)
{
    const std::string script =
        "wait 300 ms\n"
        // Esc opens the device menu on LIVE; VOLT is three items down.
        "key esc\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 500 ms\n"
        // DISPLAYS (two keys right of MEASURE): six displays, display 3 PEAK-PEAK, display 5 FREQUENCY.
        "key right\nkey right\nkey enter\n"
        "key enter\nkey end\nkey enter\n"
        "key down\nkey down\nkey down\nkey enter\nkey enter\nkey down\nkey enter\nkey esc\n"
        "key down\nkey down\nkey enter\nkey enter\n"
        "key down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\nkey esc\n"
        "key esc\n"
        "wait 8 s\n"
        "screenshot $DIR/six.png\n"
        "quit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("Digital multimeter"), std::string::npos);
    for (const char* heading : {"PEAK-PEAK", "FREQUENCY", " 2.0  V~"})
        EXPECT_NE(log.find(heading), std::string::npos) << heading;

    const auto frame = host::readPng(run.dir + "/six.png");
    ASSERT_TRUE(frame.has_value());
    const MeterReader meter{*frame};
    const std::string rms = meter.display(1), peakToPeak = meter.display(3), frequency = meter.display(5);
    EXPECT_NEAR(number(rms), 0.707, 0.015) << rms;
    EXPECT_NEAR(number(peakToPeak), 2.0, 0.05) << peakToPeak;
    EXPECT_NEAR(number(frequency), 2000, 10) << frequency;
    EXPECT_EQ(rms.size(), 6u) << rms << ": four decimals in the 2 V range";
    EXPECT_NEAR(number(meter.display(2)), 0, 0.001) << "channel 2 sees 0 V";
}

} // namespace
