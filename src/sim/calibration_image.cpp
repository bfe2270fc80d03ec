// Builds the unit's calibration words and serialises them into the serial-memory image.
#include "sim/calibration_image.h"

#include "sim/front_end.h"

namespace sim {

namespace {

// A fixed deviation in [-spread, +spread] for one slot, so every range differs from its neighbours.
int deviation(int slot, int spread)
{
    // Scales and offsets the slot with 32-bit unsigned arithmetic that wraps, then mixes it with
    // xor-shifts and a multiply, so neighbouring slot numbers give unrelated results.
    uint32_t x = static_cast<uint32_t>(slot) * 2654435761u + 0x9E3779B9u;
    x ^= x >> 15;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    // The modulo picks one of 2 x spread + 1 values and subtracting spread centres them: spread 24
    // gives 49 values, -24..+24. The result depends only on slot and spread, so each call gives
    // the same unit.
    return static_cast<int>(x % static_cast<uint32_t>(2 * spread + 1)) - spread;
}

// Stores the word high byte first at address and address + 1, as the memory map requires.
// std::array's operator[] does no bounds check, so address + 1 must stay below 512.
void putWord(SerialMemoryImage& image, int address, uint16_t word)
{
    image[address] = static_cast<uint8_t>(word >> 8);
    image[address + 1] = static_cast<uint8_t>(word & 0xFF);
}

} // namespace

// Only the identification and the serial number come from the arguments; the date keeps the
// record's defaults and every other word is a fixed deviation from neutral. The serial number is
// cut to 24 bits because only three bytes are stored.
CalibrationWords unitCalibration(uint32_t serialNumber, uint8_t identification)
{
    CalibrationWords w;
    w.identification = identification;
    w.serialNumber = serialNumber & 0xFFFFFF;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 12; ++r) {
            // Channel 0 draws from slots 0..11 and channel 1 from 100..111; adding 1000 and 2000
            // gives the two trims of a range deviations other than its gain's.
            int slot = 100 * c + r;
            // Scales the nominal word by (2048 + d) / 2048 with d in -24..+24, truncating. For
            // example, nominal 2048 with d = 10 gives 2048 x 2058 / 2048 = 2058.
            w.range[c][r].gain = static_cast<uint16_t>(nominalGainWord(r + 1) * (kGainUnity + deviation(slot, 24)) / kGainUnity);
            // Trims land in 122..134, so the zero error the front end derives, (128 - trim) / 8,
            // stays within 0.75 conversion steps.
            w.range[c][r].trimB = static_cast<uint8_t>(kTrimNeutral + deviation(slot + 1000, 6));
            w.range[c][r].trimC = static_cast<uint8_t>(kTrimNeutral + deviation(slot + 2000, 6));
        }
    // Offset words lie at 2048 +-12, a zero error of at most 12 offset-converter counts.
    for (int r = 0; r < 12; ++r)
        w.volt[r] = {static_cast<uint8_t>(kTrimNeutral + deviation(300 + r, 6)),
                     static_cast<uint8_t>(kTrimNeutral + deviation(400 + r, 6)),
                     static_cast<uint16_t>(2048 + deviation(500 + r, 12))};
    for (int r = 0; r < 9; ++r)
        w.ohm[r] = {static_cast<uint8_t>(kTrimNeutral + deviation(600 + r, 6)),
                    static_cast<uint8_t>(kTrimNeutral + deviation(700 + r, 6)),
                    static_cast<uint16_t>(2048 + deviation(800 + r, 12))};
    for (int r = 0; r < 3; ++r)
        w.ampere[r] = {static_cast<uint8_t>(kTrimNeutral + deviation(900 + r, 6)),
                       static_cast<uint8_t>(kTrimNeutral + deviation(1100 + r, 6)),
                       static_cast<uint16_t>(2048 + deviation(1200 + r, 12)),
                       static_cast<uint16_t>(2048 + deviation(1300 + r, 12))};
    // Amplitude words put the top of each range near code 4095: 12 V, 0.9 V, 0.45 V. The offset word spans
    // +-12 V over +-2047 counts.
    const int amplitudeWord[3] = {29300, 21990, 21990};
    for (int i = 0; i < 3; ++i) {
        w.generator[i][0] = static_cast<int16_t>(amplitudeWord[i] + deviation(1400 + i, 40));
        // Each generator range gets its offset word at 23450 +-40 and a zero error of at most 5
        // counts in word 2.
        w.generator[i][1] = static_cast<int16_t>(23450 + deviation(1500 + i, 40));
        w.generator[i][2] = static_cast<int16_t>(deviation(1600 + i, 5));
    }
    for (int r = 0; r < 12; ++r) w.trigger[r] = 0;
    // An offset scale of 9000 +-30 makes one DC-offset count move the input by rangeValue / 1024 x
    // about 1.11.
    w.offsetScale[0] = static_cast<uint16_t>(9000 + deviation(1700, 30));
    w.offsetScale[1] = static_cast<uint16_t>(9000 + deviation(1701, 30));
    // A clip of 10000 +-40 gives the second converter a gain of 10000 / clip, within about 0.4 %
    // of 1.
    w.clip[0] = static_cast<uint16_t>(10000 + deviation(1800, 40));
    w.clip[1] = static_cast<uint16_t>(10000 + deviation(1801, 40));
    w.dualOffset = static_cast<int16_t>(deviation(1900, 8));
    w.spare = 0;
    return w;
}

// The image is filled with FFh first so that every byte the map does not name reads as erased.
// Each table entry is then written at base + entry size x index.
SerialMemoryImage serialiseCalibration(const CalibrationWords& w)
{
    namespace m = memoryMap;
    SerialMemoryImage image;
    image.fill(0xFF);
    image[m::presence] = kPresenceByte;
    image[m::identification] = w.identification;
    // Year bytes go low byte first, unlike the words.
    image[m::yearLow] = static_cast<uint8_t>(w.year & 0xFF);
    image[m::yearHigh] = static_cast<uint8_t>(w.year >> 8);
    image[m::month] = w.month;
    image[m::day] = w.day;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 12; ++r) {
            // For example, channel 2, range 3: 68 + 4 x 2 = 76. The gain goes to 76..77, trim B to
            // 78 and trim C to 79.
            int a = m::rangeTable[c] + m::rangeEntry * r;
            putWord(image, a, w.range[c][r].gain);
            image[a + 2] = w.range[c][r].trimB;
            image[a + 3] = w.range[c][r].trimC;
        }
    // The volt and ohm tables share this 4-byte layout: two trim bytes, then the offset word.
    auto putInput = [&image](int a, const InputCalibration& in) {
        image[a] = in.trim1;
        image[a + 1] = in.trim2;
        putWord(image, a + 2, in.offset);
    };
    for (int r = 0; r < 12; ++r) putInput(m::voltTable + m::voltEntry * r, w.volt[r]);
    for (int r = 0; r < 9; ++r) putInput(m::ohmTable + m::ohmEntry * r, w.ohm[r]);
    for (int r = 0; r < 3; ++r) {
        int a = m::ampereTable + m::ampereEntry * r;
        image[a] = w.ampere[r].trim1;
        image[a + 1] = w.ampere[r].trim2;
        putWord(image, a + 2, w.ampere[r].offsetDc);
        putWord(image, a + 4, w.ampere[r].offsetAc);
    }
    // Generator entry i starts at 266 + 6i and word k sits at +2k. Signed words are stored as
    // their 16-bit two's-complement pattern.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            putWord(image, m::generatorTable + m::generatorEntry * i + 2 * k, static_cast<uint16_t>(w.generator[i][k]));
    for (int r = 0; r < 12; ++r)
        putWord(image, m::triggerTable + m::triggerEntry * r, static_cast<uint16_t>(w.trigger[r]));
    for (int c = 0; c < 2; ++c) {
        putWord(image, m::offsetScale + 2 * c, w.offsetScale[c]);
        putWord(image, m::clip + 2 * c, w.clip[c]);
    }
    putWord(image, m::dualOffset, static_cast<uint16_t>(w.dualOffset));
    putWord(image, m::spare, w.spare);
    // Writes bytes 501..503, low byte first.
    for (int b = 0; b < 3; ++b)
        image[m::serialNumber + b] = static_cast<uint8_t>((w.serialNumber >> (8 * b)) & 0xFF);
    return image;
}

SerialMemoryImage corruptImage(uint32_t seed)
{
    namespace m = memoryMap;
    SerialMemoryImage image;
    // A zero seed becomes 1, because an xorshift state of zero stays zero and would give an
    // all-zero image.
    uint32_t x = seed ? seed : 1;
    for (auto& byte : image) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each byte is the top byte of the xorshift state after one step.
        byte = static_cast<uint8_t>(x >> 24);
    }
    // The presence byte is restored so that a reader treats the image as calibrated.
    image[m::presence] = kPresenceByte;
    // Words a careless reader divides by or scales with.
    putWord(image, m::rangeTable[0], 0x0000);
    putWord(image, m::rangeTable[1], 0xFFFF);
    for (int i = 0; i < 3; ++i) {
        putWord(image, m::generatorTable + m::generatorEntry * i, 0x0000);
        putWord(image, m::generatorTable + m::generatorEntry * i + 2, 0x0000);
    }
    putWord(image, m::offsetScale, 0x0000);
    putWord(image, m::offsetScale + 2, 0xFFFF);
    putWord(image, m::clip, 0x0000);
    return image;
}

} // namespace sim
