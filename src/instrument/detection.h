// Finding the instrument on a parallel port, its calibration tables and the DEVICE INFO texts.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Byte addresses of the instrument's serial memory (readSerialMemory). Words are stored high byte
// first; entry i of a table sits at base + stride x (i - 1).
namespace serialMap {
inline constexpr uint16_t kPresence = 1;         // AAh when an instrument answers
inline constexpr uint8_t kPresenceValue = 0xAA;
inline constexpr uint16_t kIdentification = 5;   // identification number, 0..255
inline constexpr uint16_t kYear = 10;            // calibration year, low byte at 10, high byte at 11
inline constexpr uint16_t kMonth = 12;
inline constexpr uint16_t kDay = 13;
inline constexpr uint16_t kDateEnd = 15;         // DEVICE INFO reads 10..15
inline constexpr uint16_t kRangeChannel1 = 20;   // 12 x (gain word, trim B, trim C)
inline constexpr uint16_t kRangeChannel2 = 68;   // the same for channel 2
inline constexpr uint16_t kRangeStride = 4;
inline constexpr uint16_t kVoltInput = 164;      // 12 x (trim B, trim C, offset word)
inline constexpr uint16_t kOhmInput = 212;       // 9 x (trim B, trim C, offset word)
inline constexpr uint16_t kInputStride = 4;
inline constexpr uint16_t kCurrentInput = 248;   // 3 x (trim B, trim C, DC offset word, AC offset word)
inline constexpr uint16_t kCurrentStride = 6;
inline constexpr uint16_t kGenerator = 266;      // 3 amplitude ranges x 3 words
inline constexpr uint16_t kGeneratorStride = 6;
inline constexpr uint16_t kTriggerLevel = 284;   // 12 words
inline constexpr uint16_t kOffsetScale = 308;    // channel 1, channel 2
inline constexpr uint16_t kClip = 312;           // channel 1, channel 2
inline constexpr uint16_t kDualOffset = 316;
inline constexpr uint16_t kSpare = 318;          // a word that is loaded but not used
inline constexpr uint16_t kSerialNumber = 501;   // 24 bits, low byte first
inline constexpr uint16_t kSize = 512;

static_assert(kRangeChannel1 + 12 * kRangeStride == kRangeChannel2);
static_assert(kRangeChannel2 + 12 * kRangeStride <= kVoltInput);
static_assert(kVoltInput + 12 * kInputStride == kOhmInput);
static_assert(kOhmInput + 9 * kInputStride == kCurrentInput);
static_assert(kCurrentInput + 3 * kCurrentStride == kGenerator);
static_assert(kGenerator + 3 * kGeneratorStride == kTriggerLevel);
static_assert(kTriggerLevel + 12 * 2 == kOffsetScale);
static_assert(kOffsetScale + 4 == kClip && kClip + 4 == kDualOffset && kDualOffset + 2 == kSpare);
static_assert(kSerialNumber + 3 <= kSize);
} // namespace serialMap

// Calibration of the voltmeter and ohm inputs of channel 2 for one range.
struct InputCal {
    int16_t trimB = 0;  // first converter byte
    int16_t trimC = 0;  // second converter byte
    int16_t offset = 0; // added to the offset word
};

// Calibration of the current input of channel 2 for one range.
struct CurrentCal {
    int16_t trimB = 0;    // first converter byte
    int16_t trimC = 0;    // second converter byte
    int16_t offsetDc = 0; // offset word with DC coupling
    int16_t offsetAc = 0; // offset word with AC coupling
};

inline constexpr int16_t kDefaultRangeOffset = 2048;
inline constexpr int16_t kDefaultOffsetScale = 9000;

// The instrument's calibration constants. Indexes count from 1 as the instrument's tables do; index 0
// is unused. Filled by loadCalibration; read by the instrument configuration and acquisition.
struct CalibrationTables {
    template <size_t N>
    using Ranges = std::array<int16_t, N + 1>;
    using PerChannel = std::array<Ranges<12>, 3>;
    static constexpr Ranges<12> filled(int16_t v) { Ranges<12> r{}; r.fill(v); r[0] = 0; return r; }

    PerChannel rangeGain{};                              // [channel 1..2][range 1..12] gain word
    PerChannel rangeTrimB{};                             // [channel][range] first converter byte
    PerChannel rangeTrimC{};                             // [channel][range] second converter byte
    PerChannel rangeOffset{Ranges<12>{}, filled(kDefaultRangeOffset), filled(kDefaultRangeOffset)}; // [channel][range], set by detection
    Ranges<12> triggerOffset{};                          // [range] trigger-level correction, set by detection
    std::array<InputCal, 13> voltModeCal{};              // [range 1..12] channel 2 voltmeter input
    std::array<InputCal, 10> ohmModeCal{};               // [range 1..9] channel 2 ohm input
    std::array<CurrentCal, 4> ampereModeCal{};           // [range 1..3] channel 2 current input
    std::array<std::array<int16_t, 4>, 3> generatorCal{}; // [word 0..2][amplitude range 1..3]
    Ranges<12> triggerCal{};                             // [range] trigger-level constant
    Ranges<2> offsetScale{0, kDefaultOffsetScale, kDefaultOffsetScale}; // [channel] DC-offset scale
    Ranges<2> clipCal{};                                 // [channel] clip factor of the interleaved converter
    int16_t dualOffsetCal = 0;                           // channel 2 offset when both channels are sampled
    int16_t spareWord = 0;                               // stored at 318, not used
};

// The module's state.
struct DetectionState {
    CalibrationTables calibration; // the tables, defaults until loaded
    std::string startupMessage{};  // result of startupDetection, for the start-up screen's message row
    bool missing = false;          // no instrument answered the last detection
};

extern DetectionState detection;

// What the start-up screen, and every device after it, says when no instrument answers.
inline constexpr std::string_view kNoInstrumentText = " KV520 not found ";

// The candidate port bases, in the order detection tries them.
inline constexpr std::array<uint16_t, 4> kCandidatePorts = {0x3BC, 0x378, 0x278, 0x33C};
// How long a port is left idle before its serial memory is asked.
inline constexpr uint32_t kSettleMs = 200;

// The name under which the user sees a port base ("$3bc", "$378", "$278", "$33C").
std::string portName(uint16_t base);

// Called by start-up, DEVICE INFO and the readers below: tries the candidate ports and leaves
// instrumentLink.port on the one whose serial memory holds the presence byte (true), or on the last
// one tried (false). Takes 200 ms per try.
bool detectInstrument();
// The identification number (0..255), or -1 when no instrument is found. Detects first.
int readInstrumentId();
// The 24-bit serial number, or -1 when no instrument is found. Detects first.
int32_t readSerialNumber();
// Called after a successful detection and by DEVICE INFO: reads every calibration entry into
// detection.calibration. The detection-set offsets are left alone.
void loadCalibration();

// The start-up step: defaults for the detection-set tables, detection, the message for the start-up
// screen in detection.startupMessage and the calibration when the instrument was found.
void startupDetection();

// The texts of the DEVICE INFO window.
inline constexpr std::string_view kDeviceInfoTitle = " DEVICE INFO ";
inline constexpr std::string_view kDeviceInfoWait = " Please wait...";
inline constexpr std::string_view kDeviceInfoDone = " Press a key to continue";
inline constexpr std::string_view kCalibrateLabel = " Calibrate Data: ";

// "(YEAR:1996 MONTH: 5 DAY: 7)": numbers right-aligned in 4, 2 and 2 blank-padded characters.
std::string calibrationDateText(int year, int month, int day);

// What DEVICE INFO shows, gathered in the order the window needs it.
struct DeviceInfoText {
    bool connected = false;         // detection found the instrument
    std::string dateText;           // the calibration date text; empty when not connected
    std::vector<std::string> lines; // the window's lines from the top; an empty text is an empty line
};

// DEVICE INFO, first part: detection, then the calibration date (memory 10..15). Without an instrument
// lines already holds the three not-connected lines and nothing more is read; with one, lines is empty
// and the window, as wide as kCalibrateLabel + dateText, shows kDeviceInfoWait meanwhile.
DeviceInfoText beginDeviceInfo();
// DEVICE INFO, second part for a connected instrument: the five lines (port, empty, serial number and
// identification, software version, calibration date). versionText is the record template's version
// text; its trailing blanks are dropped. The window then reloads the calibration and shows kDeviceInfoDone.
void fillDeviceInfo(DeviceInfoText& info, std::string_view versionText);

} // namespace kv
