// The transient recorder's own arithmetic: the sample time in ticks of the 100 Hz time base and the
// text line of a disk recording.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/device_record.h"
#include "modes/transient.h"

namespace {

TEST(TransientRecorder, SampleTimesBecomeWholeTicksWithinTheLimits)
{
    struct Case {
        double seconds;
        int32_t ticks;
    } cases[] = {{0.25, 25}, {0.01, 1}, {0.05, 5}, {1.5, 150}, {300, 30000},
                 // A settings file may bring what no entry accepts.
                 {0, 1}, {0.004, 1}, {-3, 1}, {1e13, 30000}, {std::numeric_limits<double>::quiet_NaN(), 30000}};
    for (const Case& c : cases) EXPECT_EQ(kv::sampleTicks(c.seconds), c.ticks) << c.seconds;
}

TEST(TransientRecorder, ATextLineHoldsIndexTimeAndBothValuesWithTheirRangesDecimals)
{
    kv::DeviceRecord r;
    r.sampleInterval = 0.5;
    r.ch2InputMode = 1;
    struct Case {
        int16_t range1, range2, ch2InputMode;
        int32_t k;
        int16_t count1, count2;
        const char* line;
    } cases[] = {
        // 2 V: four decimals; 4095 is a count below full scale.
        {7, 7, 1, 3, 4095, 2048, "3,1.50,1.9990,0.0000"},
        // 80 V: two decimals, 0.039 V a count.
        {12, 12, 1, 1, 2047, 2049, "1,0.50,-0.04,0.04"},
        {12, 1, 1, 30000, 0, 4095, "30000,15000.00,-80.00,0.0200"},
        // Channel 2 in ohm mode on the 1 kΩ range.
        {7, 3, 3, 2, 2048, 3072, "2,1.00,0.0000,500.0"},
    };
    for (const Case& c : cases) {
        r.range[1] = c.range1;
        r.range[2] = c.range2;
        r.ch2InputMode = c.ch2InputMode;
        EXPECT_EQ(kv::transAsciiLine(r, c.k, c.count1, c.count2), c.line);
    }
}

} // namespace
