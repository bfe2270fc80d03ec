// The instrument's serial-memory image: where each calibration word lives and the values this unit carries.
#pragma once
#include <array>
#include <cstdint>

namespace sim {

inline constexpr int kSerialMemorySize = 512;
using SerialMemoryImage = std::array<uint8_t, kSerialMemorySize>;

// Byte addresses of the serial memory. Words are stored high byte first; the year and the serial number
// are stored low byte first. Entry i of a table sits at base + size x (i - 1).
namespace memoryMap {
inline constexpr int presence = 1;             // AAh on a calibrated unit
inline constexpr int identification = 5;       // instrument identification number
inline constexpr int yearLow = 10;             // calibration year, low byte
inline constexpr int yearHigh = 11;            // calibration year, high byte
inline constexpr int month = 12;               // calibration month 1..12
inline constexpr int day = 13;                 // calibration day 1..31
inline constexpr int rangeTable[2] = {20, 68}; // per channel, 12 ranges: gain word, trim B, trim C
inline constexpr int rangeEntry = 4;
inline constexpr int voltTable = 164;          // channel 2 voltmeter input, 12 ranges: trim, trim, offset word
inline constexpr int voltEntry = 4;
inline constexpr int ohmTable = 212;           // channel 2 ohm input, 9 ranges: trim, trim, offset word
inline constexpr int ohmEntry = 4;
inline constexpr int ampereTable = 248;        // channel 2 current input, 3 ranges: trim, trim, DC word, AC word
inline constexpr int ampereEntry = 6;
inline constexpr int generatorTable = 266;     // 3 amplitude ranges x 3 words
inline constexpr int generatorEntry = 6;
inline constexpr int triggerTable = 284;       // 12 ranges: precise-trigger constant word
inline constexpr int triggerEntry = 2;
inline constexpr int offsetScale = 308;        // channel 1, channel 2: DC-offset scale words
inline constexpr int clip = 312;               // channel 1, channel 2: second-converter gain words
inline constexpr int dualOffset = 316;         // channel 2 offset addition when both converters sample one channel
inline constexpr int spare = 318;              // a word with no use
inline constexpr int serialNumber = 501;       // 24 bits, low byte first
} // namespace memoryMap

static_assert(memoryMap::rangeTable[0] + 12 * memoryMap::rangeEntry == memoryMap::rangeTable[1]);
static_assert(memoryMap::voltTable + 12 * memoryMap::voltEntry == memoryMap::ohmTable);
static_assert(memoryMap::ohmTable + 9 * memoryMap::ohmEntry == memoryMap::ampereTable);
static_assert(memoryMap::ampereTable + 3 * memoryMap::ampereEntry == memoryMap::generatorTable);
static_assert(memoryMap::generatorTable + 3 * memoryMap::generatorEntry == memoryMap::triggerTable);
static_assert(memoryMap::triggerTable + 12 * memoryMap::triggerEntry == memoryMap::offsetScale);
static_assert(memoryMap::offsetScale + 4 == memoryMap::clip && memoryMap::clip + 4 == memoryMap::dualOffset);
static_assert(memoryMap::serialNumber + 3 <= kSerialMemorySize);

inline constexpr uint8_t kPresenceByte = 0xAA;

// How the words relate to the unit's analogue parts. The front end takes its imperfections from these same
// words, so a program that applies them as intended measures exactly:
// - gain word (16-bit word converter, output a): sets the gain of the amplifier behind the relays, in proportion
//   to the word. Ranges that share relays and register-34 path differ only by it: range r's nominal word is
//   kGainUnity x (largest range of the group) / rangeValue[r], and the front end takes the member whose nominal
//   word lies nearest. The unit's word for r is the one with which rangeValue[r] volts drive the converter
//   from 2048 to full scale; any other word scales the gain by word / unit word.
// - trim bytes of the special inputs also tell the ranges of one divider group apart (nearest pair wins).
// - trim bytes: 128 is neutral; the path's converter zero sits (128 - trim) / 8 conversion steps off and the
//   trim moves it back by (trim - 128) / 8 steps. Trim B and the first byte belong to the first converter of a
//   channel or input, trim C and the second byte to the second.
// - offset words of the special inputs: 2048 + the path's zero error in offset-converter counts.
// - offset scale: each DC-offset count above 2048 takes rangeValue / 1024 x 10000 / offsetScale volts off the
//   input the converter sees (the DC level sits at the centre of the range).
// - clip word: the channel's second converter has the gain 10000 / clip relative to the first.
// - dual offset: when both converters sample channel 2, its offset converter acts that many counts low.
// - generator words per amplitude range i: [0] amplitude: code x word[0] / scale[i] volts (scale 1e7, 1e8, 2e8);
//   [1] offset: word[1] / 4 000 000 volts per count; [2] the offset converter's zero error in counts.
// - trigger words: the precise-trigger comparator's zero error in its converter's counts (0 on this unit).
inline constexpr uint16_t kGainUnity = 2048;
inline constexpr uint8_t kTrimNeutral = 128;

struct RangeCalibration {
    uint16_t gain;
    uint8_t trimB;
    uint8_t trimC;
};

struct InputCalibration {
    uint8_t trim1;
    uint8_t trim2;
    uint16_t offset;
};

struct AmpereCalibration {
    uint8_t trim1;
    uint8_t trim2;
    uint16_t offsetDc;
    uint16_t offsetAc;
};

// Everything the serial memory of a calibrated unit says, as values. Indexes count from 0 (range 1 is [0]).
struct CalibrationWords {
    uint8_t identification = 1;       // shown as the instrument's ID
    uint16_t year = 1996;             // calibration date
    uint8_t month = 11;
    uint8_t day = 20;
    RangeCalibration range[2][12] = {}; // [channel][range]
    InputCalibration volt[12] = {};     // channel 2 voltmeter input
    InputCalibration ohm[9] = {};       // channel 2 ohm input
    AmpereCalibration ampere[3] = {};   // channel 2 current input
    int16_t generator[3][3] = {};       // [amplitude range][word k]
    int16_t trigger[12] = {};           // precise-trigger constants
    uint16_t offsetScale[2] = {9000, 9000};
    uint16_t clip[2] = {10000, 10000};
    int16_t dualOffset = 0;
    uint16_t spare = 0;
    uint32_t serialNumber = 12345;    // 24 bits
};

// The calibration this model's unit carries: small, fixed per-range deviations from the neutral values.
// Called by the model when it builds its serial memory; the front end reads the same record.
CalibrationWords unitCalibration(uint32_t serialNumber, uint8_t identification);

// The 512 bytes a calibrated unit holds; unused bytes read FFh like an erased memory.
SerialMemoryImage serialiseCalibration(const CalibrationWords& words);

// A damaged memory: the presence byte still reads AAh, every other byte is a fixed pseudo-random pattern in
// which the calibration words include 0000h and FFFFh, so that divisions by them and absurd gains appear.
SerialMemoryImage corruptImage(uint32_t seed);

} // namespace sim
