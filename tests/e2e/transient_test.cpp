// The transient recorder as a user drives it: a recording of a slow sine into a data file from the
// advanced menu, read back by a reader of the test's own, with the crosshair's date and time of its first
// and last sample; and the interval timer set back when the program ends in the middle of a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/device_record.h"
#include "support/host/run_program.h"
#include "support/test_pc.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The channel 1 counts of a BYTE data file (4-byte records: channel 1, channel 2, little-endian).
std::vector<int> channel1Counts(const std::string& bytes)
{
    std::vector<int> out;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        out.push_back(int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8)));
    return out;
}

// The date and time readouts of the text log (right-justified at 554 on the lower label row), in order,
// as seconds after 09:00:00.00 on 01-05-2026.
std::vector<double> sampleTimes(const std::string& log)
{
    std::istringstream in(log);
    const std::regex line(R"(^554 \d+ right-bottom \d+ +1- 5-2026 +(\d+): *(\d+): *(\d+): *(\d+)$)");
    std::smatch m;
    std::vector<double> at;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line))
            at.push_back(((std::stoi(m[1]) - 9) * 60.0 + std::stoi(m[2])) * 60.0 + std::stoi(m[3]) + std::stoi(m[4]) / 100.0);
    return at;
}

// What the model's input gave at a time: a 1 V, 0.5 Hz sine on the 2 V range, phase 0 at 09:00:00.00.
double sineCount(double seconds) { return 2048 + 1024 * std::sin(2 * std::numbers::pi * 0.5 * seconds); }

TEST(TransientRecorder, ADiskRecordingOfASlowSineHoldsTheSineAtTheTimesTheCrosshairReads)
{
    // The link at full speed (SLOW IO off in KV520.DEF): a sample then takes the instrument about 5 ms
    // to set up, well within the hundredth the readouts count in.
    char tmpl[] = "/tmp/kv_e2e_trans_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::vector<std::string> drive = {"--drive", "C=" + home + "/C"};
    std::vector<std::string> args = drive;
    ASSERT_EQ(kvtest::runProgram("quit\n", args).status, 0);
    std::istringstream def(readFile(home + "/C/KV520/KV520.DEF"));
    std::string text;
    int n = 0;
    for (std::string l; std::getline(def, l);) text += ++n == 26 ? std::string("0\r") + "\n" : l + "\n";
    ASSERT_GE(n, 26);
    std::ofstream(home + "/C/KV520/KV520.DEF", std::ios::binary) << text;

    // Channel 1 to the 2 V range (F6 five times from 80 V), SAMPLETIME 0.1 s, SAMPLES 201, MEASURE, the
    // name; 201 samples of 0.1 s are ten periods. Then the crosshair from column 250 to column 0
    // (sample 1) and on to column 200 (sample 201), 50 columns a key.
    const std::string script = "wait 300 ms\n"
                               "key f6\nkey f6\nkey f6\nkey f6\nkey f6\n"
                               "key down\nkey enter\ntype 0.1\nkey enter\n"
                               "key right\nkey right\nkey enter\ntype 201\nkey enter\n"
                               "key up\nkey left\nkey left\nkey enter\nwait 200 ms\n"
                               "type C:\\SINE\nkey enter\nwait 25 s\n"
                               "key 4\nkey 4\nkey 4\nkey 4\nkey 4\nkey 6\nkey 6\nkey 6\nkey 6\nwait 100 ms\nquit\n";
    for (const char* a : {"--ch1", "sine:0.5:1", "--text-log", "$DIR/text.log", "--", "TRANS"}) args.emplace_back(a);
    const auto run = kvtest::runProgram(script, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int> counts = channel1Counts(readFile(home + "/C/SINE.DAT"));
    ASSERT_EQ(counts.size(), 201u);
    int crossings = 0;
    for (size_t k = 1; k < counts.size(); ++k) crossings += counts[k - 1] < 2048 && counts[k] >= 2048;
    EXPECT_EQ(crossings, 10) << "ten periods";
    const std::string companion = readFile(home + "/C/SINE.GEG");
    ASSERT_EQ(companion.size(), 1200u);
    EXPECT_EQ(uint8_t(companion[65]) | uint8_t(companion[66]) << 8, 201);

    // The readouts' times are those at which the model gave the recorded values: within a converter step
    // and a hundredth and a half of the sine's steepest slope (48 counts).
    const std::vector<double> times = sampleTimes(run.file("text.log"));
    ASSERT_GE(times.size(), 9u);
    const double firstAt = times[times.size() - 5], lastAt = times.back();
    EXPECT_NEAR(lastAt - firstAt, 20.0, 0.005) << "200 sample times after the first";
    EXPECT_NEAR(counts.front(), sineCount(firstAt), 48) << firstAt;
    EXPECT_NEAR(counts.back(), sineCount(lastAt), 48) << lastAt;
    std::filesystem::remove_all(home);
}

TEST(TransientRecorder, TheProgramEndingDuringARecordingSetsTheTimerBack)
{
    // MEASURE with the default settings, then the program is told to end one second into the recording.
    const auto run = kvtest::runProgram("wait 300 ms\nkey enter\nwait 200 ms\ntype C:\\CUT\nkey enter\nwait 1 s\nquit\n",
                                        {"--trace-ports", "$DIR/ports.txt", "--", "TRANS"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.file("ports.txt"));
    std::vector<std::string> timer;
    const std::regex line(R"(^\d+ out 04([03]) ([0-9A-F]{2})$)");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) timer.push_back(m[1].str() + ":" + m[2].str());
    EXPECT_EQ(timer, (std::vector<std::string>{"3:36", "0:9A", "0:2E", "3:36", "0:FF", "0:FF"}))
        << "100 Hz for the recording, then back";
    const std::string samples = run.file("C/CUT.DAT");
    EXPECT_FALSE(samples.empty()) << "the samples taken before the end stay in the file";
    // With a companion that counts them, and nothing else left on the drive.
    const std::string companion = run.file("C/CUT.GEG");
    ASSERT_EQ(companion.size(), size_t(kv::kRecordSize));
    kv::RecordImage image;
    std::copy(companion.begin(), companion.end(), image.begin());
    EXPECT_EQ(size_t(kv::readRecordImage(image).recordLength) * 4, samples.size());
    EXPECT_EQ(kvtest::scratchFilesIn(run.dir + "/C"), std::vector<std::string>{});
}

TEST(TransientRecorder, TheShortestSampleTimeIsOneTheLinkHoldsAndTheRecordStatesIt)
{
    // SLOW IO, as the program starts: one measurement over the link takes about 24 ms. SAMPLETIME refuses
    // 0.01 and names the shortest it takes; the entry comes back with what was typed, and 0.03 is taken.
    // Then channel 1 to the 2 V range (F6 five times), SAMPLES 201, MEASURE on a 1 Hz sine.
    const std::string script = "wait 300 ms\n"
                               "key f6\nkey f6\nkey f6\nkey f6\nkey f6\n"
                               "key down\nkey enter\ntype 0.01\nkey enter\nwait 100 ms\n"
                               "key backspace\nkey backspace\nkey backspace\nkey backspace\ntype 0.03\nkey enter\n"
                               "key right\nkey right\nkey enter\ntype 201\nkey enter\n"
                               "key up\nkey left\nkey left\nkey enter\nwait 200 ms\n"
                               "type C:\\SHORT\nkey enter\nwait 10 s\nquit\n";
    const auto run = kvtest::runProgram(script, {"--ch1", "sine:1:1", "--text-log", "$DIR/text.log", "--", "TRANS"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.file("text.log").find(" SAMPLETIME  (0.03...300.00)"), std::string::npos)
        << "the entry names the shortest sample time the link holds";
    const std::string companion = run.file("C/SHORT.GEG");
    ASSERT_EQ(companion.size(), size_t(kv::kRecordSize));
    kv::RecordImage image;
    std::copy(companion.begin(), companion.end(), image.begin());
    const kv::DeviceRecord r = kv::readRecordImage(image);
    EXPECT_NEAR(double(r.sampleInterval), 0.03, 1e-9) << "the record states the time it was taken with";

    // The samples per period of the sine, from its first to its last rising crossing of the zero line,
    // are what the stated sample time says they are: 1 / (1 Hz x 0.03 s).
    const std::vector<int> counts = channel1Counts(readFile(run.dir + "/C/SHORT.DAT"));
    ASSERT_EQ(counts.size(), 201u);
    std::vector<double> rising;
    for (size_t k = 1; k < counts.size(); ++k)
        if (counts[k - 1] < 2048 && counts[k] >= 2048)
            rising.push_back(double(k - 1) + double(2048 - counts[k - 1]) / double(counts[k] - counts[k - 1]));
    ASSERT_GE(rising.size(), 4u);
    const double perPeriod = (rising.back() - rising.front()) / double(rising.size() - 1);
    EXPECT_NEAR(perPeriod, 1.0 / (1.0 * double(r.sampleInterval)), 0.5) << "samples per period of the 1 Hz sine";
}

} // namespace
