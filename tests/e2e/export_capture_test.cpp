// Measurements out of the program for other tools: "kv520 export" of the pairs each device writes, read
// with numpy (or Python's csv) and sox against the pair's counts; "kv520 capture" of HOLD records of a
// known sine, whose CSV on standard output fits the sine, and a VOLT log without the window.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/settings_files.h"
#include "model/record_defaults.h"
#include "support/host/run_program.h"

namespace {

namespace fs = std::filesystem;
using kvtest::repeat;
using kvtest::runProgram;

// Enter on panel key k of the advanced layout, the selection standing on key 1.
std::string panelKey(int k) { return repeat("key right\n", k - 1) + "key enter\nwait 100 ms\n"; }

struct Output {
    int status = -1;
    std::string out;
};

// A command's standard output and exit status (its standard error to ours).
Output commandOutput(const std::string& command)
{
    Output o;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) o.out.append(buffer, n);
    const int status = pclose(pipe);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(Export, EachDevicesPairReadsAsItsCountsInUnitsAndAsAWav)
{
    struct Case {
        const char* device;
        std::string write; // from the start to the pair MEAS written in the program directory
    } cases[] = {
        {"LIVE", "wait 1 s\n" + panelKey(1) + panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\n"},
        {"HOLD", "wait 1 s\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\n"},
        {"SPECTRUM", "wait 1 s\nkey esc\nwait 100 ms\n" + repeat("key f4\n", 12) + "key enter\nwait 3 s\nkey esc\nwait 100 ms\n" +
                         panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\n"},
        // A disk recording of the recorder's default samples, ended after three seconds.
        {"TRANS", "wait 300 ms\nkey enter\nwait 200 ms\ntype C:\\KV520\\MEAS\nkey enter\nwait 3 s\nkey esc\nwait 200 ms\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const auto run = runProgram(c.write + "quit\n", {"--ch2", "sine:300:0.5", "--", c.device});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string pair = run.dir + "/C/KV520/MEAS";
        ASSERT_TRUE(fs::exists(pair + ".DAT") && fs::exists(pair + ".GEG")) << "the program wrote the pair";
        const Output check = commandOutput("python3 " KV_TEST_DATA "/e2e/export_check.py " KV_BINARY " " + pair + " " + c.device);
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_EQ(check.out.rfind("ok: ", 0), 0u) << check.out;
        std::cout << c.device << ": " << check.out;
        fs::remove_all(run.dir);
    }
}

TEST(Export, APairThatDoesNotHoldWhatItsSettingsNameIsRefused)
{
    const auto run = runProgram("wait 1 s\n" + panelKey(1) + panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\nquit\n", {"--", "LIVE"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pair = run.dir + "/C/KV520/MEAS";
    fs::resize_file(pair + ".DAT", fs::file_size(pair + ".DAT") - 4);
    const Output cut = commandOutput(std::string(KV_BINARY) + " export " + pair + ".DAT -o - 2>&1");
    EXPECT_EQ(cut.status, 5);
    EXPECT_NE(cut.out.find("does not hold the values its settings name"), std::string::npos) << cut.out;
    fs::remove(pair + ".GEG");
    const Output alone = commandOutput(std::string(KV_BINARY) + " export " + pair + ".DAT -o - 2>&1");
    EXPECT_EQ(alone.status, 5);
    EXPECT_NE(alone.out.find("MEAS.GEG can not be read"), std::string::npos) << alone.out;
    fs::remove_all(run.dir);
}

// The rows of a CSV table after its "#" lines and its line of names, each split at its commas.
std::vector<std::vector<double>> rowsOf(const std::string& csv, std::string& names)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (names.empty()) {
            names = line;
            continue;
        }
        std::vector<double> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ',');) row.push_back(std::stod(f));
        rows.push_back(row);
    }
    return rows;
}

TEST(Export, AnAsciiHoldPairHasADistinctTimeForEveryRowAndItsValues)
{
    // KV520.DEF of a first run asking for ASCII data files (its 13th line), then a HOLD record written.
    const auto first = runProgram("wait 100 ms\nquit\n", {"--instrument", "none"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string def = first.dir + "/C/KV520/KV520.DEF";
    std::string text = first.file("C/KV520/KV520.DEF");
    size_t at = 0;
    for (int line = 0; line < 12; ++line) at = text.find("\r\n", at) + 2;
    text.replace(at, text.find("\r\n", at) - at, "2");
    std::ofstream(def, std::ios::binary) << text;
    const auto run = runProgram("wait 1 s\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\nquit\n",
                                {"--drive", "C=" + first.dir + "/C", "--ch1", "sine:20000:1", "--", "HOLD"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pair = first.dir + "/C/KV520/MEAS";
    const Output csv = commandOutput(std::string(KV_BINARY) + " export " + pair + ".DAT -o -");
    ASSERT_EQ(csv.status, 0);
    std::string names;
    const auto rows = rowsOf(csv.out, names);
    ASSERT_EQ(rows.size(), 15001u);
    std::set<double> times;
    for (const auto& r : rows) times.insert(r[1]);
    EXPECT_EQ(times.size(), rows.size()) << "the ASCII file's own times repeat; the table's do not";
    // Each value is the file's to within half its last decimal (the file rounds halves away from zero).
    std::ifstream in(pair + ".DAT", std::ios::binary);
    size_t row = 0;
    for (std::string line; std::getline(in, line) && row < rows.size(); ++row) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 4u) << line;
        for (int c = 0; c < 2; ++c) {
            const std::string& field = fields[size_t(2 + c)];
            const size_t point = field.find('.');
            const int decimals = point == std::string::npos ? 0 : int(field.find_first_not_of("0123456789", point + 1) == std::string::npos
                                                                           ? field.size() - point - 1
                                                                           : field.find_first_not_of("0123456789", point + 1) - point - 1);
            EXPECT_NEAR(rows[row][size_t(2 + c)], std::stod(field), 0.5 * std::pow(10.0, -decimals) + 1e-9) << "row " << row;
        }
    }
    EXPECT_EQ(row, rows.size());
    fs::remove_all(first.dir);
    fs::remove_all(run.dir);
}

TEST(Capture, HoldRecordsOfAKnownSineComeOutOnStandardOutputAndFitTheSine)
{
    // A sine of 1.5 V at 1 kHz on channel 1 of the model; two HOLD records with the settings of a file:
    // channel 1 DC on its 2 V range, 0.2 ms a division (a record of 60 ms, 4 us a sample).
    char tmpl[] = "/tmp/kv520-capture-test-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    std::array<kv::DeviceRecord, 5> records;
    for (int d = 1; d <= 5; ++d) kv::applyDeviceDefaults(kv::DeviceKind(d), records[size_t(d - 1)], 128, "C:\\KV520\\");
    kv::DeviceRecord& hold = records[size_t(int(kv::DeviceKind::Hold) - 1)];
    hold.range[1] = 7;
    hold.autoRange[1] = 0;
    hold.couplingAc[1] = 0;
    hold.timeBase = 9;
    const auto image = kv::settingsFileImage({&records[0], &records[1], &records[2], &records[3], &records[4]}, int16_t(kv::DeviceKind::Hold));
    std::ofstream(home + "/SINE.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    const Output o = commandOutput("KV520_HOME=" + home + " " KV_BINARY " capture " + home + "/SINE.SET --records 2 --keep " + home +
                                   "/kept --ch1 sine:1000:1.5 --fixed-date");
    ASSERT_EQ(o.status, 0) << "it measured";
    std::string names;
    const auto rows = rowsOf(o.out, names);
    EXPECT_EQ(names, "record,index,time_s,ch1_V,ch2_V");
    ASSERT_EQ(rows.size(), 2u * 15001u) << "two HOLD records of 15001 samples";
    // Least squares of record 0 on sin and cos at 1 kHz: the amplitude is the sine's, and what is left
    // over is no more than the converter's steps and the trace's noise.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, y0 = 0;
    int n = 0;
    for (const auto& r : rows) {
        if (r[0] != 0) continue;
        const double w = 2 * M_PI * 1000 * r[2], s = std::sin(w), c = std::cos(w);
        ss += s * s, sc += s * c, cc += c * c, ys += r[3] * s, yc += r[3] * c, y0 += r[3];
        ++n;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    EXPECT_NEAR(std::hypot(a, b), 1.5, 0.03);
    EXPECT_NEAR(rows[1][2] - rows[0][2], 4e-6, 1e-12) << "the time base of the settings file";
    double residual = 0;
    for (const auto& r : rows)
        if (r[0] == 0) {
            const double w = 2 * M_PI * 1000 * r[2];
            residual += std::pow(r[3] - a * std::sin(w) - b * std::cos(w), 2);
        }
    EXPECT_LT(std::sqrt(residual / n), 0.05) << "the record is the sine";
    EXPECT_NEAR(y0 / n, 0, 0.05);
    for (const char* kept : {"REC0.DAT", "REC0.GEG", "REC1.DAT", "REC1.GEG"}) EXPECT_TRUE(fs::exists(home + "/kept/" + kept)) << kept;
    EXPECT_FALSE(fs::exists(home + "/kept/REC2.DAT")) << "two records asked, two kept";
    fs::remove_all(home);
}

TEST(Capture, AVoltLogRunsForItsDurationAndANothingMeasuredRunSaysSo)
{
    char tmpl[] = "/tmp/kv520-capture-test-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    // Ten seconds of VOLT, a reading every second, the log into a file; a sine of 1 V at 500 Hz on channel
    // 1, whose TRUE RMS display 1 shows.
    const Output volt = commandOutput("KV520_HOME=" + home + " " KV_BINARY " capture VOLT --duration 10 --every 1 -o " + home +
                                      "/volt.log --ch1 sine:500:1 --fixed-date");
    EXPECT_EQ(volt.status, 0);
    std::ifstream in(home + "/volt.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t columns = log.find("DATE     TIME");
    ASSERT_NE(columns, std::string::npos) << log;
    std::istringstream lines(log.substr(log.find('\n', columns) + 1));
    int readings = 0;
    for (std::string date, time, value, unit; lines >> date >> time >> value >> unit && lines.ignore(1000, '\n');) {
        ++readings;
        EXPECT_NEAR(std::stod(value), 1 / std::sqrt(2.0), 0.01) << date << " " << time;
    }
    EXPECT_GE(readings, 8);
    EXPECT_LE(readings, 11);

    // Without an instrument no record comes: the capture gives up after its duration and says so.
    const Output none = commandOutput("KV520_HOME=" + home + " " KV_BINARY " capture HOLD --duration 5 --instrument none --fixed-date 2>&1");
    EXPECT_EQ(none.status, 8) << none.out;
    fs::remove_all(home);
}

} // namespace
