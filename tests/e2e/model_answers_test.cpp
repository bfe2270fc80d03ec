// What the instrument model answers on the port, pinned down run by run: the whole port trace (every access
// with its virtual time and value) of the program measuring in LIVE, HOLD, SPECTRUM and TRANS with several
// input sources, hashed as the program writes it. The model may be made faster in any way, but these traces,
// and so every sample, status bit and counter value the program sees, stay byte for byte the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/host/run_program.h"

namespace {

struct TraceDigest {
    uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a, 64 bits
    uint64_t lines = 0;
};

// Runs the program with its port trace going into a pipe that is hashed as it fills, so that traces of
// millions of lines never reach the disk.
TraceDigest tracedRun(const std::string& script, std::vector<std::string> args, int& status, std::string& err)
{
    char tmpl[] = "/tmp/kv520-trace-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string fifo = dir + "/trace";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TraceDigest digest;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        if (fd >= 0) {
            std::vector<unsigned char> buffer(1 << 16);
            for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
                for (ssize_t i = 0; i < n; ++i) {
                    digest.hash = (digest.hash ^ buffer[size_t(i)]) * 0x100000001B3ull;
                    digest.lines += buffer[size_t(i)] == '\n';
                }
            close(fd);
        }
        done = true;
    });
    args.insert(args.begin(), {"--trace-ports", fifo});
    const auto run = kvtest::runProgram(script, args);
    status = run.status;
    err = run.err;
    // A run that never opened its trace leaves the reader waiting for a writer: be that writer.
    while (!done) {
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        std::this_thread::yield();
    }
    reader.join();
    std::filesystem::remove_all(dir);
    return digest;
}

// A 16-bit mono WAV of 0.5 s at 8 kHz: 440 Hz and 1234 Hz added, so a period of the loop is not one of a tone.
std::string writeTestWav()
{
    const int rate = 8000, frames = 4000;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const auto v = int16_t(std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                           6000 * std::sin(2 * std::numbers::pi * 1234 * t)));
        data += char(v & 0xFF);
        data += char((v >> 8) & 0xFF);
    }
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::string wav = "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                            le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
                            le(uint32_t(data.size()), 4) + data;
    char tmpl[] = "/tmp/kv520-wav-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/tone.wav", std::ios::binary) << wav;
    return dir + "/tone.wav";
}

std::string repeat(const std::string& line, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

struct MeasuringRun {
    const char* what;
    std::string script;
    std::vector<std::string> args; // "@WAV" stands for the test's WAV file
    uint64_t hash;
    uint64_t lines;
};

TEST(ModelAnswers, PortTracesOfMeasuringRunsStayByteForByteTheSame)
{
    const std::string wav = writeTestWav();
    // The MODE popup is opened with a click on its panel key, CHOP is two items below CH 1.
    const std::string chop = "wait 100 ms\nmouse click left 265 305\nwait 100 ms\nkey down\nkey down\nkey enter\n";
    const std::vector<MeasuringRun> runs = {
        {"LIVE, the generator on channel 1 at its start-up settings, automatic range, 1 us/div",
         "wait 500 ms\nquit\n", {"--", "LIVE"}, 0x231CF20A1E9A416B, 3085510},
        {"LIVE, an AC-coupled 5 kHz sine with 0.5 V offset, 10 us/div, a fixed range",
         "key f3\nkey f3\nkey f3\nkey f3\nkey f6\nkey f6\nkey f6\nkey a\nwait 500 ms\nquit\n",
         {"--ch1", "sine:5000:1:0.5", "--", "LIVE"}, 0xA75D8A0C1D558AC4, 3540830},
        {"LIVE, both channels chopped: a 20 kHz square of 30 % duty and noise, 50 us/div",
         chop + "key f3\nkey f3\nkey f3\nwait 500 ms\nquit\n",
         {"--ch1", "square:20000:1:0:duty=30", "--ch2", "noise:0.5:0.1", "--", "LIVE"}, 0xD4C2684B1F10440A, 3493170},
        {"LIVE at 0.5 us/div: a 3 kHz triangle rising for a fifth of its period, with added noise",
         "key f4\nkey f4\nwait 500 ms\nquit\n", {"--ch1", "triangle:3000:2:0.2:duty=20+noise=0.05", "--", "LIVE"}, 0xB30D0417D026B7C4, 3517052},
        {"LIVE, 0.3 V DC that never crosses the trigger level on the 2 V range, DC-coupled: the trigger times out",
         repeat("key f6\n", 6) + "key d\nwait 1 s\nquit\n", {"--ch1", "dc:0.3", "--", "LIVE"}, 0x21464935C1A30F2E, 3914874},
        {"HOLD, one shot of a 1 kHz sine at 50 us/div on the 8 V range, a 250 Hz sine on channel 2",
         repeat("key f3\n", 6) + repeat("key f6\n", 3) + "wait 100 ms\nkey enter\nwait 1 s\nquit\n",
         {"--ch1", "sine:1000:3", "--ch2", "sine:250:1", "--", "HOLD"}, 0xF9E2D4012BED2AAB, 3135400},
        {"SPECTRUM of a looping WAV file, the frequency range stepped down to 5 kHz",
         "wait 1 s\nkey esc\nwait 50 ms\n" + repeat("key f4\n", 12) + "key enter\nwait 2 s\nkey esc\nwait 100 ms\nquit\n",
         {"--ch1", "wav:@WAV:0.5", "--", "SPECTRUM"}, 0x93DAA3E1F8EA5336, 3618596},
        {"TRANS, a 2 Hz sine recorded to disk with the default sample time",
         "wait 300 ms\nkey enter\nwait 200 ms\ntype C:\\REC\nkey enter\nwait 1 s\nquit\n",
         {"--ch1", "sine:2:1", "--", "TRANS"}, 0xB069AA29E8F5AC22, 3515910},
    };
    for (const MeasuringRun& r : runs) {
        std::vector<std::string> args = r.args;
        for (auto& a : args)
            if (const size_t at = a.find("@WAV"); at != std::string::npos) a.replace(at, 4, wav);
        int status = -1;
        std::string err;
        const TraceDigest d = tracedRun(r.script, args, status, err);
        EXPECT_EQ(status, 0) << r.what << ": " << err;
        EXPECT_EQ(d.lines, r.lines) << r.what;
        EXPECT_EQ(d.hash, r.hash) << r.what << ": the trace hashes to " << std::hex << std::showbase << d.hash;
    }
    std::filesystem::remove_all(std::filesystem::path(wav).parent_path());
}

} // namespace
