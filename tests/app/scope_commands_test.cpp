// The scope commands driven through the keyboard as a user drives them: the record fields they change, their
// limits, cancelling, and what they ask to be redrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "display/axis_labels.h"
#include "support/display/screen_effects.h"
#include "support/answering_instrument.h"
#include "screen/input.h"
#include "app/app_state.h"
#include "instrument/link.h"

namespace {

using namespace kvtest;
using kv::kScanF3, kv::kScanF4, kv::kScanF5, kv::kScanF6, kv::kScanF7, kv::kScanF8;

// F3 steps one entry slower and F4 one faster within indices 1 to 18, stopping at either end; a
// value beyond the table, such as 25, ends on 18. VOLT and TRANS keep their time base.
TEST(StepTimeBase, StaysWithinTheTableAndRedrawsTheHorizontalLabelsEverywhere)
{
    struct Case {
        const char* what;
        int device;
        int16_t before;
        uint8_t key;
        int16_t after;
    } cases[] = {
        {"LIVE F3 at the slowest stays", 1, 18, kScanF3, 18},
        {"LIVE F4 at the fastest stays", 1, 1, kScanF4, 1},
        {"LIVE F3 one slower", 1, 5, kScanF3, 6},
        {"HOLD F4 one faster", 2, 5, kScanF4, 4},
        {"SPECTRUM F3 one range higher", 3, 17, kScanF3, 18},
        {"a time base beyond the table comes back into it", 2, 25, kScanF3, 18},
        {"VOLT F3 changes nothing", 4, 4, kScanF3, 4},
        {"TRANS F4 changes nothing", 5, 3, kScanF4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(c.device);
        r.timeBase = c.before;
        // Only the key is passed; the command works on the current device's record, which the
        // reference r watches.
        kv::stepTimeBase(c.key);
        EXPECT_EQ(r.timeBase, c.after);
        // The horizontal labels end with the cursor readouts; VOLT has neither.
        EXPECT_EQ(s.drewReadouts(), c.device != 4);
    }
}

// F5/F6 raise and lower one channel and F7/F8 the other. CH 1, CHOP and ALTERNATE give F5/F6 to
// channel 1; CH 2 gives both pairs to channel 2; CHOP, ADD and X-Y PLOT give F7/F8 to channel 2; a
// key with no channel does nothing. A stepped channel loses autoRange. Voltage ranges run from 3
// to 12, Ohm mode goes down to 1 and up to 9, and Ampere mode stops at 3.
TEST(StepRange, TheChannelModeDecidesWhichChannelEachKeyPairSteps)
{
    struct Case {
        const char* what;
        int16_t channelMode;
        int16_t ch2InputMode;
        int16_t range1, range2;
        uint8_t key;
        int16_t after1, after2;
        uint8_t auto1, auto2; // autoRange afterwards; both start on
    } cases[] = {
        {"CH 1: F5 raises channel 1", 1, 1, 7, 7, kScanF5, 8, 7, 0, 1},
        {"CH 1: F7 does nothing", 1, 1, 7, 7, kScanF7, 7, 7, 1, 1},
        {"COMPARE: F8 does nothing", 5, 1, 7, 7, kScanF8, 7, 7, 1, 1},
        {"CH 2: F5 raises channel 2", 2, 1, 7, 7, kScanF5, 7, 8, 1, 0},
        {"CH 2: F8 lowers channel 2", 2, 1, 7, 7, kScanF8, 7, 6, 1, 0},
        {"CHOP: F6 lowers channel 1", 3, 1, 7, 7, kScanF6, 6, 7, 0, 1},
        {"ADD: F7 raises channel 2", 4, 1, 7, 7, kScanF7, 7, 8, 1, 0},
        {"X-Y PLOT: F8 lowers channel 2", 6, 1, 7, 7, kScanF8, 7, 6, 1, 0},
        {"ALTERNATE: F5 raises channel 1", 7, 1, 7, 7, kScanF5, 8, 7, 0, 1},
        {"the largest range stays", 1, 1, 12, 7, kScanF5, 12, 7, 0, 1},
        {"the smallest voltage range stays", 1, 1, 3, 7, kScanF6, 3, 7, 0, 1},
        {"Ohm mode at 9: F7 keeps 9", 3, 3, 7, 9, kScanF7, 7, 9, 1, 0},
        {"Ampere mode at 3: F7 keeps 3", 3, 4, 7, 3, kScanF7, 7, 3, 1, 0},
        {"Ohm mode lowers to 1, below the voltage ranges", 3, 3, 7, 2, kScanF8, 7, 1, 1, 0},
        {"an unstepped channel out of its limits is put back too", 1, 1, 7, 20, kScanF5, 8, 12, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(1);
        r.channelMode = c.channelMode;
        r.ch2InputMode = c.ch2InputMode;
        r.range[1] = c.range1;
        r.range[2] = c.range2;
        // Both channels start on automatic range, so a 0 afterwards shows exactly which channel
        // the key stepped.
        r.autoRange[1] = r.autoRange[2] = 1;
        kv::resetLabelState(); // nothing drawn: labels brought up to date show on the screen
        kv::stepRange(c.key);
        EXPECT_EQ(r.range[1], c.after1);
        EXPECT_EQ(r.range[2], c.after2);
        EXPECT_EQ(r.autoRange[1], c.auto1);
        EXPECT_EQ(r.autoRange[2], c.auto2);
        // stepRange asks for no redraw call; the changed ranges reach the screen only through the
        // vertical labels it writes itself.
        EXPECT_EQ(s.calls, (std::vector<std::string>{}));
        bool heading = false;
        // Either channel's unit heading counts, since the channel that was stepped differs from
        // case to case.
        for (int channel = 1; channel <= 2; ++channel) {
            const std::string unit = kvtest::headingUnit(r, channel);
            for (const std::string& t : s.texts) heading = heading || kvtest::isUnitHeading(t, unit);
        }
        EXPECT_TRUE(heading) << "the vertical labels are written";
    }
}

// currentDevice 0 names no record, so neither stepRange nor chooseMagnification may touch device
// 1's range or ask for a redraw.
TEST(StepRange, WithoutACurrentDeviceNothingHappens)
{
    CommandScreen s;
    kv::DeviceRecord& live = s.device(1);
    live.range[1] = 7;
    kv::shared.currentDevice = 0;
    kv::stepRange(kScanF5);
    kv::chooseMagnification(0);
    EXPECT_EQ(live.range[1], 7);
    EXPECT_TRUE(s.calls.empty());
}

// 'A' gives AC coupling (1) and 'D' DC coupling (0) for either case of the letter; Shift sends the
// setting to channel 2 instead of channel 1.
TEST(SetCoupling, LetterGivesTheCouplingAndShiftTheChannel)
{
    struct Case {
        uint8_t key;
        bool shift;
        int channel;
        uint8_t coupling;
    } cases[] = {{'A', false, 1, 1}, {'a', false, 1, 1}, {'D', false, 1, 0}, {'d', false, 1, 0},
                 {'A', true, 2, 1},  {'D', true, 2, 0},  {'a', true, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)) + (c.shift ? " with Shift" : ""));
        kv::DeviceRecord r{};
        // Both channels start on the opposite coupling, so a write to the wrong channel, or no
        // write at all, shows in one of the two checks.
        r.couplingAc[1] = r.couplingAc[2] = uint8_t(1 - c.coupling);
        kv::setCoupling(c.key, c.shift, r);
        EXPECT_EQ(r.couplingAc[c.channel], c.coupling);
        EXPECT_EQ(r.couplingAc[3 - c.channel], 1 - c.coupling) << "the other channel stays";
    }
}

// LIVE, SPECTRUM and VOLT flip frozen and write the key labels of the new state; only freezing
// LIVE or SPECTRUM redraws the traces. TRANS flips frozen and sets startRequested in both
// directions without writing labels, and HOLD keeps its value.
TEST(ToggleFreeze, EachDeviceSwitchesItsOwnWay)
{
    struct Case {
        const char* what;
        int device;
        uint8_t frozenBefore;
        uint8_t frozenAfter;
        bool startRequested;
        std::vector<std::string> labels; // key labels written
        bool redrawn;
    } cases[] = {
        {"LIVE freezes", 1, 0, 1, false, {"FREEZE    ", "ONE SHOT  "}, true},
        {"LIVE runs again", 1, 1, 0, false, {"LIVE      "}, false},
        {"SPECTRUM freezes", 3, 0, 1, false, {"FREEZE    ", "ONE SHOT  "}, true},
        {"VOLT freezes", 4, 0, 1, false, {"FREEZE    ", "ONE SHOT  "}, false},
        {"VOLT measures again", 4, 1, 0, false, {"MEASURE   "}, false},
        {"TRANS starts a recording", 5, 1, 0, true, {}, false},
        {"TRANS stops it", 5, 0, 1, true, {}, false},
        {"HOLD has no freeze", 2, 0, 0, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(c.device);
        r.frozen = c.frozenBefore;
        // The crosshair is shown before the toggle so that the redrawn cases can check it is put
        // back exactly once.
        s.showCrosshair();
        kv::toggleFreeze();
        EXPECT_EQ(r.frozen, c.frozenAfter);
        EXPECT_EQ(kv::app.startRequested, c.startRequested);
        for (const std::string& label : c.labels) EXPECT_TRUE(s.drew(label)) << label;
        if (c.labels.empty()) {
            EXPECT_TRUE(s.texts.empty());
        }
        // The label of the state just left must not be written again; after LIVE runs again,
        // "FREEZE    " must not appear.
        EXPECT_FALSE(s.drew(c.frozenAfter ? "LIVE      " : "FREEZE    "));
        // A trace refresh takes the crosshair off and puts it back.
        if (c.redrawn) {
            EXPECT_TRUE(s.crosshairShownOnce());
        }
    }
}

// In the TIME/DIV popup Down moves one entry slower, End to entry 18 and Home to the first; Esc
// keeps the old value. With two channels sampled (CHOP, X-Y PLOT) the first row carries entry 2's
// label yet stores index 1, so label 1 is never drawn and label 2 appears twice; COMPARE samples
// one channel and keeps the plain rows.
TEST(ChooseTimeBase, TimeDivPopupOfLiveAndHold)
{
    struct Case {
        const char* what;
        int device;
        int16_t channelMode;
        int16_t before;
        std::vector<Key> keys;
        int16_t after;
        bool firstRowShowsSecond;
    } cases[] = {
        {"one slower", 1, 1, 5, {ext(kDown), enter}, 6, false},
        {"the slowest", 2, 1, 5, {ext(kEnd), enter}, 18, false},
        {"cancelled keeps it", 1, 1, 5, {ext(kDown), esc}, 5, false},
        {"accepted unchanged", 1, 1, 5, {enter}, 5, false},
        {"two channels: the first row carries the second's label and stores index 1", 1, 3, 5, {ext(kHome), enter}, 1, true},
        {"X-Y PLOT too", 1, 6, 2, {ext(kUp), enter}, 1, true},
        {"COMPARE samples one channel", 2, 5, 2, {ext(kUp), enter}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(c.device);
        r.channelMode = c.channelMode;
        r.timeBase = c.before;
        s.drive(c.keys, [] { kv::chooseTimeBase(); });
        EXPECT_EQ(r.timeBase, c.after);
        EXPECT_EQ(s.drewReadouts(), c.after != c.before) << "labels and readouts only when it changed";
        EXPECT_TRUE(s.drew("TIME/DIV"));
        EXPECT_EQ(s.drew(kv::tables.timePerDivLabel[1]), !c.firstRowShowsSecond);
        // Counting label 2 tells the shifted first row apart: twice with two channels, once
        // otherwise.
        EXPECT_EQ(std::count(s.texts.begin(), s.texts.end(), kv::tables.timePerDivLabel[2]), c.firstRowShowsSecond ? 2 : 1);
    }
}

TEST(ChooseTimeBase, OtherDevicesReachTheirOwnEntries)
{
    // SPECTRUM's range is its FREQUENCY popup, left here with Esc.
    CommandScreen s;
    s.device(3);
    s.drive({esc}, [] { kv::chooseTimeBase(); });
    EXPECT_TRUE(s.drew("FREQUENCY"));
    // VOLT's is the ACQUIRE TIME entry.
    kv::DeviceRecord& volt = s.device(4);
    s.drive(entry("2.5"), [] { kv::chooseTimeBase(); });
    EXPECT_TRUE(std::any_of(s.texts.begin(), s.texts.end(),
                            [](const std::string& t) { return t.find(" ACQUIRE TIME ") != std::string::npos; }));
    // The number typed into the ACQUIRE TIME entry lands in the VOLT record's sampleTime.
    EXPECT_DOUBLE_EQ(volt.sampleTime, 2.5);
}

// The TRANS entry refuses times outside its limits and asks again, so the last entry of each case
// is the one stored. transMode 1 goes down to 0.01; other modes go down to 1.5 when timeBase is 1
// and to 0.5 otherwise; 300 is accepted and 300.01 refused.
TEST(ChooseTimeBase, SampleTimeLimitsOfTheRecorder)
{
    struct Case {
        const char* what;
        int16_t transMode;
        int16_t centreFrequency;
        std::vector<Key> keys;
        double sampleTime;
    } cases[] = {
        {"MOMENTAL accepts 0.01", 1, 1, entry("0.01"), 0.01},
        {"MOMENTAL refuses less", 1, 1, entry("0.009") + entry("0.02"), 0.02},
        {"another mode at CENTER FREQ. 1: 1.49 refused, 1.5 accepted", 2, 1, entry("1.49") + entry("1.5"), 1.5},
        {"another mode elsewhere: 0.49 refused, 0.5 accepted", 3, 4, entry("0.49") + entry("0.5"), 0.5},
        {"300 is the most", 2, 4, entry("300.01") + entry("300"), 300},
        {"Esc keeps the old time", 2, 4, chars("7") + esc, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(5);
        r.transMode = c.transMode;
        // For TRANS, timeBase holds the CENTER FREQ. choice that the lower limit depends on.
        r.timeBase = c.centreFrequency;
        s.drive(c.keys, [] { kv::chooseTimeBase(); });
        // The Esc case expects 0.05, the time the record held before the command, which the test
        // never sets.
        EXPECT_NEAR(r.sampleTime, c.sampleTime, 1e-9);
        EXPECT_TRUE(s.drewReadouts()) << "the horizontal labels and the readouts";
    }
}

// Whether chosen or cancelled, magnifiedStart is afterwards cut so the magnified window stays on
// the block: factor 2 caps it at 250, 5 at 400 and 20 at 475, all matching 500 minus 500 divided
// by the factor. A factor missing from the table, such as 3, opens the popup on 1, so one Down
// gives 2. LIVE in X-Y PLOT keeps its factor; HOLD in X-Y PLOT takes the choice.
TEST(ChooseMagnification, FactorAndTheWindowThatMustStayOnTheBlock)
{
    struct Case {
        const char* what;
        int device;
        int16_t channelMode;
        int16_t before;
        int16_t start;
        std::vector<Key> keys;
        int16_t after;
        int16_t startAfter;
    } cases[] = {
        {"20 limits the window start 480 to 475", 2, 1, 1, 480, {ext(kEnd), enter}, 20, 475},
        {"2 limits it to 250", 1, 1, 1, 300, {ext(kDown), enter}, 2, 250},
        {"a start inside the limit stays", 5, 1, 1, 100, {ext(kDown), ext(kDown), enter}, 4, 100},
        {"the popup opens on the current factor", 3, 1, 10, 0, {ext(kDown), enter}, 20, 0},
        {"a factor not in the table opens on 1", 1, 1, 3, 0, {ext(kDown), enter}, 2, 0},
        {"cancelled keeps the factor and still limits the window", 2, 1, 5, 450, {ext(kDown), esc}, 5, 400},
        {"X-Y PLOT of LIVE does not take the choice", 1, 6, 1, 480, {ext(kEnd), enter}, 1, 480},
        {"X-Y PLOT of HOLD does", 2, 6, 1, 480, {ext(kEnd), enter}, 20, 475},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(c.device);
        r.channelMode = c.channelMode;
        r.magnification = c.before;
        r.magnifiedStart = c.start;
        // Freezing the record makes even LIVE redraw when the record is stored, since a running
        // LIVE skips that redraw.
        r.frozen = 1;
        s.showCrosshair();
        s.drive(c.keys, [] { kv::chooseMagnification(0); });
        EXPECT_EQ(r.magnification, c.after);
        EXPECT_EQ(r.magnifiedStart, c.startAfter);
        // SPECTRUM's popup magnifies frequency, the others magnify time.
        EXPECT_TRUE(s.drew(c.device == 3 ? "FREQ-MAG." : "TIME-MAG."));
        EXPECT_TRUE(s.crosshairShownOnce()) << "stored and redrawn around the crosshair";
    }
}

// VOLT has no magnification: the record keeps the template's factor and nothing is drawn.
TEST(ChooseMagnification, VoltHasNone)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(4);
    kv::chooseMagnification(0);
    EXPECT_EQ(r.magnification, kv::recordTemplate().magnification);
    EXPECT_TRUE(s.texts.empty());
}

// The trigger time-out popup steps from 4 to 5 with Down and its list ends with INFINITE; End then
// Esc keeps 5. The hysteresis list ends on 12. The slope flips on each call and writes the label
// of the new slope.
TEST(TriggerSettings, TimeOutHysteresisAndSlopeOfLiveAndHold)
{
    {
        CommandScreen s;
        kv::DeviceRecord& r = s.device(1);
        r.triggerTimeOut = 4;
        s.drive({ext(kDown), enter}, [] { kv::chooseTimeOut(); });
        EXPECT_EQ(r.triggerTimeOut, 5);
        s.drive({ext(kEnd), esc}, [] { kv::chooseTimeOut(); });
        EXPECT_EQ(r.triggerTimeOut, 5);
        EXPECT_TRUE(s.drew("TRIGGER TIME-OUT"));
        EXPECT_TRUE(s.drew(" INFINITE"));
        s.drive({ext(kEnd), enter}, [] { kv::chooseHysteresis(); });
        EXPECT_EQ(r.triggerHysteresis, 12);
        EXPECT_TRUE(s.drew("TRIGGER HYSTERESIS"));
        EXPECT_TRUE(s.calls.empty()) << "nothing is redrawn; the next acquisition uses them";
    }
    {
        CommandScreen s;
        kv::DeviceRecord& r = s.device(2);
        r.slopePositive = 1;
        kv::toggleSlope();
        EXPECT_EQ(r.slopePositive, 0);
        kv::toggleSlope();
        EXPECT_EQ(r.slopePositive, 1);
        EXPECT_TRUE(s.drew("SLOPE -   "));
        EXPECT_TRUE(s.drew("SLOPE +   "));
    }
    {
        // The keys of the other devices do not reach these settings.
        CommandScreen s;
        kv::DeviceRecord& r = s.device(3);
        // A copy of the whole record lets one comparison cover every field the three commands
        // could touch on SPECTRUM.
        const kv::DeviceRecord before = r;
        kv::chooseTimeOut();
        kv::chooseHysteresis();
        kv::toggleSlope();
        EXPECT_TRUE(r == before);
        EXPECT_TRUE(s.texts.empty());
    }
}

// The popup offers sources 1 to 6: CH2 is the second, OR TRIG the fifth and XOR TRIG the last, and
// Down on the last row stays there. A letter jumps to the entry it starts with. A source above 6,
// such as a TV source or SPECTRUM's free run 12, survives Esc but becomes 6 when Enter is pressed
// at once.
TEST(ChooseTriggerSource, OffersSixSourcesAndKeepsAnyOtherOnCancel)
{
    struct Case {
        const char* what;
        int16_t before;
        std::vector<Key> keys;
        int16_t after;
    } cases[] = {
        {"TRIG CH2", 1, {ext(kDown), enter}, 2},
        {"the last offered is XOR TRIG", 1, {ext(kEnd), ext(kDown), enter}, 6},
        {"a letter finds OR TRIG", 1, {{'o'}, enter}, 5},
        {"a TV source stays on cancel", 8, {esc}, 8},
        {"SPECTRUM's free run stays on cancel", 12, {esc}, 12},
        {"accepting from beyond the list takes the last offered", 12, {enter}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(1);
        r.triggerSource = c.before;
        s.drive(c.keys, [&] { kv::chooseTriggerSource(r); });
        EXPECT_EQ(r.triggerSource, c.after);
        // No TV COMP entry is ever drawn in this popup.
        EXPECT_FALSE(s.drew("TV COMP "));
        EXPECT_EQ(s.calls, std::vector<std::string>{});
        // Sources 7 to 11 are TV sources, whose cursor readouts are blanked rather than redrawn.
        if (c.after >= 7 && c.after <= 11) {
            EXPECT_TRUE(s.drew("         ")) << "a TV source clears the readouts";
        } else {
            EXPECT_TRUE(s.drewReadouts());
        }
    }
}

// The count is rounded to a whole number (12.6 gives 13) and must lie within 1 to 30000; 0 and
// 30001 are refused and asked for again. Esc keeps 30000, the TRANS record's length before the
// command.
TEST(ChooseSampleCount, WholeSamplesFromOneTo30000)
{
    struct Case {
        std::vector<Key> keys;
        int16_t after;
    } cases[] = {
        {entry("0") + entry("1"), 1},
        {entry("30001") + entry("30000"), 30000},
        {entry("12.6"), 13},
        {chars("5") + esc, 30000},
    };
    for (const Case& c : cases) {
        CommandScreen s;
        kv::DeviceRecord& r = s.device(5);
        s.drive(c.keys, [] { kv::chooseSampleCount(); });
        EXPECT_EQ(r.recordLength, c.after);
        EXPECT_TRUE(s.drew(" NUMBER OF SAMPLES  (1...30000)"));
    }
}

// Each call inverts autoDiskWriting and writes the label of the state just reached.
TEST(ToggleAutoDisk, InvertsAndRewritesTheStateLabels)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(2);
    kv::toggleAutoDisk(r);
    EXPECT_EQ(r.autoDiskWriting, 1);
    EXPECT_TRUE(s.drew("AUTO DISK "));
    kv::toggleAutoDisk(r);
    EXPECT_EQ(r.autoDiskWriting, 0);
    EXPECT_TRUE(s.drew("NO DISK   "));
}

// Automatic disk writing against the data-file entry point, with an instrument that answers every
// acquisition at once. Each arm of an acquisition is counted, and escapeAt makes the user press Esc while
// the acquisition with that number (0-based) runs.
struct AutoDisk : CommandScreen {
    int escapeAt = -1;
    int acquisitions = 0;
    AnsweringInstrument instrument;
    AutoDisk()
    {
        // The instrument is plugged into a parallel port and the link is pointed at that same
        // port, so every acquisition of the run reaches it.
        machine.addParallelPort(0x378);
        machine.parallelPort(0x378)->plug(&instrument);
        kv::instrumentLink.port = 0x378;
        instrument.onWrite = [this](uint8_t reg, uint8_t value) {
            if (reg != 61 || value != 0xAE) return;
            // The count is compared before it is raised, so escapeAt 0 presses Esc during the
            // first acquisition, and the acquisition Esc arrives in is still counted.
            if (acquisitions++ == escapeAt) key(kv::kKeyEsc);
        };
        // HOLD is the device written; its old names show whether the entry replaced them, and
        // setting startRequested lets each test check that the run drops it.
        kv::DeviceRecord& hold = device(2);
        hold.autoDiskWriting = 1;
        hold.dataFileName.assign("C:\\OLD\\DATA_1");
        hold.shownFileName.assign("SHOWN.DAT");
        kv::app.startRequested = true;
    }
    // The data files the run wrote, each beside its settings file, as DOS names without extension in the
    // order of their numbers (a file left from before holds "x").
    std::vector<std::string> written() const
    {
        std::vector<std::pair<std::string, long>> found;
        // Walks the whole tree under drive C, so files in subdirectories such as SUB\DIR are found
        // too.
        for (const auto& e : std::filesystem::recursive_directory_iterator(driveC)) {
            if (e.path().extension() != ".DAT") continue;
            std::ifstream in(e.path());
            std::string first;
            std::getline(in, first);
            if (first == "x") continue;
            std::filesystem::path base = e.path();
            base.replace_extension(".GEG");
            // Every record written has the same sizes for its data file and its settings file.
            EXPECT_EQ(std::filesystem::file_size(e.path()), 60004u) << e.path();
            EXPECT_EQ(std::filesystem::file_size(base), 1200u) << base;
            base.replace_extension();
            // The path relative to drive C is turned back into DOS form with backslashes.
            std::string name = "C:\\" + base.lexically_relative(driveC).string();
            std::replace(name.begin(), name.end(), '/', '\\');
            // The trailing digits are the file number: for C:\MEASU10 the last non-digit is U, so
            // 10 is parsed, and sorting by it keeps 10 after 9 where a text sort would not.
            const size_t digits = name.find_last_not_of("0123456789") + 1;
            found.push_back({name, std::stol(name.substr(digits))});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        std::vector<std::string> names;
        for (const auto& f : found) names.push_back(f.first);
        return names;
    }
    void createFile(const std::string& name) { std::ofstream(driveC / name) << "x"; }
};

// MEASUREMENT is cut to MEASU and the numbers 0 to 998 are appended, giving 999 files and 999
// acquisitions, after which the run ends by itself.
TEST(AutoDiskWriting, NumbersTheFilesFromZeroAndStopsAfter999)
{
    AutoDisk s;
    s.drive(entry("C:\\MEASUREMENT"), [] { kv::runAutoDiskWriting(false); });
    const std::vector<std::string> files = s.written();
    ASSERT_EQ(files.size(), 999u);
    EXPECT_EQ(files.front(), "C:\\MEASU0");
    EXPECT_EQ(files[1], "C:\\MEASU1");
    EXPECT_EQ(files[10], "C:\\MEASU10");
    EXPECT_EQ(files.back(), "C:\\MEASU998");
    EXPECT_EQ(s.acquisitions, 999);
    kv::DeviceRecord& hold = kv::recordOf(kv::DeviceKind::Hold);
    EXPECT_EQ(hold.dataFileName.text(), "C:\\MEASU");
    EXPECT_EQ(hold.shownFileName.text(), "") << "each new record replaces the file on screen";
    EXPECT_FALSE(kv::app.startRequested);
    EXPECT_TRUE(s.drew("AUTO DISK WRITING...,  Esc: Interrupt measuring."));
    EXPECT_TRUE(s.drew("FILE: C:\\MEASU998"));
    EXPECT_TRUE(s.drew("Syntax: drive:\\path\\filename (no .ext !)"));
    EXPECT_TRUE(s.drew("DATA_1")) << "the entry starts with the data directory and the old base name";
}

// With the name taken from the command line no entry is offered; Esc during acquisition n leaves
// files 0 to n−1, so escapeAt 2 gives RUN0 and RUN1 and escapeAt 0 writes nothing.
TEST(AutoDiskWriting, EscDuringAnAcquisitionEndsWithoutWritingThatRecord)
{
    struct Case {
        const char* what;
        int escapeAt;
        std::vector<std::string> files;
    } cases[] = {
        {"the first acquisition", 0, {}},
        {"the third acquisition", 2, {"C:\\RUN0", "C:\\RUN1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoDisk s;
        s.escapeAt = c.escapeAt;
        kv::app.commandLineDataFile = "RUN";
        s.drive({}, [] { kv::runAutoDiskWriting(true); });
        EXPECT_EQ(s.written(), c.files);
        // The interrupted acquisition is counted too, so escapeAt + 1 acquisitions start in all.
        EXPECT_EQ(s.acquisitions, c.escapeAt + 1);
        EXPECT_FALSE(s.drew("Syntax: drive:\\path\\filename (no .ext !)")) << "the command line named the file";
        EXPECT_EQ(kv::recordOf(kv::DeviceKind::Hold).dataFileName.text(), "RUN");
        EXPECT_FALSE(kv::app.startRequested);
    }
}

// Leading blanks are dropped and the name after the last backslash is cut to five characters, with
// its directory kept. Esc, an empty name, or a directory with no name leaves the old dataFileName
// and writes nothing.
TEST(AutoDiskWriting, TheBaseNameEntry)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::vector<std::string> first; // the first file written, if any
        std::string dataFileName;
    } cases[] = {
        {"leading blanks go, five characters stay", entry("   LONGNAME"), {"C:\\LONGN0"}, "C:\\LONGN"},
        {"a short name stays whole", entry("AB"), {"C:\\AB0"}, "C:\\AB"},
        {"a directory keeps its path", entry("C:\\SUB\\DIR\\ABCDEFG"), {"C:\\SUB\\DIR\\ABCDE0"},
         "C:\\SUB\\DIR\\ABCDE"},
        {"Esc writes nothing", chars("X") + esc, {}, "C:\\OLD\\DATA_1"},
        {"an empty name writes nothing", chars("x") + std::vector<Key>{{8}} + enter, {}, "C:\\OLD\\DATA_1"},
        {"a directory without a name is offered again", entry("C:\\SUB\\") + esc, {}, "C:\\OLD\\DATA_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoDisk s;
        // Esc during the second acquisition stops each run after its first file, so only the name
        // handling is seen.
        s.escapeAt = 1;
        // SUB\DIR must exist for the directory case to write its file.
        std::filesystem::create_directories(s.driveC / "SUB" / "DIR");
        s.drive(c.keys, [] { kv::runAutoDiskWriting(false); });
        EXPECT_EQ(s.written(), c.first);
        EXPECT_EQ(kv::recordOf(kv::DeviceKind::Hold).dataFileName.text(), c.dataFileName);
        EXPECT_FALSE(kv::app.startRequested) << "the request is dropped in every case";
    }
}

TEST(AutoDiskWriting, AsksBeforeOverwritingTheFirstFile)
{
    // The second base name is 49 characters long: its first file has 55, and the question must look for
    // that file rather than for its first 50 characters.
    struct Place {
        const char* host;  // the directory on drive C:
        const char* typed; // the name entered
        const char* base;  // the base the files are numbered from
    } places[] = {
        {"", "MEASURE", "C:\\MEASU"},
        {"AUTODISK/MEASURES/PROJECT1/CUSTOMER/Y202", "C:\\AUTODISK\\MEASURES\\PROJECT1\\CUSTOMER\\Y202\\MEASU",
         "C:\\AUTODISK\\MEASURES\\PROJECT1\\CUSTOMER\\Y202\\MEASU"},
    };
    for (const Place& p : places)
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(p.base) + (yes ? " yes" : " no"));
            AutoDisk s;
            s.escapeAt = 1;
            std::filesystem::create_directories(s.driveC / p.host);
            // An old first file, holding "x", makes the run ask before writing number 0.
            s.createFile(std::string(p.host) + (*p.host ? "/" : "") + "MEASU0.DAT");
            s.drive(entry(p.typed) + (yes ? enter : esc), [] { kv::runAutoDiskWriting(false); });
            // A question longer than a box holds loses its end.
            EXPECT_TRUE(s.drew((" Overwrite file " + std::string(p.base) + "0.DAT ? (Y/N)").substr(0, 70)));
            // Enter answers yes and the first file is written over the old one; Esc answers no and
            // the run ends without writing.
            EXPECT_EQ(s.written(), yes ? std::vector<std::string>{std::string(p.base) + "0"} : std::vector<std::string>{});
        }
}

// The popup opens on the current thickness, 6: Down gives 8, Home 2 and End 10, and Esc keeps 6.
// Each digit must be blanked with the stroke it was drawn with before the new thickness is set, or
// pixels of the old stroke would stay.
TEST(ChooseDigitThickness, BlanksWithTheOldStrokeBeforeTheNewOneIsSet)
{
    struct Case {
        std::vector<Key> keys;
        int16_t thickness;
    } cases[] = {{{ext(kDown), enter}, 8}, {{ext(kHome), enter}, 2}, {{ext(kEnd), enter}, 10}, {{ext(kEnd), esc}, 6}};
    for (const Case& c : cases) {
        CommandScreen s;
        s.device(4).displayCount = 3;
        // A steady reading on six displays at the start thickness.
        kv::drawMeterScreen();
        for (int i = 0; i < 3; ++i) kv::refreshMeter();
        kv::invalidateDisplay(1); // what the command draws is looked at from here
        s.calls.clear();
        s.showCursorAt(300, 300);
        s.drive(c.keys, [] { kv::chooseDigitThickness(); });
        EXPECT_EQ(kv::digitThickness(), c.thickness);
        // Exactly one meter refresh, the one after the new thickness is set.
        EXPECT_EQ(s.count("refreshMeter"), 1u);
        EXPECT_TRUE(kv::mouseCursorOnScreen()) << "the mouse cursor comes back";
        // Nothing of the old stroke is left: the screen is the one built afresh with the new thickness.
        const pc::Frame changed = s.frame();
        kv::drawMeterScreen();
        kv::refreshMeter();
        EXPECT_EQ(changed.pixels, s.frame().pixels) << c.thickness;
    }
}

TEST(ChooseTones, EachItemSetsItsToneAndTheMenuRemembersTheLastItem)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(4);
    // PASS to 10 kHz, then FAIL to 100 Hz, then leave.
    s.drive(down(1) + enter + std::vector<Key>{ext(kEnd), enter} + down(2) + enter + std::vector<Key>{ext(kHome), ext(kDown), enter} + esc,
            [&] { kv::chooseTones(r); });
    EXPECT_EQ(r.passSound, 8);
    EXPECT_EQ(r.failSound, 2);
    EXPECT_EQ(r.lowSound, 1);
    EXPECT_EQ(r.highSound, 1);
    EXPECT_TRUE(s.drew("Set sound frequency"));
    // The whole menu session ends in one meter refresh, not one per tone set.
    EXPECT_EQ(s.count("refreshMeter"), 1u);
    // Opened again, the menu starts on FAIL: Enter goes straight to its tone; a cancelled tone stays.
    s.drive({enter, ext(kEnd), esc, esc}, [&] { kv::chooseTones(r); });
    // End then Esc inside the tone popup leaves FAIL at 2.
    EXPECT_EQ(r.failSound, 2);
    s.drive({enter, ext(kDown), enter, esc}, [&] { kv::chooseTones(r); });
    // Down from 2 gives 3, so the tone popup opens on the tone already set.
    EXPECT_EQ(r.failSound, 3);
}

} // namespace
