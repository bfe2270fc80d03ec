// Voltmeter logging against the hardware model on the virtual clock: the log file's readings and time
// stamps, logging on change, the real calendar under the schedule, failing files and printers, and the
// ACQUIRE TIME and HYSTERESIS entries.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/layer_reset.h"
#include "display/layer_reset.h"
#include "display/display_refresh.h"
#include "display/meter_display.h"
#include "modes/layer_reset.h"
#include "modes/volt_logging.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "print/layer_reset.h"
#include "print/printer_port.h"
#include "screen/graphics_setup.h"
#include "screen/layer_reset.h"
#include "support/instrument/model_bench.h"
#include "ui/layer_reset.h"
#include "ui/window.h"

namespace {

constexpr int kHeaderLines = 11; // two displays: 2 channel lines, 2 + 2 display lines, 4 limits, the columns

struct VoltLogging : modeltest::ModelBench {
    std::vector<std::string> texts;     // texts drawn, in order
    std::deque<pc::KeyStroke> keys;     // typed one at a time whenever the program finds the keyboard empty
    std::function<void()> atPoll;       // what the test does at each of the program's input polls

    void SetUp() override
    {
        kv::resetScreenLayer();
        kv::resetUiLayer();
        kv::resetDisplayLayer();
        kv::resetAnalysisLayer();
        kv::resetModesLayer();
        ASSERT_TRUE(kv::initGraphics());
        modeltest::ModelBench::SetUp();
        kv::printerPorts = kv::PrinterPortState{};
        kv::shared.currentDevice = 4;
        kv::DeviceRecord& r = volt();
        r.displayCount = 1;
        for (int n = 1; n <= 2; ++n) {
            r.measureType[n] = 3; // MEAN
            r.displayFunction[n] = int16_t(n);
            r.autoRange[n] = 0;
            r.range[n] = 7; // 2 V: four decimals
            r.couplingAc[n] = 0;
            r.unitText[n].assign("V");
            r.unitsPerVolt[n] = 1.0;
        }
        r.sampleTime = 1.0;
        r.triggerHysteresis = 5;
        r.dataFileName.assign("");
        kv::drawMeterScreen();
        model->setSource(0, dc(0.5));
        model->setSource(1, dc(0));
        setClock(2026, 1, 5, 9, 0, 0);
        pc.machine.video->textObserver = [this](int, int, int, int, int, std::string_view t) { texts.emplace_back(t); };
        pc.host.onPump = [this] {
            if (!keys.empty() && pc.machine.keyboard.pending() == 0) {
                pc.machine.keyboard.push(keys.front());
                keys.pop_front();
            }
            if (atPoll) atPoll();
        };
    }
    static kv::DeviceRecord& volt() { return kv::recordOf(kv::DeviceKind::Volt); }

    // Three measurements, as the running VOLT device makes before a command: the meter's average of three
    // acquisitions has settled on the inputs.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kv::voltStep(kv::kPollKeyOrButton);
            kv::refreshDeviceDisplay();
        }
    }

    void setClock(int year, int month, int day, int hour, int minute, int second)
    {
        ASSERT_EQ(pc.dos().setDate({uint16_t(year), uint8_t(month), uint8_t(day), 0}), 0);
        ASSERT_EQ(pc.dos().setTime({uint8_t(hour), uint8_t(minute), uint8_t(second), 0}), 0);
    }
    double seconds() const { return double(pc.clock.nowUs()) / 1e6; }
    void type(std::string_view text)
    {
        for (char c : text) keys.push_back({uint8_t(c), 0});
    }
    void enter() { keys.push_back({13, 0x1C}); }
    void escape() { pc.machine.keyboard.push({27, 0x01}); }

    // ACQUIRE TO, DISK, the file name and Enter: the logging runs until the test types Esc.
    void logToDisk(const std::string& name)
    {
        enter();
        type(name);
        enter();
        kv::acquireTo();
    }

    // The file's lines, read again only when its size changed (the tests look at every input poll).
    std::string cachedName;
    uintmax_t cachedSize = 0;
    std::vector<std::string> cachedLines;
    const std::vector<std::string>& fileLines(const std::string& name)
    {
        std::error_code e;
        const uintmax_t size = std::filesystem::file_size(pc.driveC / name, e);
        if (e) cachedLines.clear();
        else if (name != cachedName || size != cachedSize) cachedLines = readLines(name);
        cachedName = name;
        cachedSize = e ? 0 : size;
        return cachedLines;
    }
    std::vector<std::string> readLines(const std::string& name) const
    {
        std::ifstream in(pc.driveC / name, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
        return lines;
    }
    std::string fileBytes(const std::string& name) const
    {
        std::ifstream in(pc.driveC / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool drew(std::string_view text) const
    {
        for (const std::string& t : texts)
            if (t == text) return true;
        return false;
    }

    // What a meter display shows, read from the segments lit on the screen (the meter's segment cache).
    static std::string meterText(int display)
    {
        static const std::pair<int, char> font[] = {{0x00, ' '}, {0x40, '-'}, {0x3F, '0'}, {0x06, '1'},
                                                    {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'},
                                                    {0x7D, '6'}, {0x07, '7'}, {0x7F, '8'}, {0x6F, '9'}};
        std::string text;
        for (int p = 5; p >= 1; --p) {
            int mask = 0;
            for (int s = 0; s < 7; ++s)
                if (kv::meter.segmentLit[size_t(display)][size_t(p)][size_t(s)]) mask |= 1 << s;
            char c = '?';
            for (const auto& [m, ch] : font)
                if (m == mask) c = ch;
            text += c;
            if (kv::meter.pointLit[size_t(display)][size_t(p)]) text += '.';
        }
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    }
    // The value fields of a reading: displays 1 and 2 (8 characters each after date, time and blanks).
    static std::string field(const std::string& line, int display)
    {
        const std::string f = line.substr(display == 1 ? 18 : 32, 8);
        return f.substr(std::min(f.find_first_not_of(' '), f.size()));
    }
    // Date and time of a reading ("MM-DD-YY hh:mm:ss") as seconds of the real calendar.
    static int64_t stamp(const std::string& line)
    {
        using namespace std::chrono;
        const int month = std::stoi(line.substr(0, 2)), day = std::stoi(line.substr(3, 2)),
                  year = 2000 + std::stoi(line.substr(6, 2));
        const sys_days d = year_month_day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                          std::chrono::day(unsigned(day))};
        return int64_t(d.time_since_epoch().count()) * 86400 + std::stoi(line.substr(9, 2)) * 3600 +
               std::stoi(line.substr(12, 2)) * 60 + std::stoi(line.substr(15, 2));
    }
};

// 20 readings at an ACQUIRE TIME of 1 s while channel 1 steps up by 50 mV every 0.7 s: every line holds what
// the meter shows at the moment it is written, and the time stamps step by exactly one second.
TEST_F(VoltLogging, TwentyReadingsAtOneSecondHoldTheMetersReadingsOneSecondApart)
{
    const double start = seconds();
    int step = -1;
    size_t seen = kHeaderLines;
    std::vector<std::string> mismatches;
    atPoll = [&] {
        const int now = int((seconds() - start) / 0.7);
        if (now != step) {
            step = now;
            model->setSource(0, dc(0.3 + 0.05 * (step % 20)));
        }
        const auto& lines = fileLines("LOG.TXT");
        if (lines.size() > seen) {
            seen = lines.size();
            const std::string& l = lines.back();
            if (field(l, 1) != meterText(1) || field(l, 2) != meterText(2))
                mismatches.push_back(l + " | " + meterText(1) + " " + meterText(2));
            if (lines.size() == kHeaderLines + 20) escape();
        }
    };
    logToDisk("C:\\LOG.TXT");

    EXPECT_TRUE(mismatches.empty()) << mismatches.front();
    const auto lines = fileLines("LOG.TXT");
    ASSERT_EQ(lines.size(), size_t(kHeaderLines + 20));
    EXPECT_EQ(lines[0], "DISPLAY CHANNEL 1   : CH1                  ");
    EXPECT_EQ(lines[2], "MEASURING DISPLAY 1 : MEAN       (V)");
    EXPECT_EQ(lines[4], "IMPEDANCE DISPLAY 1 :   600.0000");
    EXPECT_EQ(lines[6], "LOW VALUE DISPLAY 1 :   -20.0000");
    EXPECT_EQ(lines[10], "DATE     TIME     DISPLAY 1     DISPLAY 2    ");
    std::vector<std::string> values;
    for (size_t i = kHeaderLines; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].size(), 45u);
        EXPECT_EQ(lines[i].substr(0, 9), "01-05-26 ");
        EXPECT_EQ(field(lines[i], 2), "0.0000");
        if (i > kHeaderLines) {
            EXPECT_EQ(stamp(lines[i]) - stamp(lines[i - 1]), 1);
        }
        values.push_back(field(lines[i], 1));
    }
    // The first reading comes one acquire time after the start, the last twenty seconds after it.
    EXPECT_EQ(lines[kHeaderLines].substr(9, 8), "09:00:01");
    EXPECT_NE(values.front(), values.back()) << "the readings follow the signal";
    EXPECT_GE(seconds() - start, 20.0);
    EXPECT_LT(seconds() - start, 21.0);
    EXPECT_EQ(kv::voltLogging.lastIoResult, 0);
    EXPECT_TRUE(drew("ACQUIREMENTS TO DISK (Esc=Exit)"));
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
    EXPECT_EQ(volt().dataFileName.text(), "C:\\LOG.TXT");
}

// The schedule counts on the real calendar: across a leap day, a year end and the end of April it goes on
// second by second.
TEST_F(VoltLogging, TheScheduleRunsOnAcrossLeapDaysMonthAndYearEnds)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* firstDate; // MM-DD-YY of the first reading
        const char* lastDate;
    } cases[] = {
        {2024, 2, 28, 23, 59, 57, "02-28-24", "02-29-24"},
        {2024, 2, 29, 23, 59, 57, "02-29-24", "03-01-24"},
        {2023, 12, 31, 23, 59, 57, "12-31-23", "01-01-24"},
        {2026, 4, 30, 23, 59, 57, "04-30-26", "05-01-26"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstDate);
        setClock(c.year, c.month, c.day, c.hour, c.minute, c.second);
        const std::string name = "RUN" + std::to_string(++run) + ".LOG";
        atPoll = [&] {
            if (fileLines(name).size() == kHeaderLines + 5 && pc.machine.keyboard.pending() == 0) escape();
        };
        logToDisk("C:\\" + name);
        const auto lines = fileLines(name);
        ASSERT_EQ(lines.size(), size_t(kHeaderLines + 5));
        EXPECT_EQ(lines[kHeaderLines].substr(0, 8), c.firstDate);
        EXPECT_EQ(lines.back().substr(0, 8), c.lastDate);
        EXPECT_EQ(lines.back().substr(9, 8), "00:00:02");
        for (size_t i = kHeaderLines + 1; i < lines.size(); ++i) EXPECT_EQ(stamp(lines[i]) - stamp(lines[i - 1]), 1) << lines[i];
        EXPECT_TRUE(keys.empty());
    }
}

// With an ACQUIRE TIME below 0.5 s only changes are logged: the first reading, then each reading that
// moved by more than the hysteresis (5 %) from the last one written. Channel 1 goes from 1.0 V to 1.3 V at
// 3 s (the meter's three-acquisition average climbs by 0.1 V steps, each more than 5 %) and to 1.31 V at
// 6 s (0.8 %, never logged); channel 2 reads 0, which never counts as a change.
TEST_F(VoltLogging, LoggingOnChangeWritesOnlyReadingsThatMovedByMoreThanTheHysteresis)
{
    volt().sampleTime = 0.0;
    model->setSource(0, dc(1.0));
    settle();
    const double start = seconds();
    int phase = 0;
    int polls = 0;
    atPoll = [&] {
        ++polls;
        const double t = seconds() - start;
        if (phase == 0 && t >= 3) model->setSource(0, dc(1.3)), phase = 1;
        if (phase == 1 && t >= 6) model->setSource(0, dc(1.31)), phase = 2;
        if (phase == 2 && t >= 9 && pc.machine.keyboard.pending() == 0) escape(), phase = 3;
    };
    logToDisk("C:\\CHANGES");
    const auto lines = fileLines("CHANGES");
    ASSERT_GE(lines.size(), size_t(kHeaderLines + 2));
    std::vector<double> readings;
    for (size_t i = kHeaderLines; i < lines.size(); ++i) readings.push_back(std::stod(field(lines[i], 1)));
    EXPECT_NEAR(readings.front(), 1.0, 0.01);
    EXPECT_NEAR(readings.back(), 1.3, 0.01) << "1.31 V is within 5 % of the last line";
    for (size_t i = 1; i < readings.size(); ++i) EXPECT_GT(std::abs(readings[i] / readings[i - 1] - 1), 0.05) << i;
    EXPECT_LE(readings.size(), 5u);
    EXPECT_GT(polls, 100) << "measured all the while";
}

// A display that shows dashes (channel 1 over its 2 V range) is logged as dashes, not as a number.
TEST_F(VoltLogging, AnOverRangeDisplayIsLoggedAsDashes)
{
    volt().sampleTime = 0.0;
    model->setSource(0, dc(5.0));
    settle();
    atPoll = [&] {
        if (fileLines("OVER.LOG").size() == kHeaderLines + 1 && pc.machine.keyboard.pending() == 0) escape();
    };
    logToDisk("C:\\OVER.LOG");
    const auto lines = fileLines("OVER.LOG");
    ASSERT_EQ(lines.size(), size_t(kHeaderLines + 1));
    EXPECT_EQ(lines.back().substr(18, 8), " -------") << lines.back();
    EXPECT_EQ(field(lines.back(), 2), "0.0000");
}

// A write that fails (here the process's file-size limit, as a full disk would) stops the logging with a
// message; the file keeps its header and whole readings only.
TEST_F(VoltLogging, AFailedWriteStopsLoggingWithAMessageAndKeepsTheWholeLines)
{
    volt().sampleTime = 0.5;
    const std::string stopped = " ACQUIREMENTS STOPPED, THE FILE CAN NOT BE WRITTEN ";
    atPoll = [&] {
        if (drew(stopped) && pc.machine.keyboard.pending() == 0) pc.machine.keyboard.push({13, 0x1C});
    };
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    logToDisk("C:\\FULL.LOG");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(drew(stopped));
    EXPECT_EQ(kv::voltLogging.lastIoResult, pc::kDosWriteFault);
    const std::string bytes = fileBytes("FULL.LOG");
    EXPECT_LE(bytes.size(), 1000u);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "no part of a line";
    const auto lines = fileLines("FULL.LOG");
    ASSERT_GT(lines.size(), size_t(kHeaderLines + 5));
    for (size_t i = kHeaderLines; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 45u) << lines[i];
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
}

// A log file that cannot be created, or a name that is a printer, logs nothing and says so.
TEST_F(VoltLogging, AFileThatCannotBeCreatedIsReportedAndNothingIsLogged)
{
    const std::string notCreated = " ACQUIREMENTS NOT POSSIBLE, THE FILE CAN NOT BE CREATED ";
    { std::ofstream(pc.driveC / "OLD.LOG") << "kept\r\n"; }
    ASSERT_EQ(pc.dos().setAttributes("C:\\OLD.LOG", pc::kAttrReadOnly), 0);
    enter();
    type("C:\\OLD.LOG");
    enter();
    enter(); // yes, overwrite
    enter(); // the message
    kv::acquireTo();
    EXPECT_TRUE(drew(notCreated));
    EXPECT_EQ(kv::voltLogging.lastIoResult, pc::kDosAccessDenied);
    EXPECT_EQ(fileBytes("OLD.LOG"), "kept\r\n");
    EXPECT_FALSE(drew("ACQUIREMENTS TO DISK (Esc=Exit)"));

    texts.clear();
    enter();
    type("C:\\PRN");
    enter();
    enter();
    kv::acquireTo();
    EXPECT_TRUE(drew("PRN is a device, not a file"));
    EXPECT_FALSE(drew("ACQUIREMENTS TO DISK (Esc=Exit)"));
    EXPECT_TRUE(keys.empty());
}

// PRINTER with the instrument on the only port is refused; when no printer can be opened nothing is logged.
TEST_F(VoltLogging, ThePrinterIsRefusedOnTheOnlyPortAndNothingIsLoggedWithoutAPrinter)
{
    kv::printerPorts.count = 1;
    keys.push_back({0, 0x50}); // Down: PRINTER
    enter();
    enter(); // the message
    kv::acquireTo();
    EXPECT_TRUE(drew("NO ACQUIREMENTS TO PRINTER POSSIBLE."));
    EXPECT_TRUE(drew("(only 1 printer port is available)"));
    EXPECT_EQ(volt().acquireTarget, 2);
    EXPECT_TRUE(keys.empty());

    // Two ports, but no printer answers: the hand-over gives up (A aborts its off-line question).
    kv::printerPorts.count = 2;
    texts.clear();
    enter();
    keys.push_back({'A', 0x1E});
    kv::acquireTo();
    EXPECT_FALSE(drew("ACQUIREMENTS TO PRINTER (Esc=Exit)"));
    EXPECT_FALSE(kv::printerPorts.printerReady);
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
}

// With a printer on a second port PRINTER needs no cable swap: the printer gets the log's headings and
// one line a reading, as a log file would, and the port goes back to the instrument afterwards.
TEST_F(VoltLogging, APrinterOnASecondPortPrintsTheLogLines)
{
    pc::Printer printer{pc.clock};
    std::string printed;
    pc.machine.addParallelPort(0x3BC).plug(&printer);
    printer.setSink([&](const uint8_t* b, size_t n) {
        printed.append(reinterpret_cast<const char*>(b), n);
        return true;
    });
    pc.dos().setPrinter("LPT1", [&](const uint8_t* b, size_t n) { return printer.print(b, n); });
    struct Unplug { // the printer and its paper go with this test
        kvtest::TestPc& pc;
        ~Unplug()
        {
            pc.machine.parallelPort(0x3BC)->plug(nullptr);
            pc.dos().setPrinter("LPT1", nullptr);
            kv::resetPrintLayer();
        }
    } unplug{pc};
    kv::probePrinterPorts();
    ASSERT_EQ(kv::printerPorts.count, 2) << "the printer's port and the instrument's";
    settle();

    const auto printedLines = [&] {
        std::vector<std::string> lines;
        std::istringstream in(printed);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
        return lines;
    };
    atPoll = [&] {
        if (keys.empty() && std::count(printed.begin(), printed.end(), '\n') >= 1 + kHeaderLines + 3) escape();
    };
    keys.push_back({0, 0x50}); // Down: PRINTER
    enter();
    kv::acquireTo();

    EXPECT_TRUE(drew("ACQUIREMENTS TO PRINTER (Esc=Exit)"));
    EXPECT_FALSE(drew("Disconnect the Korvane scope and connect the printer")) << "two ports: no swap";
    const auto lines = printedLines();
    ASSERT_GE(lines.size(), size_t(1 + kHeaderLines + 3));
    EXPECT_EQ(lines[0], "") << "the hand-over's empty line opens the print-out";
    EXPECT_EQ(lines[1], "DISPLAY CHANNEL 1   : CH1                  ");
    EXPECT_EQ(lines[1 + 10], "DATE     TIME     DISPLAY 1     DISPLAY 2    ");
    for (size_t i = 1 + kHeaderLines; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].substr(0, 9), "01-05-26 ");
        EXPECT_EQ(field(lines[i], 1), "0.5000") << "channel 1 on 0.5 V";
        EXPECT_EQ(field(lines[i], 2), "0.0000");
    }
    EXPECT_FALSE(kv::printerPorts.printerReady) << "the print channel is closed again";
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
}

// ACQUIRE TIME takes 0 … 300 s with three decimals; below 0.5 s a notice says that only changes are
// logged, for five seconds or until a key. HYSTERESIS IN % takes a whole number of 1 … 50.
TEST_F(VoltLogging, TheAcquireTimeAndHysteresisEntries)
{
    type("0.25");
    enter();
    volt().triggerHysteresis = 7;
    double opened = 0;
    atPoll = [&] {
        if (opened == 0 && drew("ACQUIRE TIME < 0.5 sec                              ")) opened = seconds();
    };
    kv::chooseAcquireTime();
    EXPECT_DOUBLE_EQ(volt().sampleTime, 0.25);
    EXPECT_TRUE(drew("ACQUIRING ONLY ON DISPLAY VALUE CHANGE GREATER THAN  7 %"));
    ASSERT_GT(opened, 0);
    EXPECT_GE(seconds() - opened, 4.0);
    EXPECT_LE(seconds() - opened, 5.5);
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);

    // A key closes the notice at once; a time of 0.5 s or more shows none.
    texts.clear();
    type("0");
    enter();
    type("x");
    const double before = seconds();
    kv::chooseAcquireTime();
    EXPECT_TRUE(drew("ACQUIRE TIME < 0.5 sec                              "));
    EXPECT_LT(seconds() - before, 1.0);
    texts.clear();
    type("12.5");
    enter();
    kv::chooseAcquireTime();
    EXPECT_DOUBLE_EQ(volt().sampleTime, 12.5);
    EXPECT_FALSE(drew("ACQUIRE TIME < 0.5 sec                              "));

    type("12");
    enter();
    kv::chooseAcquireHysteresis();
    EXPECT_EQ(volt().triggerHysteresis, 12);
    EXPECT_TRUE(keys.empty());
}

} // namespace
