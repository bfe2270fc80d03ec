// The PC side of configuration, acquisition and the generator for the model's tests, written out by hand from
// the instrument's register sequences: time base, input stages, trigger levels, arming, the aligned read.
#pragma once
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_side.h"
#include "sim/calibration_image.h"
#include "sim/signal_source.h"

namespace simtest {

inline constexpr double kClockHz = 50e6;
inline constexpr int kScreenDividers[18] = {1,    2,    4,     10,    20,    40,     100,    200,    400,
                                            1000, 2000, 4000,  10000, 20000, 40000,  100000, 200000, 400000};
inline constexpr double kPrescalers[15] = {5, 10, 20, 40, 80, 160, 320, 640, 1280, 5120, 20480, 81920,
                                           1310720, 20971520, 335544320};
inline constexpr double kRanges[12] = {0.02, 0.04, 0.1, 0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80};
inline constexpr uint8_t kRelayPattern[12] = {36, 36, 36, 4, 4, 160, 128, 128, 96, 64, 64, 64};
inline constexpr uint8_t kInputCode[2][12] = {{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}};
inline constexpr uint8_t kPreciseMode[12] = {8, 8, 8, 8, 8, 8, 4, 4, 4, 2, 2, 2};
inline constexpr int kPreciseDivisor[12] = {32, 16, 8, 4, 2, 1, 4, 2, 1, 4, 2, 1};

// A source from its command-line text; a text the parser refuses fails the test.
inline sim::Source parsed(const std::string& text)
{
    sim::Source s;
    std::string error;
    EXPECT_TRUE(sim::parseSource(text, s, error)) << text << ": " << error;
    return s;
}

inline long roundHalfAway(double x) { return std::lround(x); }
inline double requestedRate(int index) { return 1e8 / kScreenDividers[index - 1]; }

// Time base for a requested rate; routing 2 or 4 puts both converters on one channel at the top rates.
// Returns the achieved rate and the range code written.
struct Timebase {
    double rate;
    int code;
};
inline Timebase programTimebase(PcSide& pc, double rate, int interleaveRouting = 6)
{
    const double clk = kClockHz;
    const int routing = interleaveRouting;
    auto fixed = [&](double r, int code) {
        pc.writeRegister(40, static_cast<uint8_t>(routing));
        pc.writeRegister(37, static_cast<uint8_t>(code));
        return Timebase{r, code};
    };
    if (rate > clk / 2) return fixed(clk, 15);
    if (rate > clk / 4) return fixed(clk / 2, 16);
    if (rate >= clk / 5) return fixed(clk / 5, 17);
    if (rate >= clk / 10) return fixed(clk / 10, 18);
    int i = 1;
    while (i < 15 && !(clk / 65536 / kPrescalers[i - 1] <= rate / 2)) ++i;
    const double p = kPrescalers[i - 1];
    const long d = roundHalfAway(clk / 2 / p / rate);
    const double achieved = clk / 2 / p / static_cast<double>(d);
    const bool slow = 100000 >= achieved;
    const int code = slow ? i + 48 : i + 32;
    pc.writeRegister(37, static_cast<uint8_t>(code));
    const uint16_t preload = static_cast<uint16_t>(1 - d);
    pc.writeRegister(38, static_cast<uint8_t>(preload & 0xFF));
    pc.writeRegister(39, static_cast<uint8_t>(preload >> 8));
    pc.writeRegister(36, 1);
    pc.writeRegister(36, 0);
    pc.writeRegister(40, slow ? 15 : 6);
    return {achieved, code};
}

// One channel's scope input stage (channel 1 or 2), with the unit's calibration words or others.
struct InputStage {
    int range = 7;
    bool dc = true;
    double dcLevel = 0;
    bool follow = false; // the unused channel follows the interleaved one
};
inline void programInput(PcSide& pc, int channel, const InputStage& in, const sim::CalibrationWords& cal,
                         int16_t dualOffset = 0)
{
    const int c = channel - 1, r = in.range;
    const uint8_t latch = channel == 1 ? 1 : 8, trimSelect = channel == 1 ? 2 : 0x10, wordSelect = channel == 1 ? 4 : 0x20;
    uint8_t e = static_cast<uint8_t>((in.dc ? 8 : 0) + (in.follow ? 1 : 0));
    e |= kRelayPattern[r - 1];
    pc.serialByteLatched(e, latch);
    const auto& rc = cal.range[c][r - 1];
    pc.serialWord10(trimSelect, rc.trimB, true);
    pc.serialWord10(trimSelect, rc.trimC, false);
    long o = roundHalfAway(cal.offsetScale[c] / 10000.0 * 1024 * in.dcLevel / kRanges[r - 1]) + 2048 + dualOffset;
    pc.serialWord16(wordSelect, static_cast<uint16_t>(o), rc.gain);
}
inline void programInputCodes(PcSide& pc, int range1, int range2)
{
    pc.writeRegister(34, static_cast<uint8_t>(kInputCode[0][range1 - 1] + kInputCode[1][range2 - 1]));
}

// Level byte for a voltage in a range, natural polarity (what the program's marker arithmetic gives).
inline int levelByte(double volts, int range)
{
    const long e = roundHalfAway(-volts / kRanges[range - 1] * 2048); // counts below the centre
    int f = e / 16 < -127 ? 255 : static_cast<int>(128 - e / 16);
    return f < 0 ? 0 : f;
}

// Byte comparator of source 1 or 2: slope 1 rising, 2 falling, 3 both; h hysteresis in bytes.
inline void programComparator(PcSide& pc, int source, int f, int slope, int h)
{
    int m = slope == 1 ? f - h : f + h;
    m = m < 0 ? 0 : m > 255 ? 255 : m;
    const int rising = slope == 2 ? 0 : 1, falling = slope == 2 ? 1 : 0;
    if (source == 1) {
        pc.writeRegister(48, static_cast<uint8_t>(rising + 2 * falling));
        pc.writeRegister(43, static_cast<uint8_t>(m));
        pc.writeRegister(44, static_cast<uint8_t>(f));
        pc.writeRegister(45, 0);
        pc.writeRegister(46, 0);
        pc.writeRegister(47, 5);
    } else {
        pc.writeRegister(57, static_cast<uint8_t>(2 * falling + rising));
        pc.writeRegister(54, static_cast<uint8_t>(m));
        pc.writeRegister(55, static_cast<uint8_t>(f));
    }
}

// The precise trigger on channel 1 at a voltage of its range; g hysteresis in 12-bit counts.
inline void programPrecise(PcSide& pc, double volts, int range, bool dc, int slope, int g)
{
    const long e = roundHalfAway(-volts / kRanges[range - 1] * 2048);
    const long l = e + g;
    const long limit = 2047 + (range <= 2 ? 255 : range == 3 ? 511 : 1023);
    const int c = kPreciseDivisor[range - 1];
    auto clampTo = [limit](long v) { return v < 0 ? 0 : v > limit ? limit : v; };
    long lower = 0, upper = 0;
    if (slope == 1 || slope == 3) {
        lower = clampTo(e / c + 2047);
        upper = clampTo(l / c + 2047);
    } else {
        upper = clampTo(e / c + 2047);
        lower = clampTo((e - g) / c + 2047);
    }
    pc.dac12Trigger(static_cast<uint8_t>(kPreciseMode[range - 1] + (dc ? 1 : 0)), static_cast<uint16_t>(lower),
                    static_cast<uint16_t>(upper));
    const int rising = slope == 2 ? 0 : 1, falling = slope == 2 ? 1 : 0;
    pc.writeRegister(56, static_cast<uint8_t>(2 * falling + rising));
    pc.writeRegister(56, static_cast<uint8_t>(2 * falling + rising + 8));
}

inline void programPostCount(PcSide& pc, int count)
{
    pc.writeRegister(58, static_cast<uint8_t>(count & 0xFF));
    pc.writeRegister(59, static_cast<uint8_t>((count >> 8) & 0xFF));
}
// Trigger mode register 41 (0 normal, 3 automatic) and source register 42 (1, 2, 4 precise, 0 none).
inline void programTrigger(PcSide& pc, int mode, int source)
{
    pc.writeRegister(41, static_cast<uint8_t>(mode));
    pc.writeRegister(42, static_cast<uint8_t>(source));
}
inline void arm(PcSide& pc)
{
    pc.writeRegister(61, 0xAC);
    pc.writeRegister(36, 0x7E);
    pc.writeRegister(36, 0x20);
    pc.writeRegister(61, 0xAE);
}
inline bool finished(PcSide& pc) { return (pc.readRegister(2) & 0x80) == 0; }
// Polls the status the way the program's wait does, letting the virtual clock run between polls.
inline bool waitFinished(PcSide& pc, double maxSeconds, uint64_t stepUs = 50)
{
    const uint64_t until = pc.clock.nowUs() + static_cast<uint64_t>(maxSeconds * 1e6);
    while (pc.clock.nowUs() < until) {
        if (finished(pc)) return true;
        pc.clock.advanceUs(stepUs);
    }
    return finished(pc);
}

// A channel's record by position (negative before the trigger point), as the program's read leaves it.
struct Record {
    std::map<int, int> at;
    bool aligned = false; // the counter after the read minus the span equalled the start
    int start = 0;
    int span = 0;
    int value(int k) const { return at.at(k); }
};

// The program's read of one channel: postCount = S.6, preCount = S.10, sourceCode 1, 2, 3 or 12 (free run),
// slow = achieved rate at most 100 kHz. Reads the address and wrap flag itself, as the record read does.
inline Record readChannel(PcSide& pc, int channel, int postCount, int preCount, int sourceCode, bool slow)
{
    Record rec;
    const bool wrapped = pc.readRegister(2) & 0x40;
    const int a = pc.readRegister(3) * 256 + pc.readRegister(4);
    int span = postCount + preCount, start = 0;
    if (wrapped) {
        start = a - span;
        if (start < 0) start += 65536;
    } else if (a - span >= 0) {
        start = a - span;
    } else {
        span = a;
        start = 0;
    }
    rec.start = start;
    rec.span = span;
    pc.writeRegister(61, 1);
    for (int k = -preCount; k <= 0; ++k) rec.at[k] = 2048;
    int g = 0, e = 0, f = 0, target = -1;
    const bool precise = sourceCode == 3, freeRun = sourceCode == 12;
    if (start == 0) {
        if (freeRun) g = 3, e = 5, f = 5;
        else if (precise) slow ? (g = 3, e = 5, f = 5) : (g = -2, e = 3, f = 3);
        else slow ? (g = 3, e = 5, f = 5) : (g = 5, e = 5, f = 5);
        pc.writeRegister(36, 86);
        pc.writeRegister(36, 2);
    } else {
        if (precise) slow ? (target = start - 5, g = 0, e = 5, f = 8) : (target = start - 2, g = -2, e = 3, f = 3);
        else slow ? (target = start - 5, g = 0, e = 5, f = 8) : (target = start - 6, g = 1, e = 5, f = 9);
        programPostCount(pc, target);
        programTimebase(pc, 50e6);
        pc.writeRegister(41, 3);
        pc.writeRegister(61, 0xA1);
        pc.writeRegister(36, 86);
        pc.writeRegister(36, 0);
        pc.writeRegister(61, 0xA3);
        waitFinished(pc, 0.55);
        pc.writeRegister(61, 1);
    }
    pc.writeRegister(60, channel == 1 ? 1 : 0);
    pc.writeRegister(37, static_cast<uint8_t>(15 | 0x40));
    pc.writeRegister(61, 0x47);
    for (int k = postCount - span; k <= postCount - e; ++k) rec.at[k + g] = pc.readSampleNibblePair();
    for (int i = 0; i < f; ++i) {
        pc.bus.out(PcSide::base, 0xFC);
        pc.bus.out(PcSide::base, 0xFF);
    }
    pc.writeRegister(61, 1);
    const int after = pc.readRegister(3) * 256 + pc.readRegister(4);
    rec.aligned = ((after - span) & 0xFFFF) == start;
    return rec;
}

// Generator sequences.
inline void loadWaveform(PcSide& pc, const std::vector<int>& values)
{
    pc.writeRegister(2, 0);
    pc.writeRegister(3, 0x20);
    pc.writeRegister(4, 0);
    pc.writeRegister(62, 15);
    pc.writeRegister(63, 49);
    pc.writeRegister(63, 113);
    for (int v : values) {
        v = v < 0 ? 0 : v > 4094 ? 4094 : v;
        pc.writeRegister(0, static_cast<uint8_t>(v & 0xFF));
        pc.writeRegister(1, static_cast<uint8_t>(v >> 8));
        pc.writeRegister(63, 112);
        pc.writeRegister(63, 113);
        pc.writeRegister(63, 81);
        pc.writeRegister(63, 113);
    }
    pc.writeRegister(63, 117);
}
inline constexpr int kGenDividers[14] = {2, 5, 10, 20, 40, 80, 160, 320, 640, 2560, 10240, 40960, 655360, 10485760};
// Returns the output frequency the word gives.
inline double setGeneratorFrequency(PcSide& pc, double f)
{
    if (f > 5e6) f = 5e6;
    int i = 1;
    while (i < 14 && !(f >= (kClockHz / kGenDividers[i - 1]) * 100 / 8388608)) ++i;
    const double w = 8388608 / (kClockHz / kGenDividers[i - 1]) * f;
    const int high = static_cast<int>(w / 65536), middle = static_cast<int>(w / 256) % 256, low = static_cast<long>(w) % 256;
    pc.writeRegister(2, static_cast<uint8_t>(low));
    pc.writeRegister(3, static_cast<uint8_t>(middle));
    pc.writeRegister(4, static_cast<uint8_t>(high));
    pc.writeRegister(62, static_cast<uint8_t>(i));
    pc.writeRegister(63, 86);
    pc.writeRegister(63, 86);
    pc.writeRegister(63, 87);
    const long word = static_cast<long>(high) * 65536 + middle * 256 + low;
    return word * (kClockHz / kGenDividers[i - 1]) / 8388608;
}
inline void setGeneratorLevels(PcSide& pc, double amplitude, double offset, const sim::CalibrationWords& cal)
{
    int i = amplitude > 0.9 ? 0 : amplitude > 0.45 ? 1 : 2;
    const int code[3] = {3, 2, 0};
    const double scale[3] = {1e7, 1e8, 2e8};
    double a = amplitude * scale[i] / cal.generator[i][0];
    double o = offset / (cal.generator[i][1] / 4e6) + 2048 + cal.generator[i][2];
    a = a > 4095 ? 4095 : a;
    o = o > 4095 ? 4095 : o;
    pc.dac12Generator(static_cast<uint8_t>(code[i] | 0xFC), static_cast<uint16_t>(roundHalfAway(a)),
                      static_cast<uint16_t>(roundHalfAway(o)));
}

} // namespace simtest
