// The transient recorder against the hardware model, driven through the main loop and the keys: what it
// records of a slow sine, when it stops, the files it writes and the clock and timer it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/device_switch.h"
#include "app/main_loop.h"
#include "display/crosshair.h"
#include "files/record_checks.h"
#include "model/preferences.h"
#include "model/program_memory.h"
#include "platform/video.h"
#include "modes/transient.h"
#include "screen/graphics_setup.h"
#include "instrument/link.h"
#include "screen/input.h"
#include "support/app/program_machine.h"
#include "support/golden.h"
#include "support/instrument/model_bench.h"
#include "ui/key_panel.h"

namespace {

constexpr double kStep = 16; // one converter step in counts
constexpr int16_t kScanEsc = 0x01, kScanEnter = 0x1C;

struct TransOnTheModel : modeltest::ModelBench {
    void SetUp() override
    {
        kvtest::resetProgramState();
        ModelBench::SetUp();
        kv::initGraphics();
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Trans);
        kv::DeviceRecord& r = trans();
        r.channelMode = 1;
        r.autoRange[1] = r.autoRange[2] = 0;
        r.range[1] = r.range[2] = 7; // 2 V full scale
        r.couplingAc[1] = r.couplingAc[2] = 0;
        r.transMode = 1;
        r.timeBase = 5;
        r.sampleTime = 0.1;
        r.recordLength = 200;
        r.dataFileName.assign("C:\\REC");
        kv::preferences.defaultDirectories[5] = "C:\\";
        kv::keyPanel.selectedItem = 1;
        model->setSource(0, sine(0.5, 1.0));
        pc.host.onPump = [this] {
            if (onPump) onPump();
            if (keys.empty() || pc.machine.keyboard.pending() != 0 || ++pumps % 16 != 0) return;
            pc.machine.keyboard.push(keys.front());
            keys.erase(keys.begin());
        };
    }
    void TearDown() override
    {
        ModelBench::TearDown();
        kvtest::resetProgramState();
    }
    static kv::DeviceRecord& trans() { return kv::recordOf(kv::DeviceKind::Trans); }
    double seconds() const { return double(pc.clock.nowUs()) / 1e6; }
    void type(std::string_view text)
    {
        for (char c : text) keys.push_back({uint8_t(c), 0});
    }
    // At virtual time `at`, once: the key goes into the keyboard buffer.
    void keyAt(double at, pc::KeyStroke key)
    {
        onPump = [this, at, key] {
            if (seconds() < at || sent) return;
            sent = true;
            sentAt = seconds();
            pc.machine.keyboard.push(key);
        };
    }
    std::string file(const std::string& name) const
    {
        std::ifstream in(pc.driveC / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The BYTE records of a data file: channel 1 and channel 2 counts.
    std::vector<std::pair<int, int>> byteRecords(const std::string& name) const
    {
        const std::string bytes = file(name);
        std::vector<std::pair<int, int>> out;
        const auto word = [&](size_t at) { return int(int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8))); };
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) out.emplace_back(word(at), word(at + 2));
        return out;
    }
    // Seconds since the model's clock stood at 0 (the DOS epoch 09:00:00.00) of a DOS time.
    static double sinceNine(int hour, int minute, int second, int hundredths)
    {
        return ((hour - 9) * 60.0 + minute) * 60.0 + second + hundredths / 100.0;
    }
    // The DOS clock in seconds of the day, and what it would read had nobody set it.
    double dosSeconds() const
    {
        const pc::DosTime t = pc.machine.dos->getTime();
        return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
    }
    double undisturbedSeconds() const { return 9 * 3600.0 + seconds(); }

    std::vector<pc::KeyStroke> keys;
    int pumps = 0;
    std::function<void()> onPump;
    bool sent = false;
    double sentAt = 0;
};

// The most a recorded count of a 1 V, 0.5 Hz sine on the 2 V range lies off the sine at the times the
// stamp and the sample time give it, when the times are right: one converter step, the calibration's
// error and the few hundredths an instrument set-up takes with SLOW IO.
double worstMiss(const std::vector<int>& counts, double firstAt, double sampleTime, double hz = 0.5)
{
    double worst = 0;
    for (size_t k = 0; k < counts.size(); ++k) {
        const double t = firstAt + double(k) * sampleTime;
        const double expected = 2048 + 1024 * std::sin(2 * std::numbers::pi * hz * t);
        worst = std::max(worst, std::abs(counts[k] - expected));
    }
    return worst;
}

// How far the samples' times must be moved for the sine to fit best (within a twentieth of a second), and
// how far off the sine the samples lie then: a sample on a wrong place or time misses by hundreds.
struct Fit {
    double shift = 0, miss = 0;
};
Fit bestFit(const std::vector<int>& counts, double firstAt, double sampleTime, double hz = 0.5)
{
    Fit best{0, worstMiss(counts, firstAt, sampleTime, hz)};
    for (int ms = -50; ms <= 50; ++ms) {
        const double miss = worstMiss(counts, firstAt + ms / 1000.0, sampleTime, hz);
        if (miss < best.miss) best = {ms / 1000.0, miss};
    }
    return best;
}

// The channel's samples of the rolling record, oldest first (numbers 1 − n … 0).
std::vector<int> rollingRecord(int channel, int n)
{
    std::vector<int> v;
    for (int k = 1 - n; k <= 0; ++k) v.push_back(kv::transSamples(channel)[k]);
    return v;
}

int risingZeroCrossings(const std::vector<int>& v)
{
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) n += v[i - 1] < 2048 && v[i] >= 2048;
    return n;
}

TEST_F(TransOnTheModel, ARollingRecordOfASlowSineIsInOrderWithoutASeamAndItsTimesAreRight)
{
    // 200 samples at 0.1 s of a 0.5 Hz sine: ten periods on the record. The recording runs 25 s, so it
    // wraps after 20 s, and is stopped with STOP MEASUREMENT.
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kSimpleMenu;
    r.frozen = 0;
    r.referenceShown = 0;
    kv::keyPanel.selectedItem = 2;
    kv::shared.previousDevice = 0;
    kv::switchDevice(false, true);
    const double start = seconds();
    keyAt(start + 25.0, {13, kScanEnter});
    kv::mainLoopPass();
    ASSERT_TRUE(sent);
    EXPECT_EQ(r.frozen, 1) << "STOP MEASUREMENT stopped the recorder";
    EXPECT_LE(seconds() - sentAt, 0.1 + 0.01) << "the recording ends within one sample time";
    EXPECT_EQ(pc.machine.timer.channel0Divisor(), kv::kNormalDivisor);

    const std::vector<int> counts = rollingRecord(1, 200);
    EXPECT_EQ(risingZeroCrossings(counts), 10);
    // Sample s on the screen (number s − 200) was taken at the stamp plus s sample times.
    const double stamp = sinceNine(r.measuredTime[1], r.measuredTime[2], r.measuredTime[3], r.measuredTime[4]);
    const Fit fit = bestFit(counts, stamp + 0.1, 0.1);
    EXPECT_LT(fit.miss, 2 * kStep);
    EXPECT_LE(std::abs(fit.shift), 0.02);
    EXPECT_NEAR(stamp + 200 * 0.1, sentAt, 0.1 + 0.06) << "the newest sample is the one before the stop";
    EXPECT_GT(stamp + 0.1, start + 4.9) << "the oldest samples of the first sweep were overwritten";
    EXPECT_NEAR(double(r.sampleInterval), 0.1, 1e-9);
    EXPECT_EQ(r.lastRange[1], 7);
    // Ten periods across the first 200 columns, the page and the crosshair's readouts of the record.
    pc::Frame frame;
    pc.machine.video->present(frame);
    EXPECT_TRUE(kvtest::matchesGolden(frame, "app/golden/trans-rolling.png"));
}

TEST_F(TransOnTheModel, EscEndsARollingRecordingAtTheShortestSampleTimesAndReachesTheDispatch)
{
    // At 0.05 s (5 ticks) no wait is long enough for the readouts, yet Esc is seen in every wait.
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kSimpleMenu;
    r.frozen = 0;
    for (double sampleTime : {0.05, 0.01}) {
        SCOPED_TRACE(sampleTime);
        r.sampleTime = sampleTime;
        sent = false;
        keyAt(seconds() + 3.0, {27, kScanEsc});
        // Esc of the simple menu is MEASUREMENT TYPE: the dispatch opens its file entry, which this Esc
        // closes again.
        double endedAt = -1;
        const auto atEsc = onPump;
        onPump = [&] {
            if (!sent) {
                atEsc();
            } else if (endedAt < 0 && !kv::transient.fastTimer) {
                endedAt = seconds();
                keys.push_back({27, kScanEsc});
            }
        };
        kv::mainLoopPass();
        ASSERT_TRUE(sent);
        EXPECT_GE(endedAt, sentAt);
        EXPECT_LE(endedAt - sentAt, sampleTime + 0.01);
        EXPECT_TRUE(keys.empty()) << "the dispatch got Esc and opened MEASUREMENT TYPE";
        EXPECT_EQ(pc.machine.timer.channel0Divisor(), kv::kNormalDivisor);
        EXPECT_FALSE(kv::transient.handBack);
        EXPECT_EQ(r.frozen, 0) << "the recorder goes on in the next pass";
    }
}

TEST_F(TransOnTheModel, ADiskRecordingStoppedWithEscWritesWhatItTookAndPutsTheClockRight)
{
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kAdvancedMenu;
    r.recordLength = 1000;
    type("C:\\REC");
    keys.push_back({13, kScanEnter});
    // Esc four seconds after the timer went to 100 Hz: about 40 samples.
    double fastSince = -1;
    onPump = [&] {
        if (fastSince < 0 && kv::transient.fastTimer) fastSince = seconds();
        if (fastSince >= 0 && !sent && seconds() >= fastSince + 3.95) {
            sent = true;
            sentAt = seconds();
            pc.machine.keyboard.push({27, kScanEsc});
        }
    };
    kv::app.startRequested = true;
    kv::mainLoopPass();
    ASSERT_TRUE(sent);
    EXPECT_LE(seconds() - sentAt, 0.1 + 0.01);

    const auto records = byteRecords("REC.DAT");
    const double stamp = sinceNine(r.measuredTime[1], r.measuredTime[2], r.measuredTime[3], r.measuredTime[4]);
    const int expected = int(std::floor((sentAt - stamp) / 0.1)) + 1;
    EXPECT_NEAR(double(records.size()), expected, 1.0);
    EXPECT_GE(records.size(), 38u);
    std::vector<int> channel1;
    for (const auto& [c1, c2] : records) {
        channel1.push_back(c1);
        EXPECT_EQ(c2, 2048) << "channel 2 is not measured in CH 1";
    }
    // Sample k was taken k − 1 sample times after the stamp.
    const Fit fit = bestFit(channel1, stamp, 0.1);
    EXPECT_LT(fit.miss, 2 * kStep);
    EXPECT_LE(std::abs(fit.shift), 0.02);

    // The companion holds the recorded number of samples; the record keeps the number asked for.
    const std::string companion = file("REC.GEG");
    ASSERT_EQ(companion.size(), 1200u);
    EXPECT_EQ(uint8_t(companion[65]) | uint8_t(companion[66]) << 8, int(records.size()));
    EXPECT_EQ(r.recordLength, 1000);
    EXPECT_EQ(r.dataFileName.text(), "C:\\REC");

    EXPECT_EQ(pc.machine.timer.channel0Divisor(), kv::kNormalDivisor);
    EXPECT_NEAR(dosSeconds(), undisturbedSeconds(), 0.06) << "the DOS clock reads the time it is";
}

TEST_F(TransOnTheModel, ASampleTimeTheLinkCannotHoldIsRaisedBeforeTheRecordingAndTheUserIsTold)
{
    // 0.01 s, set while the link ran at full speed or read from a file, and now SLOW IO: a sample takes
    // longer than that. MEASURE says so and records at 0.03 s, the time every sample then keeps.
    kv::instrumentLink.slowIo = true;
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kAdvancedMenu;
    r.recordLength = 100;
    r.sampleTime = 0.01;
    std::vector<std::string> texts;
    pc.machine.video->textObserver = [&texts](int, int, int, int, int, std::string_view text) { texts.emplace_back(text); };
    keys.push_back({13, kScanEnter}); // the message
    type("C:\\REC");
    keys.push_back({13, kScanEnter});
    kv::app.startRequested = true;
    kv::mainLoopPass();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SAMPLETIME 0.01 s CAN NOT BE HELD, 0.03 s IS USED"), texts.end());
    EXPECT_NEAR(double(r.sampleTime), 0.03, 1e-9);
    EXPECT_NEAR(double(r.sampleInterval), 0.03, 1e-9);
    const auto records = byteRecords("REC.DAT");
    ASSERT_EQ(records.size(), 100u);
    std::vector<int> channel1;
    for (const auto& [c1, c2] : records) channel1.push_back(c1);
    // Sample k lies k - 1 times 0.03 s after the stamp on the 0.5 Hz sine.
    const double stamp = sinceNine(r.measuredTime[1], r.measuredTime[2], r.measuredTime[3], r.measuredTime[4]);
    const Fit fit = bestFit(channel1, stamp, 0.03);
    EXPECT_LT(fit.miss, 2 * kStep);
    EXPECT_LE(std::abs(fit.shift), 0.04) << "each value is taken within its measurement of some 24 ms";
}

TEST_F(TransOnTheModel, CompareRecordsAgainstTheFileItReplacesInTextForm)
{
    // An ASCII data file whose channel 2 is a ramp in volts, one value beyond the range.
    std::ostringstream old;
    for (int k = 1; k <= 30; ++k) old << k << ',' << k * 0.1 << ",0.00," << (k == 5 ? 9.0 : -1.0 + k * 0.05) << "\r\n";
    std::ofstream(pc.driveC / "REC.DAT", std::ios::binary) << old.str();
    kv::preferences.transDataFormat = 2;
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kAdvancedMenu;
    r.channelMode = 5;
    r.recordLength = 20;
    r.sampleTime = 0.5;
    model->setSource(0, dc(0.5));
    type("C:\\REC");
    keys.push_back({13, kScanEnter});
    keys.push_back({13, kScanEnter}); // overwrite: YES
    kv::app.startRequested = true;
    kv::mainLoopPass();

    std::istringstream in(file("REC.DAT"));
    std::string line;
    int k = 0;
    while (std::getline(in, line)) {
        ++k;
        SCOPED_TRACE(line);
        ASSERT_EQ(line.back(), '\r');
        int index = 0;
        double time = 0, ch1 = 0, ch2 = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf,%lf", &index, &time, &ch1, &ch2), 4);
        EXPECT_EQ(index, k);
        EXPECT_DOUBLE_EQ(time, k * 0.5);
        EXPECT_NEAR(ch1, 0.5, 0.02);
        // The reference as it was, on the 2 V scale; the 9 V value held at the top of the range.
        EXPECT_NEAR(ch2, k == 5 ? 2.0 : -1.0 + k * 0.05, 0.002);
    }
    EXPECT_EQ(k, 20);
    EXPECT_EQ(kv::preferences.dataFileFormat, 2);
}

TEST_F(TransOnTheModel, AFileThatCannotBeWrittenIsReportedAndKeptAsItWas)
{
    const std::string before = "an old recording";
    std::ofstream(pc.driveC / "REC.DAT", std::ios::binary) << before;
    std::filesystem::permissions(pc.driveC / "REC.DAT", std::filesystem::perms::owner_read);
    std::vector<std::string> shown;
    const auto observer = pc.machine.video->textObserver;
    pc.machine.video->textObserver = [&](int x, int y, int h, int v, int colour, std::string_view text) {
        shown.emplace_back(text);
        if (observer) observer(x, y, h, v, colour, text);
    };
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kAdvancedMenu;
    type("C:\\REC");
    keys.push_back({13, kScanEnter});
    keys.push_back({13, kScanEnter}); // overwrite: YES
    keys.push_back({27, kScanEsc});   // the message read
    kv::app.startRequested = true;
    const uint64_t portsBefore = pc.machine.bus.accessCount();
    kv::mainLoopPass();
    EXPECT_TRUE(keys.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), " ERROR WRITING DATA FILE "), shown.end());
    EXPECT_EQ(file("REC.DAT"), before);
    EXPECT_EQ(pc.machine.bus.accessCount(), portsBefore) << "nothing was measured, the timer never touched";
    EXPECT_FALSE(std::filesystem::exists(pc.driveC / "REC.GEG"));
}

TEST_F(TransOnTheModel, WipeScreenWhileRecordingStartsTheRecordAgain)
{
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kSimpleMenu;
    r.frozen = 0;
    // WIPE SCREEN at 5 s, STOP MEASUREMENT at 12 s.
    double wipedAt = -1;
    onPump = [&] {
        if (wipedAt < 0 && seconds() >= 5.0) {
            wipedAt = seconds();
            kv::keyPanel.selectedItem = 4;
            pc.machine.keyboard.push({13, kScanEnter});
        } else if (!sent && seconds() >= 12.0 && pc.machine.keyboard.pending() == 0) {
            sent = true;
            sentAt = seconds();
            kv::keyPanel.selectedItem = 2;
            pc.machine.keyboard.push({13, kScanEnter});
        }
    };
    kv::mainLoopPass();
    ASSERT_TRUE(sent);
    EXPECT_EQ(r.frozen, 1);
    // The record and its stamp begin anew at the wipe: about 70 samples, each at its time.
    const double stamp = sinceNine(r.measuredTime[1], r.measuredTime[2], r.measuredTime[3], r.measuredTime[4]);
    EXPECT_NEAR(stamp + 0.1, wipedAt, 0.1) << "the first sample after the wipe";
    std::vector<int> counts;
    for (int s = 1; stamp + s * 0.1 < sentAt - 0.05; ++s) counts.push_back(kv::transSamples(1)[s - 200]);
    ASSERT_GE(counts.size(), 60u);
    EXPECT_LT(bestFit(counts, stamp + 0.1, 0.1).miss, 2 * kStep);
    EXPECT_EQ(pc.machine.timer.channel0Divisor(), kv::kNormalDivisor);
}

TEST_F(TransOnTheModel, AnHourOfSamplesKeepsToTheClockNotToTheTimersTickCount)
{
    // 360 samples of 10 s of a slow sine: the last is taken an hour after the first. Counted in ticks of
    // the timer as hundredths, it would come 0.55 s early, some 40 counts off the sine.
    kv::DeviceRecord& r = trans();
    r.menuLayout = kv::kAdvancedMenu;
    r.recordLength = 360;
    r.sampleTime = 10.0;
    const double hz = 0.0123;
    model->setSource(0, sine(hz, 1.0));
    type("C:\\REC");
    keys.push_back({13, kScanEnter});
    kv::app.startRequested = true;
    kv::mainLoopPass();
    std::vector<int> channel1;
    for (const auto& record : byteRecords("REC.DAT")) channel1.push_back(record.first);
    ASSERT_EQ(channel1.size(), 360u);
    const double stamp = sinceNine(r.measuredTime[1], r.measuredTime[2], r.measuredTime[3], r.measuredTime[4]);
    const Fit fit = bestFit(channel1, stamp, 10.0, hz);
    EXPECT_LT(fit.miss, 2 * kStep);
    EXPECT_LE(std::abs(fit.shift), 0.02);
    EXPECT_NEAR(dosSeconds(), undisturbedSeconds(), 0.06);
}

TEST_F(TransOnTheModel, EachMeasureModeGivesItsValueOfA1kHzSine)
{
    // 1 V peak at 1000 Hz on the 2 V range, CENTER FREQ. 1000 Hz: 1024 counts of amplitude.
    model->setSource(0, sine(1000, 1.0));
    struct Case {
        int16_t mode;
        double count;
    } cases[] = {{2, 2048 + 1024 / std::sqrt(2.0)}, {3, 2048}, {4, 2048 + 1024}, {5, 2048 - 1024}};
    for (const Case& c : cases) {
        kv::transMeasure(c.mode);
        EXPECT_NEAR(kv::acquisition.transCount[1], c.count, 2 * kStep) << c.mode;
        EXPECT_NEAR(kv::acquisition.transCount[2], 2048, 2 * kStep) << "channel 2 sees 0 V";
    }
}

} // namespace
