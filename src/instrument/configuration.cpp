// Acquisition settings from a device record, and the register writes of inputs, time base and trigger.
#include "instrument/configuration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/shared_state.h"
#include "instrument/detection.h"
#include "instrument/link.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kv {

// Shared across the link code: levelSteps reads graticuleHeight from it, and programTimebase
// stores each range code it writes in rangeCode.
ConfigurationState configuration;

namespace {

// Register-34 input code by range 0..12.
constexpr std::array<uint8_t, 13> kInputCode1 = {128, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// programInputs writes the sum of channel 1's and channel 2's codes into one register, so the two
// tables' values add: range 3 on both channels gives 1 + 2 = 3.
constexpr std::array<uint8_t, 13> kInputCode2 = {1, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// Channel 2's input code while its voltmeter (or ohm) input is in use, by range 0..12.
constexpr std::array<uint8_t, 13> kVoltmeterInputCode = {2, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// Relay pattern of the input stage by range 1..12.
constexpr std::array<uint8_t, 13> kRelayPattern = {0, 36, 36, 36, 4, 4, 160, 128, 128, 96, 64, 64, 64};
// Channel 2's ohm input: the shift-chain word by range 1..9.
constexpr std::array<uint16_t, 10> kOhmChainWord = {0,          0x2000 + 2, 0x4000 + 2, 0x4000 + 2, 0x4000 + 1,
                                                    0x4000 + 1, 0x4000 + 7, 0x4000 + 7, 0x4000 + 11, 0x4000 + 11};
// Time-base prescalers by index 1..15.
constexpr std::array<double, 16> kPrescaler = {0,    5,     10,    20,    40,      80,       160,      320,
                                               640, 1280, 5120, 20480, 81920, 1310720, 20971520, 335544320};
// Register 41 by trigger mode code 0..4; register 42 by trigger source code 0..12.
constexpr std::array<uint8_t, 5> kModeRegister = {0, 0, 1, 2, 3};
// Only source codes 1, 2 and 3 map to a non-zero register value; programAcquisition writes 0 for
// codes above 12.
constexpr std::array<uint8_t, 13> kSourceRegister = {0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The precise trigger by channel 1 range 1..12: converter mode bits, level limit above 2047, divisor.
constexpr std::array<uint8_t, 13> kPreciseMode = {0, 8, 8, 8, 8, 8, 8, 4, 4, 4, 2, 2, 2};
// programPreciseTrigger adds 2047 to these before clamping, so range 1's thresholds stop at 255 +
// 2047 = 2302.
constexpr std::array<int32_t, 13> kPreciseLimit = {0, 255, 255, 511, 1023, 2047, 4095, 1023, 2047, 4095, 1023, 2047, 4095};
// The level in steps is divided by this (integer division, toward zero) before being centred on
// 2047.
constexpr std::array<int32_t, 13> kPreciseDivisor = {0, 32, 16, 8, 4, 2, 1, 4, 2, 1, 4, 2, 1};

// Serial chain selects and latch lines of the two input stages.
struct StageLines {
    // latch takes the stage's relay and coupling byte; converter selects the two 10-bit words;
    // offset selects the 16-bit offset and gain word.
    uint8_t latch, converter, offset;
};
// Indexed by channel number 1 or 2; entry 0 is unused.
constexpr StageLines kStageLines[3] = {{0, 0, 0}, {1, 0x02, 0x04}, {8, 0x10, 0x20}};
// Channel 2's special inputs: the offset converter's select and the latch that takes the chain.
constexpr uint8_t kSpecialOffsetSelect = 32;
// sendSpecialInput latches with these last, after the chain words and the offset word have gone
// out.
constexpr uint8_t kSpecialLatchValue = 1, kSpecialLatch = 62;

// Keeps range and time-base indices inside the tables before indexing, e.g. 0 becomes 1 and 15
// with hi 12 becomes 12; the settings themselves keep their values.
int clampIndex(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// Bytes of the 32-bit two's-complement value: preload -99 gives low 0x9D and high 0xFF.
uint8_t lowByte(int32_t v) { return uint8_t(uint32_t(v) & 0xFF); }
uint8_t highByte(int32_t v) { return uint8_t((uint32_t(v) >> 8) & 0xFF); }

// The offset word's share for a DC level: the level as a fraction of the range, scaled by the channel's
// offset calibration.
int32_t dcOffsetWord(int channel, double dcLevel, int range)
{
    const double volts = rangeValueOf(RangeKind::volts, range);
    // A range whose volt value is 0 gives no share, instead of dividing by zero.
    if (volts == 0) return 0;
    // With offsetScale 10000 and a DC level of half the range's volts, the share is 1 * 1024 * 0.5
    // = 512, rounded.
    return roundHalfAway(detection.calibration.offsetScale[size_t(channel)] / 10000.0 * 1024 * dcLevel / volts);
}

// Sends one channel's stage byte, then its two trim bytes, then its offset and gain word, and
// records its input code in s.inputCode[c].
void programChannelStage(int c, AcquisitionSettings& s)
{
    const auto& cal = detection.calibration;
    const int r = clampIndex(s.range[c], 1, 12);
    s.inputCode[c] = c == 1 ? kInputCode1[size_t(r)] : kInputCode2[size_t(r)];
    // DC coupling contributes 8; AC contributes nothing.
    uint8_t e = s.couplingAc[c] ? 0 : 8;
    // the unused channel follows the one both converters sample
    if (s.interleave && ((c == 2 && (s.channelMode == 1 || s.channelMode == 5)) || (c == 1 && s.channelMode == 2))) e += 1;
    // The relay pattern is ORed in: DC on range 4 gives 8 | 4 = 12, and DC on range 6 gives 8 |
    // 160 = 168.
    e |= kRelayPattern[size_t(r)];
    const StageLines& lines = kStageLines[c];
    serialByteLatched(e, lines.latch);
    serialWord10(lines.converter, uint8_t(cal.rangeTrimB[size_t(c)][size_t(r)]), true);
    serialWord10(lines.converter, uint8_t(cal.rangeTrimC[size_t(c)][size_t(r)]), false);
    // Offset is the DC-level share plus the per-range calibration offset; channel 2 also takes
    // dualOffsetCal when interleaved.
    int32_t o = dcOffsetWord(c, s.dcLevel[c], r) + cal.rangeOffset[size_t(c)][size_t(r)];
    if (c == 2 && s.interleave) o += cal.dualOffsetCal;
    // Cast to 16 bits, so a negative offset goes out in two's complement.
    serialWord16(lines.offset, uint16_t(o), uint16_t(cal.rangeGain[size_t(c)][size_t(r)]));
}

// The chain word, the two converter bytes and the offset word of one channel-2 special input.
void sendSpecialInput(uint16_t chain, int16_t trimB, int16_t trimC, int32_t offset)
{
    shiftDac10(chain, uint8_t(trimB), 1);
    shiftDac10(chain, uint8_t(trimC), 2);
    serialWord16(kSpecialOffsetSelect, uint16_t(offset), 0);
    serialByteLatched(kSpecialLatchValue, kSpecialLatch);
}

// Channel 2's voltmeter input: chain word from the range group and coupling, calibration trims,
// and an offset that includes the DC-level share.
void programVoltmeterInput(AcquisitionSettings& s)
{
    s.ch2SpecialCoupling = s.couplingAc[2];
    const int r = clampIndex(s.voltmeterRange, 1, 12);
    // Ranges 1 to 6 select 0x2000, 7 to 9 select 0x4000, and 10 to 12 select 0x8000.
    uint16_t chain = r <= 6 ? 0x2000 : r <= 9 ? 0x4000 : 0x8000;
    if (!s.ch2SpecialCoupling) chain |= 0x1000;
    // Clears bits 0x0C00; the current input sets both bits and the ohm input sets 0x0800.
    chain &= 0xF3FF;
    const InputCal& cal = detection.calibration.voltModeCal[size_t(r)];
    sendSpecialInput(chain, cal.trimB, cal.trimC, dcOffsetWord(2, s.dcLevel[2], r) + cal.offset);
    s.inputCode[2] = kVoltmeterInputCode[size_t(r)];
}

void programCurrentInput(AcquisitionSettings& s)
{
    s.ch2SpecialCoupling = s.couplingAc[2];
    // Only ranges 1 to 3; range 1 takes chain 0x2000 and input code 0, the others 0x4000 and code
    // 2.
    const int r = clampIndex(s.currentRange, 1, 3);
    uint16_t chain = r == 1 ? 0x2000 : 0x4000;
    s.inputCode[2] = r == 1 ? 0 : 2;
    if (!s.ch2SpecialCoupling) chain |= 0x1000;
    chain = uint16_t((chain & 0xF3FF) | 0x0C00);
    const CurrentCal& cal = detection.calibration.ampereModeCal[size_t(r)];
    // The offset comes from the coupling alone: unlike the voltmeter input, no DC-level share is
    // added.
    sendSpecialInput(chain, cal.trimB, cal.trimC, s.ch2SpecialCoupling ? cal.offsetAc : cal.offsetDc);
}

void programOhmInput(AcquisitionSettings& s)
{
    const int r = clampIndex(s.ohmRange, 1, 9);
    // Range 4 gives (0x4002 & 0xF3FF) | 0x1800 = 0x5802; coupling and DC level play no part here.
    const uint16_t chain = uint16_t((kOhmChainWord[size_t(r)] & 0xF3FF) | 0x1800);
    const InputCal& cal = detection.calibration.ohmModeCal[size_t(r)];
    sendSpecialInput(chain, cal.trimB, cal.trimC, cal.offset);
    // The input code is looked up in the voltmeter table by the ohm range.
    s.inputCode[2] = kVoltmeterInputCode[size_t(r)];
}

// A gain of magnitude below 0.1 counts as 0.1 (a damaged record may hold 0).
double usableGain(double g)
{
    if (std::fabs(g) >= 0.1) return g;
    // Examples: 0.05 becomes 0.1, -0.02 becomes -0.1, and 0 becomes 0.1.
    return g < 0 ? -0.1 : 0.1;
}

// The trigger level in 12-bit steps from the centre for a marker row, trace position and gain.
int32_t levelSteps(double marker, double position, double gain)
{
    const double h = configuration.graticuleHeight;
    const double g = usableGain(gain);
    // One graticule height spans 4096 steps; from gain 1 up, the trace position is scaled by the
    // gain's magnitude. With height 200, marker 50, position 0 and gain 1: 50 * 4096 / 200 = 1024.
    if (std::fabs(g) >= 1) return roundHalfAway((marker + position * std::fabs(g)) * 4096 / (h * g));
    return roundHalfAway((marker + position) * 4096 / (h * g));
}

// Computes channel 1's 12-bit thresholds for trigger 3 and sends them with the converter mode,
// then writes trigger 3's enable bits.
void programPreciseTrigger(AcquisitionSettings& s)
{
    const int r = clampIndex(s.range[1], 1, 12);
    const double g = usableGain(s.gain[1]);
    const int32_t e = levelSteps(s.markerPosition[1], s.tracePosition[1], g);
    // Hysteresis in steps: pixels divided by the gain's magnitude, rounded, then times 16.
    const int32_t hyst = roundHalfAway(hysteresisPixelsOf(s.hysteresis[1]) / std::fabs(g)) * 16;
    const int32_t l = e + hyst;
    const int32_t limit = kPreciseLimit[size_t(r)] + 2047;
    const int32_t c = kPreciseDivisor[size_t(r)];
    const int32_t correction = detection.calibration.triggerOffset[size_t(r)];
    auto limited = [&](int32_t v) { return std::clamp(v, 0, limit); };
    int32_t upper = 0, lower = 0, sign = 0;
    // Rising puts lower at the level and upper at level + hysteresis; falling puts upper at the
    // level and lower at level - hysteresis; both uses rising's thresholds with sign 0, so no
    // calibration correction is applied. For example, e = 1024 on range 4 (divisor 4) gives 256 +
    // 2047 = 2303, under the limit 1023 + 2047 = 3070.
    switch (s.slope[3]) {
    case kSlopeRising:
        lower = limited(e / c + 2047);
        upper = limited(l / c + 2047);
        sign = 1;
        break;
    case kSlopeFalling:
        upper = limited(e / c + 2047);
        lower = limited((e - hyst) / c + 2047);
        sign = -1;
        break;
    case kSlopeBoth:
        lower = limited(e / c + 2047);
        upper = limited(l / c + 2047);
        break;
    default: break;
    }
    // level[3] holds the upper threshold first.
    s.level[3] = {int16_t(upper), int16_t(lower), 0, 0};
    // DC coupling adds 1 to the range's mode bits.
    const uint8_t mode = uint8_t(kPreciseMode[size_t(r)] + (s.couplingAc[1] ? 0 : 1));
    // the converter takes no negative value: a correction larger than the level stops at 0
    const int32_t lowerOut = std::max(0, lower + sign * correction);
    const int32_t upperOut = std::max(0, upper + sign * correction);
    dac12Trigger(mode, uint16_t(lowerOut), uint16_t(upperOut));
    s.enable[3][0] = s.enable[1][0];
    s.enable[3][1] = s.enable[1][1];
    // The enable register gets two writes: first with preciseExtraBits added, then with 8 added.
    const int bits = 2 * s.enable[3][1] + s.enable[3][0] + s.preciseExtraBits;
    writeRegister(regs::kEnable3, uint8_t(bits));
    writeRegister(regs::kEnable3, uint8_t(2 * s.enable[3][1] + s.enable[3][0] + 8));
}

} // namespace

// Without an installed machine with DOS the record keeps its old date and time.
void stampMeasurement(DeviceRecord& r)
{
    if (!pc::installed() || !pc::machine().dos) return;
    const pc::DosDate d = pc::machine().dos->getDate();
    const pc::DosTime t = pc::machine().dos->getTime();
    r.measuredDate.at = {int16_t(d.year), d.month, d.day, d.dayOfWeek};
    r.measuredTime.at = {t.hour, t.minute, t.second, t.hundredths};
}

RangeKind rangeKindOf(int channel, int16_t ch2InputMode)
{
    // Only channel 2 in input modes 3 and 4 has a range kind other than volts.
    if (channel == 2 && ch2InputMode == 3) return RangeKind::ohm;
    if (channel == 2 && ch2InputMode == 4) return RangeKind::current;
    return RangeKind::volts;
}

// Also writes to the record: the last ranges, and, outside TRANS, the last time base, the sample
// interval and the timestamp.
void buildAcquisitionSettings(DeviceRecord& r, AcquisitionSettings& s)
{
    // Modes 1 and 5 keep channel 1's range, mode 2 keeps channel 2's, modes 3, 4, 6 and 7 keep
    // both, and other modes keep neither.
    switch (r.channelMode) {
    case 1:
    case 5: r.lastRange[1] = r.range[1]; break;
    case 2: r.lastRange[2] = r.range[2]; break;
    case 3:
    case 4:
    case 6:
    case 7:
        r.lastRange[1] = r.range[1];
        r.lastRange[2] = r.range[2];
        break;
    default: break;
    }
    // Only the table lookups use the clamped index; lastTimeBase takes the unclamped timeBase.
    const int tb = clampIndex(r.timeBase, 1, 18);
    if (DeviceKind(shared.currentDevice) != DeviceKind::Trans) {
        r.lastTimeBase = r.timeBase;
        r.sampleInterval = screenTimeOf(tb) / kSamplesPerScreen;
        stampMeasurement(r);
    }
    // Every field starts from its default, so nothing from a previous acquisition carries over.
    s = AcquisitionSettings{};
    // All three special inputs take channel 2's range; each program*Input clamps it to its own
    // span.
    s.voltmeterRange = s.currentRange = s.ohmRange = r.range[2];
    s.range[1] = r.range[1];
    s.range[2] = r.range[2];
    s.couplingAc[1] = r.couplingAc[1];
    s.couplingAc[2] = r.couplingAc[2];
    s.gain[1] = r.gain[1];
    s.gain[2] = r.gain[2];
    s.gain[3] = 1.0;
    for (int a = 1; a <= 3; ++a) s.hysteresis[a] = r.triggerHysteresis;
    s.markerPosition[1] = r.markerPosition[1];
    s.markerPosition[2] = r.markerPosition[2];
    // Trigger 3 uses channel 1's marker row and channel 2's trace position.
    s.markerPosition[3] = r.markerPosition[1];
    s.tracePosition[1] = r.tracePosition[1];
    s.tracePosition[2] = r.tracePosition[2];
    s.tracePosition[3] = r.tracePosition[2];
    // The reciprocal of the sample interval above; programTimebase may replace it with the nearest
    // achievable rate.
    s.rate = kSamplesPerScreen / screenTimeOf(tb);
    s.postTrigger = r.recordLength + 5;
    s.readLength = r.recordLength;
    s.channelMode = r.channelMode;
    s.interleave = false;
    s.ch2InputMode = r.ch2InputMode;
    s.dcLevel[1] = r.dcLevel[1];
    s.dcLevel[2] = r.dcLevel[2];
    // slopeBoth takes precedence over slopePositive.
    const int16_t slope = r.slopeBoth ? kSlopeBoth : r.slopePositive ? kSlopeRising : kSlopeFalling;
    for (int a = 1; a <= 3; ++a) s.slope[a] = slope;
    // Only sources 2 and 3 pass through; any other becomes channel 1.
    s.triggerSource = (r.triggerSource == 2 || r.triggerSource == 3) ? uint8_t(r.triggerSource) : kSourceChannel1;
    s.triggerMode = kModeNormal;
    if (r.channelMode == 6) {
        s.triggerSource = kSourceChannel1;
        s.triggerMode = kModeAutomatic;
    }
    // Checked after channel mode 6, so time-out index 1 overrides mode 6's source with free run.
    if (r.triggerTimeOut == 1) {
        s.triggerSource = kSourceFreeRun;
        s.triggerMode = kModeAutomatic;
    }
}

void programInputs(AcquisitionSettings& s)
{
    // Only link operations and arithmetic: the chains go out as one sequence.
    inOneSequence([&] {
        // Input mode 0 is handled as mode 1.
        const int16_t m = s.ch2InputMode == 0 ? 1 : s.ch2InputMode;
        switch (m) {
        case 2:
            programChannelStage(1, s);
            programVoltmeterInput(s);
            break;
        case 3:
            programChannelStage(1, s);
            programOhmInput(s);
            break;
        case 4:
            programChannelStage(1, s);
            programCurrentInput(s);
            break;
        default:
            // In the normal input mode channel 2's stage goes out before channel 1's; the special
            // modes send only channel 1's stage.
            programChannelStage(2, s);
            programChannelStage(1, s);
            break;
        }
        writeRegister(regs::kInputCodes, uint8_t(s.inputCode[1] + s.inputCode[2]));
    });
}

// Picks a direct clock fraction for high rates, otherwise a prescaler and a divider, and writes
// the achieved rate back into s.rate.
void programTimebase(int16_t channelMode, bool interleave, AcquisitionSettings& s)
{
    const double clk = kConverterClockHz;
    uint8_t routing = 6;
    if (interleave) {
        if (channelMode == 1 || channelMode == 5) routing = 2;
        else if (channelMode == 2) routing = 4;
    }
    // Rates below 1 Hz are handled as 1 Hz.
    double rate = s.rate < 1 ? 1 : s.rate;
    uint8_t code = 0;
    // The bands are checked from the top: a rate of exactly clk/4 misses the clk/2 band and gets
    // clk/5 with code 17.
    if (rate > clk / 2) {
        rate = clk;
        code = 15;
    } else if (rate > clk / 4) {
        rate = clk / 2;
        code = 16;
    } else if (rate >= clk / 5) {
        rate = clk / 5;
        code = 17;
    } else if (rate >= clk / 10) {
        rate = clk / 10;
        code = 18;
    }
    // Direct fractions need only the routing and range code, with no divider load.
    if (code != 0) {
        writeRegister(regs::kClockRouting, routing);
        writeRegister(regs::kRangeCode, code);
        configuration.rangeCode = code;
        s.rate = rate;
        return;
    }
    int i = 1;
    while (i < 15 && !(clk / 65536 / kPrescaler[size_t(i)] <= rate / 2)) ++i;
    const double p = kPrescaler[size_t(i)];
    // For example, (clk/2/p)/rate = 99.6 gives d = 100; d is at least 1.
    const int32_t d = std::max<int32_t>(1, roundHalfAway((clk / 2 / p) / rate));
    rate = clk / 2 / p / d;
    s.rate = rate;
    // At or below the threshold the code is i + 48 with routing 15, otherwise i + 32 with routing
    // 6: for i = 3 that is 51 or 35.
    if (kSlowRateThresholdHz >= rate) {
        code = uint8_t(i + 48);
        routing = 15;
    } else {
        code = uint8_t(i + 32);
        routing = 6;
    }
    writeRegister(regs::kRangeCode, code);
    configuration.rangeCode = code;
    // The divider is loaded with 1 - d, so d = 100 loads -99, which lowByte and highByte split.
    const int32_t preload = 1 - d;
    writeRegister(regs::kDividerLow, lowByte(preload));
    writeRegister(regs::kDividerHigh, highByte(preload));
    writeRegister(regs::kCommand, 1);
    writeRegister(regs::kCommand, 0);
    writeRegister(regs::kClockRouting, routing);
}

// Computes 8-bit levels and enable bits for triggers 1 to 3, but writes only triggers 1 and 2;
// trigger 3 reaches the instrument only through programPreciseTrigger.
void programTriggerLevels(AcquisitionSettings& s)
{
    int32_t prevF = 0, prevM = 0;
    for (int a = 1; a <= 3; ++a) {
        const double g = usableGain(s.gain[a]);
        const int32_t e = levelSteps(s.markerPosition[a], s.tracePosition[a], g);
        // The level falls as e rises: e = 1024 gives 128 - 64 = 64; e/16 below -127 gives 255.
        int32_t f = (e / 16 < -127) ? 255 : 128 - e / 16;
        if (f < 0) f = 0;
        const int32_t h = roundHalfAway(hysteresisPixelsOf(s.hysteresis[a]) / std::fabs(g));
        int32_t m = 0;
        switch (s.slope[a]) {
        case kSlopeRising: m = f - h; break;
        case kSlopeFalling:
        case kSlopeBoth: m = f + h; break;
        // An unrecognised slope copies the previous trigger's levels, which are 0 for trigger 1.
        default:
            f = prevF;
            m = prevM;
            break;
        }
        m = std::clamp(m, 0, 255);
        f = std::clamp(f, 0, 255);
        // Each level entry holds the hysteresis level first and the trigger level second.
        s.level[a] = {int16_t(m), int16_t(f), 0, 0};
        prevF = f;
        prevM = m;
        switch (s.slope[a]) {
        case kSlopeRising:
        case kSlopeBoth: s.enable[a] = {1, 0, 0, 0}; break;
        case kSlopeFalling: s.enable[a] = {0, 1, 0, 0}; break;
        // Slope code 4 enables bits 1 and 3.
        case 4: s.enable[a] = {0, 1, 0, 1}; break;
        default: s.enable[a] = {0, 0, 0, 0}; break;
        }
    }
    writeRegister(regs::kEnable1, uint8_t(s.enable[1][0] + 2 * s.enable[1][1]));
    writeRegister(regs::kLevel1Upper, uint8_t(s.level[1][0]));
    writeRegister(regs::kLevel1Lower, uint8_t(s.level[1][1]));
    writeRegister(regs::kLevel1Third, uint8_t(s.level[1][2]));
    writeRegister(regs::kLevel1Fourth, uint8_t(s.level[1][3]));
    writeRegister(regs::kFixedFive, 5);
    writeRegister(regs::kEnable2, uint8_t(2 * s.enable[2][1] + s.enable[2][0]));
    writeRegister(regs::kLevel2Upper, uint8_t(s.level[2][0]));
    writeRegister(regs::kLevel2Lower, uint8_t(s.level[2][1]));
    // Only the precise source touches trigger 3's thresholds.
    if (s.triggerSource == kSourcePrecise) programPreciseTrigger(s);
}

// Order of steps: post-trigger count, time base, trigger levels, mode and source, arm, two
// commands, run.
void programAcquisition(AcquisitionSettings& s)
{
    // Only register writes and arithmetic: one sequence.
    inOneSequence([&] {
        writeRegister(regs::kPostTriggerLow, lowByte(s.postTrigger));
        writeRegister(regs::kPostTriggerHigh, highByte(s.postTrigger));
        programTimebase(s.channelMode, s.interleave, s);
        programTriggerLevels(s);
        // Codes outside the tables write 0.
        writeRegister(regs::kTriggerMode, s.triggerMode <= 4 ? kModeRegister[s.triggerMode] : 0);
        writeRegister(regs::kTriggerSource, s.triggerSource <= 12 ? kSourceRegister[s.triggerSource] : 0);
        writeRegister(regs::kControl, kControlArm);
        writeRegister(regs::kCommand, 0x7E);
        writeRegister(regs::kCommand, 0x20);
        writeRegister(regs::kControl, kControlRun);
    });
}

// Writes 3, the register value kModeRegister gives mode code 4.
void forceTrigger() { writeRegister(regs::kTriggerMode, 3); }

void stopAcquisition() { writeRegister(regs::kControl, kControlStop); }

// Finished once the busy bit of the status register reads 0.
bool acquisitionFinished() { return (readRegister(regs::kStatus) & kStatusBusy) == 0; }

} // namespace kv
