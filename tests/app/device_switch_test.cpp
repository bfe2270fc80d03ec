// The device switch and the device menu as a user reaches them: what is rebuilt, what is kept, the limits
// applied on entry, the title and file lines.
#include <gtest/gtest.h>

#include <fstream>

#include "dispatch_fixture.h"
#include "screen/mouse_areas.h"
#include "screen/screen_layout.h"
#include "platform/graph.h"
#include "platform/mouse.h"
#include "screen/mouse_cursor.h"
#include "app/app_state.h"

namespace {

using kvtest::Calls;

// Scan code of the Down arrow; it is typed with character 0, as an extended key.
constexpr uint8_t kDown = 0x50;

// The shared dispatch fixture plus helpers for the TRANS buffers, driving the device menu, and
// finding a text drawn at an exact place.
struct DeviceSwitchTest : kvtest::DispatchFixture {
    void fillTransSamples(int16_t value)
    {
        // Fills both channels from -7520 to 7520. That is wider than the -7500 … 7500 the switch
        // resets, so the test can see samples just past that range still untouched.
        for (int c = 1; c <= 2; ++c)
            for (int k = -7520; k <= 7520; ++k) kv::transSamples(c)[k] = value;
    }
    // The device menu through Esc, moved down `downs` items from the current device, then Enter.
    void chooseInDeviceMenu(int downs)
    {
        // The arrows and Enter are only queued. The fixture feeds them one at a time whenever the
        // program finds the keyboard empty, so they reach the menu that the Esc below opens.
        for (int i = 0; i < downs; ++i) thenType(0, kDown);
        thenType(13, 0x1C);
        // The Esc must go last: press runs the poll and dispatch at once, so every answer has to
        // be queued before it.
        press(27, 0x01);
    }
    // Searches only the texts drawn since the last clearLog, matching position and text exactly.
    bool drewAt(int x, int y, std::string_view text) const
    {
        for (const kvtest::DrawnText& t : texts)
            if (t.x == x && t.y == y && t.text == text) return true;
        return false;
    }
};

TEST_F(DeviceSwitchTest, ChoosingTheShownDeviceChangesNothingButTheMouseAreas)
{
    show(1);
    fillTransSamples(100);
    const pc::Frame before = frame();
    // Blanks one mouse area so the test can see that the switch writes the areas again even when
    // nothing else changes.
    kv::mouseAreas.areas[12] = kv::MouseArea{};
    chooseInDeviceMenu(0);
    EXPECT_EQ(kv::shared.currentDevice, 1);
    EXPECT_EQ(frame().pixels, before.pixels) << "the popup leaves and nothing is rebuilt";
    EXPECT_EQ(kv::transSamples(1)[0], 100) << "no TRANS reset without a rebuild";
    EXPECT_NE(kv::mouseAreas.areas[12], kv::MouseArea{}) << "the mouse areas are set again";
    // An empty list means no meter operation was logged during the whole round trip.
    EXPECT_EQ(calls, Calls{});
}

TEST_F(DeviceSwitchTest, EscInTheDeviceMenuLeavesDeviceAndScreen)
{
    show(3);
    const pc::Frame before = frame();
    // This Esc is fed inside the device menu and closes it without a choice.
    thenType(27, 0x01);
    press(27, 0x01);
    EXPECT_EQ(kv::shared.currentDevice, 3);
    EXPECT_EQ(frame().pixels, before.pixels);
    EXPECT_EQ(calls, Calls{});
}

TEST_F(DeviceSwitchTest, ChoosingAnotherDeviceBuildsItsScreenAndResetsTheTransRecords)
{
    show(1);
    fillTransSamples(100);
    // Three steps down from LIVE (device 1) reach VOLT, device 4.
    chooseInDeviceMenu(3); // LIVE, HOLD, SPECTRUM, VOLT
    EXPECT_EQ(kv::shared.currentDevice, 4);
    // After a switch, the previous device equals the new one, so a later switch can compare
    // against it.
    EXPECT_EQ(kv::shared.previousDevice, 4);
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(kv::transSamples(c)[-7500], 2048);
        EXPECT_EQ(kv::transSamples(c)[7500], 2048);
        EXPECT_EQ(kv::transSamples(c)[7501], 100) << "only -7500 … 7500";
    }
    // VOLT's labels are its range headings; the meter headings come between them and the time axis.
    EXPECT_EQ(calls, (Calls{"drawMeterScreen", "drawRangeHeadings", "drawMeterHeadings", "refreshMeter"}))
        << "the meter screen is built";
    EXPECT_TRUE(drew("DISPLAYS  "));
}

// The pixels are marked with colour 15; an unequal pixel afterwards means that area was cleared
// and redrawn.
TEST_F(DeviceSwitchTest, GraticuleAndPanelAreRedrawnOnlyWhenTheScreenNeedsThem)
{
    // Marks on free places of the trace area (between two rows of the channel labels, which each switch
    // writes) and of the panel band show what was cleared.
    const int maxY = pc::getMaxY();
    const auto mark = [] {
        pc::putPixel(635, 164, 15);
        pc::putPixel(636, pc::getMaxY() - 45, 15);
    };
    show(1);
    mark();
    kv::shared.currentDevice = 2;
    // The first argument is the forcePanel flag that is exercised below.
    kv::switchDevice(false, false);
    EXPECT_EQ(pc::getPixel(635, 164), 15) << "LIVE to HOLD keeps the graticule";
    EXPECT_EQ(pc::getPixel(636, maxY - 45), 15) << "and the panel of the same layout";
    EXPECT_TRUE(drew("AUTO DISK ") || drew("NO DISK   ")) << "only its labels are rewritten";
    // The other layout, or a forced panel, draws the panel again.
    kv::recordOf(kv::DeviceKind::Live).menuLayout = 1;
    kv::shared.currentDevice = 1;
    kv::switchDevice(false, false);
    EXPECT_NE(pc::getPixel(636, maxY - 45), 15);
    mark();
    kv::shared.currentDevice = 2;
    // HOLD now shares LIVE's layout, so only forcePanel can make the panel redraw here.
    kv::recordOf(kv::DeviceKind::Hold).menuLayout = 1;
    kv::switchDevice(true, false);
    EXPECT_NE(pc::getPixel(636, maxY - 45), 15) << "forcePanel";
    EXPECT_EQ(pc::getPixel(635, 164), 15);
    // From VOLT the graticule and the whole panel come back.
    show(4);
    mark();
    kv::shared.currentDevice = 1;
    kv::switchDevice(false, false);
    EXPECT_NE(pc::getPixel(635, 164), 15);
    EXPECT_NE(pc::getPixel(636, maxY - 45), 15) << "VOLT shows no trace-device panel, so it is drawn whole";
}

TEST_F(DeviceSwitchTest, EnteringLimitsTheViewAndWritesThePageText)
{
    // Each case is entry into the device with a stored view position that the switch limits. The
    // page text is that position divided by 4. For LIVE, positions are kept in -4 … 0, so -9
    // becomes -4 and reads "Page  -1.00". For HOLD they are kept in -60 … 56, so 5 stays and reads
    // 5/4 = "Page   1.25".
    const int row = kv::screenLayout.upperLabelRow;
    struct Case {
        int16_t device;
        int32_t viewPosition, expected;
        const char* text;
    } cases[] = {
        {1, 3, 0, "Page   0.00"}, {1, -9, -4, "Page  -1.00"}, {1, -2, -2, "Page  -0.50"},
        {2, -70, -60, "Page -15.00"}, {2, 60, 56, "Page  14.00"}, {2, 5, 5, "Page   1.25"},
    };
    for (const Case& c : cases) {
        // SPECTRUM is shown first so that each case is a real change of device.
        show(3);
        record(c.device).viewPosition = c.viewPosition;
        kv::shared.currentDevice = c.device;
        texts.clear();
        kv::switchDevice(false, false);
        EXPECT_EQ(record(c.device).viewPosition, c.expected) << c.device << " " << c.viewPosition;
        EXPECT_TRUE(drewAt(474, row, c.text)) << c.text;
    }
}

TEST_F(DeviceSwitchTest, LeavingATraceDeviceBlanksItsReadoutsPageTextAndLowerRow)
{
    // Leaving HOLD for VOLT. The two upper readouts, the two lower ones and the eleven-character
    // page text are overwritten with blanks, and the whole 80-column lower row is cleared.
    show(2);
    kv::shared.currentDevice = 4;
    kv::switchDevice(false, false);
    const int up = kv::screenLayout.upperLabelRow, low = kv::screenLayout.lowerLabelRow;
    EXPECT_TRUE(drewAt(320, up, "         "));
    EXPECT_TRUE(drewAt(400, up, "         "));
    EXPECT_TRUE(drewAt(568, low, "         "));
    EXPECT_TRUE(drewAt(554, low, "         "));
    EXPECT_TRUE(drewAt(474, up, "           "));
    EXPECT_TRUE(drewAt(0, low, std::string(80, ' ')));
}

TEST_F(DeviceSwitchTest, TransEntryReadsItsFileKeepsTheLayoutAndLimitsTheRecord)
{
    // Record lengths are limited per layout: 8000 becomes 7250 in the simple layout and 31000
    // becomes 30000 in the advanced one. The view and magnified start are pulled back onto the
    // pages a short record has.
    struct Case {
        int16_t layout;
        uint8_t referenceShown;
        int16_t recordLength, expectedLength;
        int32_t viewPosition, expectedView;
        int16_t magnifiedStart, expectedStart;
        bool referenceRead; // the simple layout's reference file is in the TRANS buffers
    } cases[] = {
        {1, 1, 8000, 7250, 0, 0, 0, 0, true},
        {1, 0, 7250, 7250, 0, 0, 0, 0, false},
        {2, 0, 31000, 30000, 0, 0, 0, 0, false},
        {2, 1, 1000, 1000, 20, 6, 450, 431, false}, // last page starts at 1000 / 125 − 2
        {2, 0, 1000, 1000, 6, 6, 450, 450, false},  // on the last page: start kept
        {2, 0, 1000, 1000, -3, 0, 0, 0, false},
        {2, 0, 200, 200, 5, 0, 10, 10, false},      // shorter than two pages: first page
    };
    // The reference: five records of 1000 and 3000 (the advanced layout shows its file from the disk).
    std::string reference;
    for (int i = 0; i < 5; ++i) reference += std::string("\xE8\x03\xB8\x0B", 4);
    // Both files get the same content. The record names them without extension, and the switch
    // finds them with .DAT added.
    std::ofstream(pc.driveC / "REF.DAT", std::ios::binary) << reference;
    std::ofstream(pc.driveC / "DAT.DAT", std::ios::binary) << reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + " " + std::to_string(c.recordLength));
        show(1);
        // Every case starts from buffers at 2048, so a reference read in an earlier case cannot
        // pass this one.
        for (int channel = 1; channel <= 2; ++channel) kv::transSamples(channel).samples.fill(2048);
        kv::DeviceRecord& r = record(5);
        r.menuLayout = c.layout;
        r.referenceShown = c.referenceShown;
        r.referenceFileName.assign("C:\\REF");
        r.dataFileName.assign("C:\\DAT");
        r.recordLength = c.recordLength;
        r.viewPosition = c.viewPosition;
        r.magnifiedStart = c.magnifiedStart;
        kv::shared.currentDevice = 5;
        kv::switchDevice(false, false);
        EXPECT_EQ(r.menuLayout, c.layout);
        EXPECT_EQ(r.recordLength, c.expectedLength) << "companion settings are never read";
        EXPECT_EQ(r.viewPosition, c.expectedView);
        EXPECT_EQ(r.magnifiedStart, c.expectedStart);
        // The recording ends at sample 0; the same samples from 0 on are the reference.
        EXPECT_EQ(kv::transSamples(1)[0], c.referenceRead ? 1000 : 2048);
        EXPECT_EQ(kv::transSamples(2)[-4], c.referenceRead ? 3000 : 2048);
        EXPECT_EQ(kv::transSamples(2)[4], c.referenceRead ? 3000 : 2048);
        // The five records reach only down to sample -4, so -5 keeps its 2048.
        EXPECT_EQ(kv::transSamples(1)[-5], 2048);
    }
}

TEST_F(DeviceSwitchTest, TransFileLineShowsNameSampleTimeAndLength)
{
    show(1);
    kv::DeviceRecord& r = record(5);
    r.dataFileName.assign("C:\\MEAS\\RUN7");
    r.sampleTime = 0.2;
    r.recordLength = 1000;
    kv::shared.currentDevice = 5;
    kv::switchDevice(false, false);
    const int low = kv::screenLayout.lowerLabelRow;
    // A blank field of the name's width is written first, so a shorter name leaves nothing of a
    // longer one.
    EXPECT_TRUE(drewAt(70, low, "FILE:            "));
    EXPECT_TRUE(drewAt(70, low, "FILE:RUN7.DAT"));
    // The sample time is written with two decimals, and the record length right-aligned in six
    // characters at x 296.
    EXPECT_TRUE(drewAt(232, low, "   0.20/"));
    EXPECT_TRUE(drewAt(296, low, "  1000"));
    // The name is still on the screen at the end: nothing cleared the row after it was written.
    int lastClear = -1, lastName = -1;
    // Records the index of the last full-row clear of the lower row and of the last name write, to
    // compare their order.
    for (int i = 0; i < int(texts.size()); ++i) {
        if (texts[size_t(i)].y == low && texts[size_t(i)].x == 0 && texts[size_t(i)].text == std::string(80, ' ')) lastClear = i;
        if (texts[size_t(i)].text == "FILE:RUN7.DAT") lastName = i;
    }
    EXPECT_GT(lastName, lastClear);
}

TEST_F(DeviceSwitchTest, TitleIsPaddedToCoverALongerOne)
{
    const int row = kv::screenLayout.upperLabelRow;
    // The title is followed by blanks up to 30 characters, at 8 pixels each. For example, the 18
    // characters of "TRANSIENT RECORDER" get 12 blanks, starting at 71 + 144. In the advanced
    // layout the device's own title is shown and the comment is not used. In the simple layout a
    // non-empty settings comment is shown as the title.
    struct Case {
        int16_t device, layout, channelMode;
        const char* comment;
        std::string title;
        int blanks;
    } cases[] = {
        {5, 2, 7, "", "TRANSIENT RECORDER ALTERNATE", 2}, // the longest device title
        {1, 2, 1, "IGNORED", "OSCILLOSCOPE LIVE CH 1", 8},
        {3, 2, 6, "", "SPECTRUM ANALYZER X-Y PLOT", 4},
        {2, 1, 3, "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY", 5},
        {5, 1, 3, "", "TRANSIENT RECORDER", 12},
    };
    for (const Case& c : cases) {
        show(4);
        kv::DeviceRecord& r = record(c.device);
        r.menuLayout = c.layout;
        r.channelMode = c.channelMode;
        r.settingsComment.assign(c.comment);
        kv::shared.currentDevice = c.device;
        kv::switchDevice(false, false);
        EXPECT_TRUE(drewAt(71, row, c.title)) << c.title;
        EXPECT_TRUE(drewAt(71 + 8 * int(c.title.size()), row, std::string(size_t(c.blanks), ' '))) << c.title;
    }
}

TEST_F(DeviceSwitchTest, EnteringDropsAPendingSingleShotExceptForAutomaticDiskWriting)
{
    struct Case {
        int16_t device;
        bool autoDiskOnStart, kept;
    } cases[] = {{1, false, true}, {2, false, false}, {2, true, true}, {3, true, false}, {4, true, false}, {5, false, false}};
    for (const Case& c : cases) {
        // A device other than the one entered is shown first, so that each case is a real entry.
        show(c.device == 1 ? 2 : 1);
        kv::app.startRequested = true;
        kv::app.autoDiskOnStart = c.autoDiskOnStart;
        kv::shared.currentDevice = c.device;
        kv::switchDevice(false, false);
        EXPECT_EQ(kv::app.startRequested, c.kept) << c.device;
    }
}

TEST_F(DeviceSwitchTest, TheMouseCursorIsTakenOffDuringTheRebuildAndPutBack)
{
    pc::Mouse& mouse = pc::installMouse(pc.machine, 2);
    kv::initMouse();
    const auto voltToLive = [this](bool cursorShown) {
        show(4);
        if (cursorShown) kv::trackMouseCursor(true);
        kv::shared.currentDevice = 1;
        kv::switchDevice(false, false);
        EXPECT_EQ(kv::mouseCursorOnScreen(), cursorShown);
        kv::trackMouseCursor(false);
        return frame();
    };
    // Moving the mouse and polling puts the cursor on the screen before the switch.
    mouse.moveTo(300, 150); // over the graticule, which the switch draws
    kv::pollInput();
    ASSERT_TRUE(kv::mouseCursorOnScreen());
    kv::trackMouseCursor(false);
    // Both runs take the cursor off before capturing the frame. Equal pixels show that the cursor,
    // taken off before the rebuild and put back afterwards, restored nothing of the old VOLT
    // screen.
    const pc::Frame withCursor = voltToLive(true);
    const pc::Frame withoutCursor = voltToLive(false);
    EXPECT_EQ(withCursor.pixels, withoutCursor.pixels) << "the cursor put back over the new screen leaves no trace";
}

} // namespace
