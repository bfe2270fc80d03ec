// Decodes the sample clock from the time-base registers.
#include "sim/time_base.h"

namespace sim {

SampleClock decodeSampleClock(uint8_t rangeCode, uint16_t preload, uint8_t routing)
{
    SampleClock clock;
    const int code = rangeCode & ~kRangeCodeReading & 0xFF;
    // A preload of 0xFFFE divides by 3; a preload of 1 gives 0, counted as 65536.
    int divider = (1 - static_cast<int>(preload)) & 0xFFFF;
    if (divider == 0) divider = 65536;
    switch (code) {
    case 15: clock.rateHz = kConverterClockHz; break;
    case 16: clock.rateHz = kConverterClockHz / 2; break;
    case 17: clock.rateHz = kConverterClockHz / 5; break;
    case 18: clock.rateHz = kConverterClockHz / 10; break;
    // Codes such as 32 or 48 match no case and leave rateHz at 0.
    default:
        if (code >= 33 && code <= 47) {
            // The index starts at code 33, so code 33 with divider 2 gives 50 MHz / 2 / 5 / 2 =
            // 2.5 MHz.
            clock.rateHz = kConverterClockHz / 2 / kTimeBasePrescalers[code - 33] / divider;
        } else if (code >= 49 && code <= 63) {
            clock.rateHz = kConverterClockHz / 2 / kTimeBasePrescalers[code - 49] / divider;
            clock.slow = true;
        }
        break;
    }
    // Any other routing value, kRoutingSlow included, leaves interleavedOn at 0.
    if (routing == kRoutingBothOn1) clock.interleavedOn = 1;
    if (routing == kRoutingBothOn2) clock.interleavedOn = 2;
    return clock;
}

} // namespace sim
