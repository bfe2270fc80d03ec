// Physical truth through the program's own acquisition, against the hardware model: periods, amplitudes,
// offsets, coupling, the trigger point, auto range, the VOLT frequency measurement and the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "instrument/generator.h"
#include "instrument/link.h"
#include "support/instrument/model_bench.h"
#include "platform/ports.h"

namespace {

using modeltest::liveSamples;
using modeltest::ModelBench;
using modeltest::periodInSamples;

using Physics = ModelBench;

constexpr double kStep = 16; // one converter step in counts

double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double meanOf(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }
double samplesPerSecond(int timeBase) { return kv::kSamplesPerScreen / kv::screenTimeOf(timeBase); }

TEST_F(Physics, SineShowsItsPeriodAtEveryTimeBaseAndItsAmplitudeInEveryRangeItFits)
{
    model->setSource(0, sine(1000, 1.0));
    // time bases 8..15 put between 500 and 2.5 samples in one period of the 1001-sample record; below 8 a
    // period is longer than the record
    for (int16_t tb = 8; tb <= 15; ++tb) {
        for (int16_t range = 7; range <= 12; ++range) { // 2 V .. 80 V; range 6 (0.8 V) clips a 1 V sine
            liveChannel1(range, tb);
            kv::acquireLive();
            const auto v = liveSamples(1);
            const double expectedPeriod = 1e-3 * samplesPerSecond(tb);
            // in the large ranges the few converter steps of the sine blur its crossings over many samples
            if (range <= 9) {
                EXPECT_NEAR(periodInSamples(v), expectedPeriod, 1.0) << "time base " << tb << " range " << range;
            }
            if (expectedPeriod < 40) continue; // too few samples per period to catch the peaks
            const double amplitude = (maxOf(v) - minOf(v)) / 2;
            EXPECT_NEAR(amplitude, 1.0 / kv::kRangeVolts[size_t(range)] * 2048, kStep)
                << "time base " << tb << " range " << range;
        }
    }
}

TEST_F(Physics, DcLevelTakesItsVoltsOffTheInput)
{
    struct Case {
        double input, dcLevel;
        int16_t range;
        double expected; // counts
    } cases[] = {
        {0.5, 0.0, 7, 2048 + 512}, {0.5, 0.5, 7, 2048}, {0.0, 0.5, 7, 2048 - 512},
        {0.0, -1.0, 9, 2048 + 256}, {0.1, 0.05, 4, 2048 + 512},
    };
    for (const auto& c : cases) {
        model->setSource(0, dc(c.input));
        kv::DeviceRecord& r = liveChannel1(c.range, 10);
        r.dcLevel[1] = c.dcLevel;
        r.triggerTimeOut = 1; // free run: a DC input never crosses a level
        kv::acquireLive();
        EXPECT_NEAR(meanOf(liveSamples(1, 0, 400)), c.expected, kStep) << c.input << " V, level " << c.dcLevel;
    }
}

TEST_F(Physics, AcCouplingRemovesTheDcOffset)
{
    model->setSource(0, sine(1000, 1.0, 1.0));
    for (uint8_t ac : {0, 1}) {
        kv::DeviceRecord& r = liveChannel1(8, 10); // 4 V: the sine with its 1 V offset fits
        r.couplingAc[1] = ac;
        r.markerPosition[1] = ac ? 0 : -32; // the trigger level a quarter of the range above the centre
        kv::acquireLive();
        const auto v = liveSamples(1, -500, 499); // whole periods
        EXPECT_NEAR(meanOf(v), ac ? 2048 : 2048 + 512, kStep) << (ac ? "AC" : "DC");
        EXPECT_NEAR((maxOf(v) - minOf(v)) / 2, 512, kStep) << (ac ? "AC" : "DC");
    }
}

// The level the trigger marker stands for, in counts, on a 256-pixel graticule with gain 1.
double markerCounts(int16_t marker) { return 2048 - marker * 4096.0 / 256; }

TEST_F(Physics, TriggerPointLiesAtPositionZeroForEverySlopeAndRate)
{
    struct Case {
        const char* slope;
        uint8_t positive, both;
        int16_t timeBase; // 8, 9: fast rates; 10 and above: the slow path
        double hz;
        int16_t marker;
    } cases[] = {
        {"rising", 1, 0, 8, 1000, 0},    {"rising", 1, 0, 9, 2000, -16},   {"rising", 1, 0, 11, 500, 16},
        {"rising", 1, 0, 13, 20, 0},     {"falling", 0, 0, 8, 1000, 0},    {"falling", 0, 0, 10, 700, -16},
        {"falling", 0, 0, 12, 100, 16},  {"both", 0, 1, 9, 1500, 0},       {"both", 0, 1, 11, 300, 0},
    };
    for (const auto& c : cases) {
        model->setSource(0, sine(c.hz, 1.0));
        kv::DeviceRecord& r = liveChannel1(7, c.timeBase);
        r.slopePositive = c.positive;
        r.slopeBoth = c.both;
        r.markerPosition[1] = c.marker;
        r.triggerTimeOut = 12; // a forced trigger would put any sample at 0
        for (int run = 0; run < 3; ++run) { // different phases of the sine at the arm
            kv::acquireLive();
            const auto& rec = kv::acquisition.liveRecord[1];
            const double level = markerCounts(c.marker);
            // the crossing nearest to position 0, from either side
            int found = 99;
            for (int k = -3; k <= 3; ++k) {
                const bool up = rec[k - 1] < level && rec[k] >= level;
                const bool down = rec[k - 1] > level && rec[k] <= level;
                if ((up || down) && std::abs(k) < std::abs(found)) found = k;
            }
            EXPECT_LE(std::abs(found), 1) << c.slope << " time base " << c.timeBase << " run " << run;
            EXPECT_NE(rec[-400], kv::kSampleCentre) << "pre-trigger samples are read too";
        }
    }
}

TEST_F(Physics, FastestTimeBaseInterleavesBothConvertersIntoOneChannel)
{
    // 100 MS/s from two converters at 50 MS/s each: a 1 MHz sine has 100 samples per period
    model->setSource(0, sine(1e6, 1.0));
    liveChannel1(7, 1);
    kv::acquireLive();
    const auto v = liveSamples(1, -400, 400);
    EXPECT_NEAR(periodInSamples(v), 100, 1.0);
    EXPECT_NEAR((maxOf(v) - minOf(v)) / 2, 1024, kStep);
    // neighbours from the two converters differ only by the sine's slope: no step between the converters
    int worst = 0;
    for (size_t i = 2; i < v.size(); ++i) {
        const double predicted = 2 * v[i - 1] - v[i - 2];
        worst = std::max(worst, int(std::fabs(v[i] - predicted)));
    }
    EXPECT_LE(worst, 3 * kStep);
}

TEST_F(Physics, PreciseTriggerPointLiesAtPositionZeroToo)
{
    struct Case {
        uint8_t positive, both;
        int16_t range, timeBase;
        double hz, amplitude;
    } cases[] = {
        {1, 0, 7, 8, 1000, 1.0}, {0, 0, 7, 9, 2000, 1.0}, {1, 0, 7, 11, 500, 1.0},
        {0, 0, 7, 12, 100, 1.0}, {1, 0, 4, 10, 700, 0.1}, {0, 0, 11, 9, 1500, 10.0},
    };
    for (const auto& c : cases) {
        model->setSource(0, sine(c.hz, c.amplitude));
        kv::DeviceRecord& r = liveChannel1(c.range, c.timeBase);
        r.triggerSource = 3;
        r.slopePositive = c.positive;
        r.slopeBoth = c.both;
        r.triggerHysteresis = 1;
        r.triggerTimeOut = 12;
        kv::acquireLive();
        const auto& rec = kv::acquisition.liveRecord[1];
        int found = 99;
        for (int k = -3; k <= 3; ++k) {
            const bool up = rec[k - 1] < 2048 && rec[k] >= 2048;
            const bool down = rec[k - 1] > 2048 && rec[k] <= 2048;
            if (((c.positive && up) || (!c.positive && down)) && std::abs(k) < std::abs(found)) found = k;
        }
        EXPECT_LE(std::abs(found), 1) << "range " << c.range << " time base " << c.timeBase << " positive " << int(c.positive);
    }
}

TEST_F(Physics, FreeRunRecordStartsWithTheSampleTakenAtTheArmAndFewerSamplesLeaveTheCentre)
{
    // A free run triggers at the arm: the memory holds less than the read length before it, so the read
    // starts at address 0 and the early positions keep the centre value.
    pc::PortRecorder recorder{pc.machine.bus};
    for (int16_t tb : {9, 11}) {
        const double rate = samplesPerSecond(tb);
        const sim::Source ramp = sine(rate / 400, 1.0);
        model->setSource(0, ramp);
        kv::DeviceRecord& r = liveChannel1(7, tb);
        r.triggerTimeOut = 1;
        recorder.clear();
        kv::acquireLive();
        // the arm: the data strobe that writes AEh into register 61
        uint64_t armUs = 0;
        uint8_t data = 0, address = 0;
        for (const auto& a : recorder.accesses()) {
            if (!a.isOut) continue;
            if (a.port == 0x378) data = a.value;
            if (a.port == 0x37A && a.value == 0x0C) address = data;
            if (a.port == 0x37A && a.value == 0x06 && address == 61 && data == 0xAE && armUs == 0) armUs = a.timeUs;
        }
        ASSERT_NE(armUs, 0u);
        const auto& rec = kv::acquisition.liveRecord[1];
        // the position whose samples best match the input from the arm on
        int best = 99;
        double bestError = 1e9;
        for (int shift = -3; shift <= 3; ++shift) {
            double error = 0;
            for (int n = 5; n < 200; ++n) {
                const double volts = sim::sourceVolts(ramp, (double(armUs) + 1) * 1e-6 + n / rate, false);
                error += std::fabs(rec[n + shift] - (2048 + volts / 2.0 * 2048));
            }
            if (error < bestError) bestError = error, best = shift;
        }
        EXPECT_LE(std::abs(best), 1) << "time base " << tb;
        EXPECT_EQ(rec[-400], kv::kSampleCentre) << "time base " << tb;
    }
}

TEST_F(Physics, AutoRangeWalksDownToTheSmallestRangeThatHoldsTheSignal)
{
    model->setSource(0, sine(1000, 0.3));
    kv::DeviceRecord& r = liveChannel1(12, 10);
    r.autoRange[1] = 1;
    std::vector<int16_t> ranges;
    for (int i = 0; i < 10; ++i) {
        kv::acquireLive();
        ranges.push_back(r.range[1]);
    }
    // the acquisition that finds the range too large moves it before the next one
    const std::vector<int16_t> expected = {12, 11, 10, 9, 8, 7, 6, 5, 5, 5};
    EXPECT_EQ(ranges, expected);
    EXPECT_EQ(r.overRange[1], 0);
    EXPECT_EQ(r.underRange[1], 0);
}

TEST_F(Physics, BothChannelsOfOneRecordLineUpSampleForSample)
{
    // The same sine on both inputs: channel 2, read after channel 1, must show the same samples at the same
    // positions, at slow and fast rates.
    for (int16_t tb : {9, 11, 13}) {
        model->setSource(0, sine(1000, 1.0));
        model->setSource(1, sine(1000, 1.0));
        kv::DeviceRecord& r = liveChannel1(7, tb);
        r.channelMode = 3;
        r.range[2] = 7;
        r.couplingAc[2] = 0;
        kv::acquireLive();
        int worst = 0;
        for (int k = -500; k <= 500; ++k)
            worst = std::max(worst, std::abs(kv::acquisition.liveRecord[1][k] - kv::acquisition.liveRecord[2][k]));
        EXPECT_LE(worst, kStep) << "time base " << tb;
    }
}

TEST_F(Physics, SpectrumRecordRunsFreeAtTwiceTheUpperFrequency)
{
    kv::shared.currentDevice = 3;
    kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Spectrum);
    r.autoRange[1] = r.autoRange[2] = 0;
    r.range[1] = 7;
    r.channelMode = 1;
    r.timeBase = 10; // 100 kHz: 200 kS/s
    model->setSource(0, sine(10000, 1.0));
    auto a1 = std::make_unique<kv::SampleRecord>(), a2 = std::make_unique<kv::SampleRecord>();
    kv::acquireSpectrumRecord(*a1, *a2);
    std::vector<double> v;
    for (int k = 0; k < 1024; ++k) v.push_back((*a1)[k]);
    EXPECT_NEAR(periodInSamples(v), 20, 0.2);
    EXPECT_NEAR((maxOf(v) - minOf(v)) / 2, 1024, kStep);
}

TEST_F(Physics, AlternateSpectrumRecordHoldsBothChannelsAndTheirRangeFlags)
{
    // ALTERNATE comes only from a file; its record holds each channel's own signal, and a channel driven
    // past its range raises its own flag, so automatic ranging moves that range and no other.
    kv::shared.currentDevice = 3;
    kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Spectrum);
    r.autoRange[1] = r.autoRange[2] = 0;
    r.range[1] = r.range[2] = 7; // 2 V
    r.channelMode = 7;
    r.timeBase = 10;
    model->setSource(0, sine(10000, 1.0));
    model->setSource(1, sine(5000, 3.0)); // beyond 2 V
    auto a1 = std::make_unique<kv::SampleRecord>(), a2 = std::make_unique<kv::SampleRecord>();
    a1->samples.fill(2048);
    a2->samples.fill(2048);
    ASSERT_TRUE(kv::acquireSpectrumRecord(*a1, *a2));
    std::vector<double> v1, v2;
    for (int k = 0; k < 1024; ++k) {
        v1.push_back((*a1)[k]);
        v2.push_back((*a2)[k]);
    }
    EXPECT_NEAR(periodInSamples(v1), 20, 0.2);
    EXPECT_NEAR(periodInSamples(v2), 40, 0.4);
    EXPECT_NEAR((maxOf(v1) - minOf(v1)) / 2, 1024, kStep);
    EXPECT_EQ(r.overRange[1], 0);
    EXPECT_EQ(r.overRange[2], 1);
}

TEST_F(Physics, TransientRecorderDcLevelAndPeriodReadings)
{
    kv::shared.currentDevice = 5;
    kv::DeviceRecord& t = kv::recordOf(kv::DeviceKind::Trans);
    t.range[1] = t.range[2] = 7;
    t.timeBase = 5; // centre frequency 1 kHz
    model->setSource(0, dc(0.5));
    model->setSource(1, dc(-1.0));
    kv::transDcLevel();
    EXPECT_NEAR(kv::acquisition.transDcValue[1], 2048 + 512, kStep);
    EXPECT_NEAR(kv::acquisition.transDcValue[2], 2048 - 1024, kStep);
    // The markers aside leave the level below every sample, so the record is forced at a phase of its own
    // and its window is not a whole number of periods: only the RMS is close.
    model->setSource(0, sine(1000, 1.0));
    model->setSource(1, sine(1000, 0.5));
    kv::transPeriodMeasure();
    EXPECT_NEAR(kv::acquisition.transRms[1], 1024 / std::sqrt(2.0), 20);
    EXPECT_NEAR(kv::acquisition.transRms[2], 512 / std::sqrt(2.0), 20);
    EXPECT_NEAR(kv::acquisition.transMax[1], 1024, 2 * kStep);
}

struct VoltFrequency : ModelBench {
    void SetUp() override
    {
        ModelBench::SetUp();
        kv::shared.currentDevice = 4;
        kv::DeviceRecord& v = kv::recordOf(kv::DeviceKind::Volt);
        v.measureType[1] = 9;
        v.autoRange[1] = v.autoRange[2] = 0;
        v.range[1] = 7;
    }
};

TEST_F(VoltFrequency, MeasuresOneKilohertzFromTheTopRateDown)
{
    model->setSource(0, sine(1000, 1.0));
    pc::PortRecorder recorder{pc.machine.bus};
    kv::acquireVoltFrequency(1, kv::kPollMainLoop);
    EXPECT_NEAR(kv::acquisition.voltFrequency[1], 1000, 5);
    EXPECT_NEAR(kv::acquisition.voltDutyCycle[1], 50, 1);
    // the first run at 10 MS/s (range code 17: the converter clock / 5)
    uint8_t data = 0, address = 0;
    int firstCode = -1;
    for (const auto& a : recorder.accesses()) {
        if (!a.isOut) continue;
        if (a.port == 0x378) data = a.value;
        if (a.port == 0x37A && a.value == 0x0C) address = data;
        if (a.port == 0x37A && a.value == 0x06 && address == 37 && firstCode < 0) firstCode = data;
    }
    EXPECT_EQ(firstCode, 17);
}

TEST_F(VoltFrequency, DutyCycleOfASquare)
{
    for (double duty : {25.0, 50.0, 80.0}) {
        model->setSource(0, square(1000, 1.0, duty));
        kv::acquireVoltFrequency(1, kv::kPollMainLoop);
        EXPECT_NEAR(kv::acquisition.voltFrequency[1], 1000, 5) << duty;
        EXPECT_NEAR(kv::acquisition.voltDutyCycle[1], duty, 1) << duty;
    }
}

TEST_F(VoltFrequency, VoltStepMeasuresTheChannelsWhoseDisplayAsksForIt)
{
    model->setSource(0, square(2000, 1.0, 25));
    kv::voltStep(kv::kPollMainLoop);
    EXPECT_NEAR(kv::acquisition.voltFrequency[1], 2000, 10);
    EXPECT_NEAR(kv::acquisition.voltDutyCycle[1], 25, 1);
}

// The generator on channel 1 (the model's default wiring), read back by LIVE.
struct GeneratorReadBack : ModelBench {
    std::vector<double> readBack(int16_t waveform, double amplitude, double hz, double symmetry, double offset,
                                 int16_t range, int16_t timeBase)
    {
        kv::DeviceRecord& r = liveChannel1(range, timeBase);
        r.generatorWaveform = waveform;
        r.generatorAmplitude = amplitude;
        r.generatorFrequency = hz;
        r.generatorSymmetry = symmetry;
        r.generatorOffset = offset;
        kv::applyGenerator(r);
        r.triggerTimeOut = 1;
        kv::acquireLive();
        return liveSamples(1, 0, 499);
    }
};

TEST_F(GeneratorReadBack, ShowsWaveformFrequencyAmplitudeSymmetryAndOffset)
{
    struct Case {
        const char* what;
        int16_t waveform;
        double amplitude, hz, symmetry, offset;
        int16_t range, timeBase;
        double crest; // peak / RMS of the waveform: tells sine, square and triangle apart
    } cases[] = {
        {"sine 1 V 2 kHz", 2, 1.0, 2000, 50, 0, 7, 9, std::sqrt(2.0)},
        {"square 0.5 V 5 kHz", 1, 0.5, 5000, 50, 0, 6, 8, 1.0},
        {"triangle 2 V 1 kHz", 3, 2.0, 1000, 50, 0, 8, 10, std::sqrt(3.0)},
        {"sine 0.3 V 10 kHz offset 0.2 V", 2, 0.3, 10000, 50, 0.2, 6, 7, std::sqrt(2.0)},
        {"triangle 0.7 V 20 kHz offset -0.5 V", 3, 0.7, 20000, 50, -0.5, 7, 6, std::sqrt(3.0)},
        {"square 25 % 1 kHz", 1, 1.0, 1000, 25, 0, 7, 10, 0},
    };
    for (const auto& c : cases) {
        const auto v = readBack(c.waveform, c.amplitude, c.hz, c.symmetry, c.offset, c.range, c.timeBase);
        const double countsPerVolt = 2048 / kv::kRangeVolts[size_t(c.range)];
        const double spp = samplesPerSecond(c.timeBase) / c.hz;
        // whole periods only, for the mean and the RMS
        const size_t n = size_t(std::floor(double(v.size()) / spp) * spp);
        const std::vector<double> whole(v.begin(), v.begin() + std::ptrdiff_t(n));
        EXPECT_NEAR(periodInSamples(v), spp, 1.0) << c.what;
        EXPECT_NEAR((maxOf(v) - minOf(v)) / 2, c.amplitude * countsPerVolt, 2 * kStep) << c.what;
        EXPECT_NEAR(meanOf(whole) - 2048, (c.symmetry == 50 ? c.offset : c.amplitude * (2 * c.symmetry / 100 - 1)) * countsPerVolt,
                    2 * kStep) << c.what;
        if (c.crest > 0) {
            double squares = 0;
            const double mid = (maxOf(v) + minOf(v)) / 2;
            for (double x : whole) squares += (x - mid) * (x - mid);
            const double rms = std::sqrt(squares / double(whole.size()));
            EXPECT_NEAR((maxOf(v) - mid) / rms, c.crest, 0.06) << c.what;
        }
    }
}

} // namespace

namespace {

// Channel 2's voltmeter, ohm and current inputs, read by the VOLT device: a value v in a range of value V
// reads 2048 + v / V x 2048.
struct Channel2Inputs : modeltest::ModelBench {};

TEST_F(Channel2Inputs, EachInputReadsItsQuantityAgainstItsRangeTable)
{
    kv::shared.currentDevice = 4;
    kv::DeviceRecord& v = kv::recordOf(kv::DeviceKind::Volt);
    v.autoRange[1] = v.autoRange[2] = 0;
    v.couplingAc[2] = 0;
    sim::Source resistor, current;
    resistor.kind = sim::SourceKind::resistor;
    current.kind = sim::SourceKind::current;
    struct Case {
        const char* what;
        int16_t mode, range;
        sim::Source source;
        double fraction; // of the range
    } cases[] = {
        {"scope 0.5 V in 2 V", 1, 7, dc(0.5), 0.25},
        {"voltmeter 0.5 V in 2 V", 2, 7, dc(0.5), 0.25},
        {"voltmeter -5 V in 20 V", 2, 10, dc(-5), -0.25},
        {"50 ohm in 100R", 3, 1, resistor, 0.5},
        {"50 ohm in 1K", 3, 3, resistor, 0.05},
        {"7.5 kohm in 10K", 3, 5, resistor, 0.75},
        {"10 mA in 20 mA", 4, 1, current, 0.5},
        {"10 mA in 200 mA", 4, 2, current, 0.05},
        {"300 mA in 400 mA", 4, 3, current, 0.75},
    };
    for (auto c : cases) {
        if (c.mode == 3) c.source.ohms = c.fraction * kv::kOhmRangeValues.at(size_t(c.range));
        if (c.mode == 4) c.source.amperes = c.fraction * kv::kCurrentRangeValues.at(size_t(c.range));
        v.ch2InputMode = c.mode;
        v.range[2] = c.range;
        model->setSource(1, c.source);
        kv::acquireVoltFast(2, kv::kPollMainLoop);
        EXPECT_NEAR(kv::acquisition.voltRecord[2][100], 2048 + c.fraction * 2048, kStep) << c.what;
    }
}

} // namespace
