// The option menus through the keys of the running program: channel mode, frequency range, centre
// frequency and measure mode, GO TO SAMPLE, and WRITE DISK / READ DISK of a measurement with its settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dispatch_fixture.h"
#include "files/data_files.h"
#include "instrument/acquisition.h"
#include "model/preferences.h"
#include "model/program_memory.h"
#include "modes/mode_options.h"

namespace {

constexpr uint8_t kScanDown = 0x50, kScanUp = 0x48, kScanEnd = 0x4F, kScanHome = 0x47;

struct ModeOptionsTest : kvtest::DispatchFixture {
    void typeKey(uint8_t scan) { thenType(0, scan); }
    void typeEnter() { thenType(13, 0x1C); }
    void typeEsc() { thenType(27, 0x01); }
    void typeText(std::string_view text)
    {
        for (char c : text) thenType(uint8_t(c), 0);
    }
    // Runs a panel key with the keys queued before; all of them must have been taken.
    void run(int key)
    {
        pressEnterOn(key);
        EXPECT_TRUE(following.empty()) << "the command took every key typed";
        following.clear();
    }
    // How many texts drawn read exactly text.
    int drawnCount(std::string_view text) const
    {
        int n = 0;
        for (const kvtest::DrawnText& t : texts) n += t.text == text;
        return n;
    }
    void livePattern(int16_t base)
    {
        for (int c = 1; c <= 2; ++c)
            for (int k = -505; k <= 505; ++k) kv::acquisition.liveRecord[c][k] = int16_t(base + c * 100 + (k + 505) % 1000);
    }
};

TEST_F(ModeOptionsTest, TheChannelModePopupSetsTheModeAndRedrawsTheTitle)
{
    kv::DeviceRecord& r = show(1);
    r.channelMode = 1;
    typeKey(kScanDown);
    typeEnter();
    run(3);
    EXPECT_EQ(r.channelMode, 2);
    EXPECT_TRUE(drewContaining("MEASURE MODE"));
    EXPECT_TRUE(drewContaining("OSCILLOSCOPE LIVE CH 2"));
    // Only LIVE offers X-Y PLOT: the last item of HOLD's popup is COMPARE.
    kv::DeviceRecord& hold = show(2);
    hold.channelMode = 1;
    typeKey(kScanEnd);
    typeEnter();
    run(3);
    EXPECT_EQ(hold.channelMode, 5);
    EXPECT_FALSE(drew("X-Y PLOT"));
    // Esc keeps the mode, and a mode outside the popup (ALTERNATE from a file) stays too.
    hold.channelMode = 7;
    typeEsc();
    run(3);
    EXPECT_EQ(hold.channelMode, 7);
}

TEST_F(ModeOptionsTest, TheFrequencyPopupOfTheSpectrumShowsTheTopRangeOnlyWhereItIsReached)
{
    kv::DeviceRecord& r = show(3);
    struct Case {
        int16_t channelMode;
        int topLabels; // how often the label of range 17 is drawn in the popup
    } cases[] = {{3, 2}, {1, 1}, {5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channelMode);
        r.channelMode = c.channelMode;
        r.timeBase = 10;
        typeKey(kScanEnd);
        typeEnter();
        run(7);
        EXPECT_EQ(r.timeBase, 18) << "the last item is range 18 whatever its label";
        EXPECT_EQ(drawnCount(kv::tables.frequencyLabel[17]), c.topLabels);
    }
}

TEST_F(ModeOptionsTest, AutoFreqOfTheVoltmeterKeepsTheCentreFrequencyAndOpensOnAutoNextTime)
{
    kv::DeviceRecord& r = show(4);
    r.timeBase = 4;
    r.voltFrequencyMode = 0;
    typeKey(kScanEnd);
    typeEnter();
    run(7);
    EXPECT_EQ(r.voltFrequencyMode, 1);
    EXPECT_EQ(r.timeBase, 4);
    // Opened on AUTO FREQ: Up takes 100000 Hz.
    typeKey(kScanUp);
    typeEnter();
    run(7);
    EXPECT_EQ(r.voltFrequencyMode, 0);
    EXPECT_EQ(r.timeBase, 9);
    typeKey(kScanHome);
    typeEnter();
    run(7);
    EXPECT_EQ(r.timeBase, 1);
}

TEST_F(ModeOptionsTest, TheRecordersPopupsRaiseASampleTimeTooShortForTheirMode)
{
    struct Case {
        const char* what;
        int key;            // 11 CENTER FREQ., 12 MEAS. MODE
        int16_t timeBase, transMode;
        double sampleTime;
        std::vector<uint8_t> moves; // scan codes before Enter
        int16_t timeBaseAfter, transModeAfter;
        double sampleTimeAfter;
    } cases[] = {
        {"MEAN VALUE, 1 s, to 10 Hz", 11, 5, 3, 1.0, {kScanHome}, 1, 3, 2.0},
        {"MEAN VALUE, 0.75 s, to 50 Hz", 11, 5, 3, 0.25, {kScanHome, kScanDown}, 2, 3, 1.0},
        {"MOMENTAL keeps its time", 11, 5, 1, 0.01, {kScanHome}, 1, 1, 0.01},
        {"the same item changes nothing", 11, 1, 3, 0.01, {}, 1, 3, 0.01},
        {"10 Hz, MOMENTAL to TRUE RMS", 12, 1, 1, 0.01, {kScanDown}, 1, 2, 1.5},
        {"1 kHz, MOMENTAL to MIN VALUE", 12, 5, 1, 0.2, {kScanEnd}, 5, 5, 0.5},
        {"to MOMENTAL keeps the time", 12, 5, 3, 0.2, {kScanHome}, 5, 1, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv::DeviceRecord& r = show(5);
        r.timeBase = c.timeBase;
        r.transMode = c.transMode;
        r.sampleTime = c.sampleTime;
        for (uint8_t m : c.moves) typeKey(m);
        typeEnter();
        run(c.key);
        EXPECT_EQ(r.timeBase, c.timeBaseAfter);
        EXPECT_EQ(r.transMode, c.transModeAfter);
        EXPECT_NEAR(double(r.sampleTime), c.sampleTimeAfter, 1e-9);
    }
}

TEST_F(ModeOptionsTest, GoToSampleMovesTheViewWithinTheRecord)
{
    struct Case {
        int16_t samples;
        const char* typed;
        int32_t view;
        const char* page;
    } cases[] = {
        {30000, "30000", 238, "Page  59.50"},
        {30000, "0", 0, "Page   0.00"},
        {30000, "12345", 96, "Page  24.00"},
        {300, "300", 0, "Page   0.00"}, // shorter than a screen: the first page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        kv::DeviceRecord& r = show(5);
        r.recordLength = c.samples;
        r.viewPosition = 0;
        for (int i = 0; i < 8; ++i) thenType(8, 0x0E);
        typeText(c.typed);
        typeEnter();
        run(10);
        EXPECT_TRUE(drewContaining("GO TO SAMPLE: "));
        EXPECT_EQ(r.viewPosition, c.view);
        EXPECT_TRUE(drew(c.page));
    }
}

TEST_F(ModeOptionsTest, WriteDiskAndReadDiskBringBackTheMeasurementAndItsSettings)
{
    kv::preferences.defaultDirectories[2] = "C:\\";
    kv::DeviceRecord& r = show(1);
    r.dataFileName.assign("C:\\OLD");
    r.range[1] = r.lastRange[1] = 5;
    livePattern(1000);
    for (int i = 0; i < 10; ++i) thenType(8, 0x0E);
    typeText("RUN1");
    typeEnter();
    run(16);
    ASSERT_TRUE(std::filesystem::exists(pc.driveC / "RUN1.DAT"));
    ASSERT_TRUE(std::filesystem::exists(pc.driveC / "RUN1.GEG"));
    EXPECT_EQ(r.dataFileName.text(), "C:\\RUN1");
    EXPECT_EQ(r.shownFileName.text(), "C:\\RUN1.DAT");

    // No at the overwrite question writes nothing and shows no other name.
    const auto stamp = std::filesystem::last_write_time(pc.driveC / "RUN1.DAT");
    livePattern(500);
    r.shownFileName.assign("C:\\OTHER.DAT");
    for (int i = 0; i < 10; ++i) thenType(8, 0x0E);
    typeText("RUN1");
    typeEnter();
    typeKey(kScanDown); // NO
    typeEnter();
    run(16);
    EXPECT_TRUE(drew(" Overwrite file C:\\RUN1.DAT ? (Y/N)"));
    EXPECT_EQ(std::filesystem::last_write_time(pc.driveC / "RUN1.DAT"), stamp);
    EXPECT_EQ(r.shownFileName.text(), "C:\\OTHER.DAT");

    // Another range and another measurement, then READ DISK: the file's, frozen on the screen.
    r.range[1] = r.lastRange[1] = 9;
    r.frozen = 0;
    r.dataFileName.assign("C:\\X");
    typeEnter(); // RUN1.DAT, the one data file in the browser
    typeEnter(); // YES
    run(15);
    EXPECT_TRUE(drew("Reading data from file: C:\\RUN1.DAT ? (Y/N)"));
    EXPECT_EQ(kv::acquisition.liveRecord[1][-500], 1000 + 100 + 5);
    EXPECT_EQ(kv::acquisition.liveRecord[2][500], 1000 + 200 + 5);
    EXPECT_EQ(r.lastRange[1], 5);
    EXPECT_EQ(r.frozen, 1);
    EXPECT_EQ(r.dataFileName.text(), "C:\\RUN1");
    EXPECT_EQ(r.shownFileName.text(), "C:\\RUN1.DAT");
    EXPECT_TRUE(drew("FREEZE    ")) << "the panel shows the frozen state";
    EXPECT_TRUE(drewContaining("OSCILLOSCOPE LIVE CH 1"));
}

TEST_F(ModeOptionsTest, TheRecordersSimpleMenuSavesAndReadsItsRecording)
{
    // SAVE MEASUREMENT (key 5) and READ MEASUREMENT (key 6) of the simple layout, with the type of the
    // settings menu: the samples come back where the recording ends, its first one included.
    kv::preferences.defaultDirectories[5] = "C:\\";
    kv::preferences.dataFileFormat = kv::kAsciiData;
    kv::DeviceRecord& r = show(5, 1);
    r.recordLength = 600;
    r.frozen = 1;
    for (int k = -600; k <= 0; ++k) {
        kv::transSamples(1)[k] = int16_t(1000 + k);
        kv::transSamples(2)[k] = int16_t(3000 + k);
    }
    typeText("REC");
    typeEnter();
    run(5);
    ASSERT_TRUE(std::filesystem::exists(pc.driveC / "REC.DAT"));
    EXPECT_EQ(r.shownFileName.text(), "C:\\REC.DAT");
    for (int c = 1; c <= 2; ++c) kv::transSamples(c).samples.fill(2048);
    r.recordLength = 50;
    kv::preferences.dataFileFormat = kv::kByteData;
    typeEnter(); // REC.DAT in the browser
    typeEnter(); // YES
    run(6);
    EXPECT_EQ(r.recordLength, 600) << "the settings of the recording";
    EXPECT_EQ(kv::preferences.dataFileFormat, kv::kAsciiData) << "the type it was written in";
    EXPECT_EQ(kv::preferences.transDataFormat, kv::kAsciiData);
    EXPECT_EQ(kv::transSamples(1)[-600], 400);
    EXPECT_EQ(kv::transSamples(1)[0], 1000);
    EXPECT_EQ(kv::transSamples(2)[-300], 2700);
    EXPECT_TRUE(drewContaining("FILE:REC.DAT")) << "the recorder's file line";
}

TEST_F(ModeOptionsTest, ReadDiskRefusesOtherFilesAndKeepsTheNamesOfARefusedOne)
{
    kv::preferences.defaultDirectories[2] = "C:\\";
    kv::DeviceRecord& r = show(2);
    r.dataFileName.assign("C:\\KEEP");
    r.shownFileName.assign("C:\\KEEP.DAT");
    std::ofstream(pc.driveC / "NOTES.TXT") << "text";
    // F7 in the browser takes another mask; Enter accepts the one file it lists.
    typeKey(0x41);
    typeText("C:\\*.TXT");
    typeEnter();
    typeEnter();
    typeEnter(); // the message
    run(15);
    EXPECT_TRUE(drew(" only files with the extension .DAT can be read"));

    // A data file without its settings file: the message, and nothing changes.
    std::ofstream(pc.driveC / "LONE.DAT", std::ios::binary) << std::string(60004, '\0');
    const kv::DeviceRecord before = r;
    typeEnter(); // LONE.DAT
    typeEnter(); // YES
    typeEnter(); // the message
    run(15);
    EXPECT_TRUE(drew(kv::kDataIncompatible));
    EXPECT_TRUE(r == before);
}

} // namespace
