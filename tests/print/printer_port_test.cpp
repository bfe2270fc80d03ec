// The printer ports: the probe, the hand-over with the off-line window and its keys, the cable-swap
// messages of a one-port PC, the device the preference names, the date and page texts, and COMMENT.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display/axis_labels.h"
#include "files/settings_files.h"
#include "model/record_access.h"
#include "platform/machine.h"
#include "print/page_texts.h"
#include "print/printer_port.h"
#include "print_fixture.h"

namespace {

using kvtest::enter;
using kvtest::esc;

std::vector<uint8_t> hostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrinterPorts, TheProbeFindsThePortsThatKeepTheirData)
{
    kvtest::PrintScreenFixture f;
    EXPECT_EQ(kv::printerPorts.count, 3);
    EXPECT_TRUE(kv::printerPorts.present[0] && kv::printerPorts.present[1] && kv::printerPorts.present[2]);
    f.machine.bus.detach(f.machine.parallelPort(0x278));
    kv::probePrinterPorts();
    EXPECT_EQ(kv::printerPorts.count, 2);
    EXPECT_FALSE(kv::printerPorts.present[2]);
}

// A printer that is not ready keeps the off-line window open until a key decides: Esc and A give up,
// I and D print anyway; printing anyway to a printer that refuses ends in the print error.
TEST(PrinterPorts, TheOffLineWindowWaitsForTheUsersDecision)
{
    struct Case {
        pc::PrinterCondition condition;
        uint8_t key;
        bool ready;
    } cases[] = {{pc::PrinterCondition::offLine, 'A', false}, {pc::PrinterCondition::paperOut, 27, false},
                 {pc::PrinterCondition::busy, 'a', false},    {pc::PrinterCondition::offLine, 'i', false},
                 {pc::PrinterCondition::busy, 'D', false}};
    for (const Case& c : cases) {
        kvtest::PrintScreenFixture f;
        f.device(1);
        f.printer.setCondition(c.condition);
        bool ready = true;
        // I and D try to open the device on a printer that still refuses: the print error follows.
        const bool anyway = c.key == 'i' || c.key == 'D';
        std::vector<kvtest::Key> keys{kvtest::Key{c.key}};
        if (anyway) keys.push_back(enter);
        f.drive(keys, [&] { ready = kv::connectPrinter(); });
        EXPECT_TRUE(f.drew(kv::kOffLineText)) << c.key;
        EXPECT_EQ(ready, c.ready) << c.key;
        EXPECT_EQ(f.drew(kv::kPrintErrorText), anyway) << c.key;
        EXPECT_FALSE(kv::printerPorts.channelOpen);
        EXPECT_FALSE(f.drew(kv::kConnectPrinterText)) << "three ports: no cables to swap";
    }
}

TEST(PrinterPorts, IgnoreOpensTheChannelWhenTheDeviceTakesTheOutput)
{
    kvtest::PrintScreenFixture f;
    f.device(1);
    // No port reports ready, but LPT2 (which has no printer behind it here) takes what it is sent.
    f.printer.setCondition(pc::PrinterCondition::offLine);
    kv::preferences.printerPort = 3;
    bool ready = false;
    f.drive({kvtest::Key{'I'}}, [&] { ready = kv::connectPrinter(); });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(kv::writePrinter("PAGE"));
    kv::connectInstrument();
    EXPECT_EQ(f.lpt2, "\r\nPAGE");
    EXPECT_TRUE(f.printed.empty());
}

TEST(PrinterPorts, ABusyPrinterKeepsTheWindowUntilItIsReady)
{
    kvtest::PrintScreenFixture f;
    f.device(1);
    f.printer.setCondition(pc::PrinterCondition::busy, 2'000'000);
    bool ready = false;
    f.drive({}, [&] { ready = kv::connectPrinter(); });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(f.drew(kv::kOffLineText));
    EXPECT_TRUE(kv::printerPorts.channelOpen);
    EXPECT_EQ(f.printed, "\r\n");
    kv::connectInstrument();
    EXPECT_FALSE(kv::printerPorts.channelOpen);
}

TEST(PrinterPorts, OnePortAsksForTheCablesBothWays)
{
    kvtest::PrintScreenFixture f;
    f.device(1);
    for (uint16_t base : {0x3BC, 0x278}) f.machine.bus.detach(f.machine.parallelPort(base));
    // The printer hangs where the instrument was, as the user swapped the cables.
    f.machine.parallelPort(0x378)->plug(&f.printer);
    kv::probePrinterPorts();
    ASSERT_EQ(kv::printerPorts.count, 1);
    bool ready = false;
    f.drive({enter}, [&] { ready = kv::connectPrinter(); });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(f.drew(kv::kConnectPrinterText));
    f.drive({enter}, [] { kv::connectInstrument(); });
    EXPECT_TRUE(f.drew(kv::kConnectInstrumentText));
}

TEST(PageTexts, DateTextsFollowTheDateFormat)
{
    kvtest::PrintScreenFixture f;
    ASSERT_EQ(f.machine.dos->setDate({1997, 3, 5, 0}), pc::kDosOk);
    kv::preferences.dateFormat = 1;
    EXPECT_EQ(kv::currentDateText(), "Date : 03-05-97");
    kv::preferences.dateFormat = 0;
    EXPECT_EQ(kv::currentDateText(), "Date : 05-03-97");
    ASSERT_EQ(f.machine.dos->setTime({7, 8, 9, 0}), pc::kDosOk);
    EXPECT_EQ(kv::currentTimeText(), "Time : 07:08:09");
}

TEST(PageTexts, ALivePageOfTwoMillisecondsShowsItsAxisInMilliseconds)
{
    kvtest::PrintScreenFixture f;
    kv::DeviceRecord& r = f.device(1);
    r.channelMode = 3; // CHOP: both channels
    // The time base whose screen spans 2 ms.
    int tb = 1;
    while (tb < 18 && kv::tables.screenTime[size_t(tb)] < 0.002 - 1e-12) ++tb;
    ASSERT_DOUBLE_EQ(kv::tables.screenTime[size_t(tb)], 0.002);
    r.timeBase = int16_t(tb);
    r.magnification = 1;
    r.viewPosition = 0;
    r.measuredDate[1] = 2026, r.measuredDate[2] = 1, r.measuredDate[3] = 5;
    r.measuredTime[1] = 9, r.measuredTime[2] = 0, r.measuredTime[3] = 4;
    r.shownFileName.assign("C:\\DATA\\RUN1.DAT");
    kv::preparePageTexts();
    const kv::PageTexts& t = kv::pageTexts.texts;
    EXPECT_EQ(t.title, "OSCILLOSCOPE LIVE CHOP" + std::string(48, ' '));
    EXPECT_EQ(t.lines[0].substr(0, 7), "  0.00 ");
    EXPECT_EQ(t.lines[0].substr(70 - 10), "2.00(msec)");
    EXPECT_EQ(t.lines[2], "  START SAMPLE DATE : 01-05-26" + std::string(40, ' '));
    EXPECT_EQ(t.lines[3], "  START SAMPLE TIME : 09:00:04" + std::string(40, ' '));
    EXPECT_EQ(t.lines[4].substr(0, 30), "  FILENAME=> C:\\DATA\\RUN1.DAT ");
    for (int ch = 0; ch < 2; ++ch) {
        const kv::ChannelLabels l = kv::channelLabels(r, ch + 1);
        EXPECT_EQ(t.captions[size_t(ch)].substr(0, 4), ch == 0 ? "CH1 " : "CH2 ");
        EXPECT_EQ(t.couplings[size_t(ch)], l.ac ? "AC" : "DC");
        for (const std::string& label : t.labels[size_t(ch)]) EXPECT_EQ(label.size(), 6u);
        EXPECT_EQ(t.labels[size_t(ch)][4].substr(0, 2), " 0") << "the centre line is zero";
        EXPECT_EQ(t.labels[size_t(ch)][0][0], '-') << "slot 0, four divisions below, is negative";
    }
}

// COMMENT edits the comment of the measurement's settings file: only the comment bytes of the file
// change; the record keeps its other fields as they were before the file was read.
TEST(PrintComment, OnlyTheCommentBytesOfTheFileChange)
{
    kvtest::PrintScreenFixture f;
    kv::DeviceRecord& r = f.device(1);
    r.dataFileName.assign("C:\\RUN");
    ASSERT_TRUE(kv::writeDeviceSettings("C:\\RUN"));
    std::vector<uint8_t> before = hostFile(f.driveC / "RUN.GEG");
    ASSERT_EQ(before.size(), size_t(kv::kRecordSize));
    // A byte the program would not write from this record: the file is patched, not rewritten.
    before[1100] ^= 0x5A;
    std::ofstream(f.driveC / "RUN.GEG", std::ios::binary).write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size()));
    r.timeBase = 7;
    f.drive(kvtest::chars("NEW COMMENT") + esc, kv::editPrintComment);
    const std::vector<uint8_t> after = hostFile(f.driveC / "RUN.GEG");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (i < 712 || i >= 712 + 185) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    EXPECT_EQ(kv::readRecordImage(*reinterpret_cast<const kv::RecordImage*>(after.data())).commentLines[1].text(), "NEW COMMENT");
    EXPECT_EQ(kv::currentRecord().commentLines[1].text(), "NEW COMMENT");
    EXPECT_EQ(kv::currentRecord().timeBase, 7) << "the record is as it was, but for the comment";
}

TEST(PrintComment, WithoutTheFileTheCommentStaysInMemoryAndTheUserIsTold)
{
    kvtest::PrintScreenFixture f;
    f.device(1).dataFileName.assign("C:\\NONE");
    f.drive(kvtest::chars("KEPT") + esc + enter, kv::editPrintComment);
    EXPECT_EQ(kv::currentRecord().commentLines[1].text(), "KEPT");
    EXPECT_FALSE(std::filesystem::exists(f.driveC / "NONE.GEG"));
    EXPECT_TRUE(f.drew("Comment kept for printing; not stored in C:\\NONE.GEG"));
}

} // namespace
