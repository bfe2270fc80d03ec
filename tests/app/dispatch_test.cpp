// The command dispatch driven through the keyboard and the mouse: which key reaches which command in each
// device and layout, the help topics, and the front part's keypad, crosshair and click handling.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dispatch_fixture.h"
#include "display/crosshair.h"
#include "display/trace_render.h"
#include "files/settings_files.h"
#include "platform/graph.h"
#include "platform/mouse.h"
#include "ui/key_panel.h"
#include "screen/mouse_cursor.h"
#include "app/app_state.h"
#include "model/preferences.h"

namespace {

using kvtest::Calls;

constexpr uint8_t kF1 = 0x3B, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
constexpr uint8_t kShift = pc::kLeftShift;

struct DispatchTest : kvtest::DispatchFixture {
    // Help files in C:\ in which the one page of every topic the panel keys name is titled "HELP " + its key.
    void installTopicHelp()
    {
        const char* topics[] = {"{LIFE_FREEZE},", "{LIVE_SINGLE},", "{MODE},", "{CH1SET},", "{ZOOM},", "{TIMEBASE},",
            "{TIMEMAG},", "{TRIG_SLOPE},", "{TRIG_TIMEOUT},", "{TRIG_HYS},", "{TRIG_CH},", "{PRINT},", "{TEXT},",
            "{WRITE},", "{READ},", "{AUTODISK},", "{HOLD_SINGLE},", "{FFT_FREQ},", "{FFT_FREQMAG},", "{FFT_OPTIES},",
            "{FFT_DIST},", "{FFT_FROM_HOLD},", "{FFT_SINGLE},", "{FFT_FREEZE},", "{FFT_LOG_LIN},", "{VOLT_MEASURE},",
            "{VOLT_SINGLE},", "{VOLT_DISPLAY},", "{VOLT_CH1SET},", "{VOLT_DISPLAY_WIDTH},", "{VOLT_FREQ},",
            "{VOLT_SOUND},", "{VOLT_ACQUIRE},", "{VOLT_ACQUIRE_TIME},", "{VOLT_HYS},", "{TRANS_MEASURE},",
            "{TRANS_CLRSCR},", "{TRANS_SAMPLE_TIME},", "{TRANS_SAMPLES},", "{TRANS_GO_TO},", "{TRANS_MODE},",
            "{TRANS_FREQ},", "{DEVICE},", "{SETTINGS},", "{S_MEASURETYPE},", "{S_QUITPROGRAM},", "{S_LIFEFREEZE},",
            "{S_DISKDATAON},", "{S_CLRSCR},", "{S_WRITEDISK},", "{S_READDISK},", "{S_PRINT},", "{S_DISPLAY},"};
        std::string index = "index\r\n", text = "text\r\n";
        for (const char* topic : topics) {
            index += topic + std::to_string(text.size()) + ",\r\n";
            text += std::string("HELP ") + topic + "\r\n\f\r\n";
        }
        std::ofstream(pc.driveC / "KV520ENG.INF", std::ios::binary) << index << "\r\n";
        std::ofstream(pc.driveC / "KV520ENG.HLP", std::ios::binary) << text;
        kv::preferences.programDirectory = "C:\\";
    }
    // Runs a help key with Esc typed after it for the viewer; the topic whose page was shown ("" = none).
    std::string shownTopic(const std::function<Calls()>& helpKey)
    {
        thenType(27, 0x01);
        const Calls reached = helpKey();
        following.clear();
        EXPECT_EQ(reached, Calls{});
        for (const kvtest::DrawnText& t : texts)
            if (t.text.starts_with("HELP ")) return t.text.substr(5);
        return "";
    }
};

// What a key of the advanced panel must do: reach a stand-in entry point (its calls), or, for a command
// that is real, show its effect on the record or open its popup.
struct KeyEffect {
    enum Kind { Reaches, Freeze, Slope, AutoDisk, Popup, LogAxis, Comment } kind = Reaches;
    Calls calls;              // Reaches: the entry points reached, in order
    const char* title = "";   // Popup: a text the popup draws
    bool labels = false;      // Reaches: the vertical labels are written again
};
KeyEffect reaches(Calls c) { return {KeyEffect::Reaches, std::move(c), "", false}; }
KeyEffect reachesWithLabels(Calls c) { return {KeyEffect::Reaches, std::move(c), "", true}; }
KeyEffect popup(const char* title) { return {KeyEffect::Popup, {}, title, false}; }
const KeyEffect kFreeze{KeyEffect::Freeze, {}, "", false};
const KeyEffect kSlope{KeyEffect::Slope, {}, "", false};
const KeyEffect kAutoDisk{KeyEffect::AutoDisk, {}, "", false};
const KeyEffect kLogAxis{KeyEffect::LogAxis, {}, "", false};
// COMMENT: its window, left with Esc, and the note that the measurement has no file to keep the comment.
const KeyEffect kComment{KeyEffect::Comment, {}, "COMMENT TEXT, PLACED UNDER PRINT OUT", false};
// READ DISK opens the file browser on the device's data files, WRITE DISK the name entry.
const KeyEffect kReadDisk = popup("F7:Mask");
const KeyEffect kWriteDisk = popup("Syntax: drive:\\path\\filename (no .ext !)");

TEST_F(DispatchTest, AdvancedPanelKeysReachTheirCommandsInEveryDevice)
{
    // Per device, keys 1 … 18 but 17 (the device menu, tested on its own): the entry points reached, or the
    // effect of the command. A command given a preset must get 0 whatever the last one was.
    struct Column {
        int16_t device;
        std::array<KeyEffect, 18> keys;
    };
    const KeyEffect none = reaches({});
    const std::array<Column, 5> table = {{
        {1, {{kFreeze, none, popup("MEASURE MODE"), popup("SETTINGS CH1"), popup("SETTINGS CH2"),
              popup("ZOOM"), popup("TIME/DIV"), popup("TIME-MAG."), popup("TRIGGER TIME-OUT"),
              popup("TRIGGER HYSTERESIS"), kSlope, popup("TRIGGER SOURCE"), popup("PRINT TO"),
              kComment, kReadDisk, kWriteDisk, none,
              popup("DEFAULT SETTINGS")}}},
        {2, {{none, kAutoDisk, popup("MEASURE MODE"), popup("SETTINGS CH1"), popup("SETTINGS CH2"),
              popup("ZOOM"), popup("TIME/DIV"), popup("TIME-MAG."), popup("TRIGGER TIME-OUT"),
              popup("TRIGGER HYSTERESIS"), kSlope, popup("TRIGGER SOURCE"), popup("PRINT TO"),
              kComment, kReadDisk, kWriteDisk, none,
              popup("DEFAULT SETTINGS")}}},
        {3, {{kFreeze, reachesWithLabels({}), popup("MEASURE MODE"),
              popup("SETTINGS CH1"), popup("SETTINGS CH2"), popup("ZOOM"), popup("FREQUENCY"),
              popup("FREQ-MAG."), popup("FFT OPTIONS"), kLogAxis, popup("Select fundamental frequency"),
              popup("FFT-HOLD POINT"), popup("PRINT TO"), kComment,
              kReadDisk, kWriteDisk, none, popup("DEFAULT SETTINGS")}}},
        {4, {{kFreeze, none, popup("DISPLAYS"), popup("SETTINGS CH1"), popup("SETTINGS CH2"), popup("DIGIT THICKNESS"),
              popup("CENTER FREQ."), popup("Set sound frequency"), none, none, none, none, popup("ACQUIRE TO"),
              popup(" ACQUIRE TIME "), popup(" HYSTERESIS IN % "), none, none,
              popup("DEFAULT SETTINGS")}}},
        {5, {{kFreeze, reaches({}), popup("MEASURE MODE"),
              popup("SETTINGS CH1"), popup("SETTINGS CH2"), popup("ZOOM"), popup("SAMPLETIME"),
              popup("TIME-MAG."), popup("NUMBER OF SAMPLES"), popup("GO TO SAMPLE: "), popup("CENTER FREQ."),
              popup("MEASURE MODE"), popup("PRINT TO"), kComment,
              kReadDisk, none, none, popup("DEFAULT SETTINGS")}}},
    }};
    for (const Column& column : table) {
        kv::DeviceRecord& r = show(column.device);
        r.dataFileName.assign("C:\\D\\F" + std::to_string(column.device));
        for (int key = 1; key <= 18; ++key) {
            if (key == 17) continue;
            SCOPED_TRACE("device " + std::to_string(column.device) + " key " + std::to_string(key));
            const KeyEffect& effect = column.keys[size_t(key - 1)];
            kv::dispatch.commandPreset = 5;
            kv::app.startRequested = false;
            const kv::DeviceRecord before = r;
            if (effect.kind == KeyEffect::Popup || effect.kind == KeyEffect::Comment) thenType(27, 0x01);
            if (effect.kind == KeyEffect::Comment) thenType(13, 0x1C);
            kv::resetLabelState(); // nothing drawn: labels brought up to date show on the screen
            const Calls c = pressEnterOn(key);
            switch (effect.kind) {
            case KeyEffect::Reaches:
                EXPECT_EQ(c, effect.calls);
                EXPECT_EQ(drewVerticalLabels(r), effect.labels);
                break;
            case KeyEffect::Freeze: EXPECT_EQ(r.frozen, before.frozen ^ 1); break;
            case KeyEffect::Slope: EXPECT_EQ(r.slopePositive, before.slopePositive ^ 1); break;
            case KeyEffect::AutoDisk: EXPECT_EQ(r.autoDiskWriting, before.autoDiskWriting ^ 1); break;
            case KeyEffect::LogAxis:
                EXPECT_EQ(r.spectrumLogAxis, before.spectrumLogAxis ^ 1);
                EXPECT_EQ(r.magnification, 1);
                r.spectrumLogAxis = before.spectrumLogAxis; // DISTORTION, the next key, needs the linear axis
                break;
            case KeyEffect::Popup:
            case KeyEffect::Comment:
                EXPECT_TRUE(following.empty()) << "the popup took the Esc";
                following.clear();
                EXPECT_TRUE(drewContaining(effect.title)) << effect.title;
                EXPECT_TRUE(r == before) << "Esc leaves the record";
                break;
            }
            if (effect.kind != KeyEffect::Popup && effect.kind != KeyEffect::Comment) {
                EXPECT_TRUE(following.empty());
            }
            EXPECT_EQ(kv::keyPanel.selectedItem, key) << "the selection is the key run";
            EXPECT_EQ(kv::keyPanel.savedItem, key);
            // ONE SHOT in LIVE, HOLD, SPECTRUM and VOLT is a request the main loop serves; so is the start or
            // stop of a TRANS recording.
            const bool oneShot = (key == 2 && column.device != 2 && column.device != 5) ||
                                 (key == 1 && (column.device == 2 || column.device == 5));
            EXPECT_EQ(kv::app.startRequested, oneShot);
        }
    }
}

TEST_F(DispatchTest, SpectrumOneShotShowsAMeasuredSpectrumAndLogAxisDisablesMagnificationAndDistortion)
{
    kv::DeviceRecord& r = show(3);
    r.spectrumFromHold = 1;
    pressEnterOn(2);
    EXPECT_EQ(r.spectrumFromHold, 0);
    r.spectrumLogAxis = 1;
    for (int key : {8, 11}) {
        EXPECT_EQ(pressEnterOn(key), Calls{}) << key;
        EXPECT_EQ(pressExtended(kF1), Calls{}) << "no help topic for key " << key;
    }
}

TEST_F(DispatchTest, SimplePanelKeysReachTheirCommandsAndToggleTheirStates)
{
    for (int16_t device : {1, 2, 3, 5}) {
        SCOPED_TRACE("device " + std::to_string(device));
        kv::DeviceRecord& r = show(device, 1);
        r.dataFileName.assign("C:\\D\\S");
        r.frozen = 1;
        // SELECT SETTINGS opens the list of settings files, which Esc leaves.
        thenType(27, 0x01);
        EXPECT_EQ(pressEnterOn(1), Calls{});
        EXPECT_TRUE(drew("STANDARD SETTINGS"));
        EXPECT_TRUE(following.empty());
        // SAVE MEASUREMENT asks for the name, READ MEASUREMENT opens the browser; Esc leaves both.
        thenType(27, 0x01);
        pressEnterOn(5);
        EXPECT_TRUE(following.empty());
        EXPECT_TRUE(drew("Syntax: drive:\\path\\filename (no .ext !)"));
        // PRINT MEASUREMENT asks for the printer; Esc leaves it.
        thenType(27, 0x01);
        EXPECT_EQ(pressEnterOn(7), Calls{});
        EXPECT_TRUE(following.empty());
        EXPECT_TRUE(drewContaining("DESKJET"));
        // WIPE SCREEN starts the recorder's sweep again at the left.
        kv::traceState.sweepColumn = 200;
        pressEnterOn(4);
        EXPECT_EQ(kv::traceState.sweepColumn, 1);
        // REFERENCE: the flag, its label and the redraw of the device.
        r.referenceShown = 0;
        pressEnterOn(3);
        EXPECT_EQ(r.referenceShown, 1);
        EXPECT_TRUE(drew("REFERENCE = ON   "));
        // READ MEASUREMENT shows the file read as a frozen record, except in TRANS.
        r.frozen = 0;
        thenType(27, 0x01);
        pressEnterOn(6);
        EXPECT_TRUE(following.empty());
        EXPECT_EQ(r.frozen, device == 5 ? 0 : 1);
        EXPECT_TRUE(drew("READ MEASUREMENT ")) << "the fixed labels are written again";
    }
    // Key 2: HOLD requests a measurement; the others start and stop.
    show(2, 1);
    pressEnterOn(2);
    EXPECT_TRUE(kv::app.startRequested);
    for (int16_t device : {1, 3, 4}) {
        kv::DeviceRecord& r = show(device, 1);
        r.frozen = 0;
        pressEnterOn(2);
        EXPECT_EQ(r.frozen, 1) << device;
        EXPECT_TRUE(drew("START MEASUREMENT")) << device;
        pressEnterOn(2);
        EXPECT_EQ(r.frozen, 0) << device;
        EXPECT_TRUE(drew("STOP MEASUREMENT ")) << device;
    }
}

TEST_F(DispatchTest, SimpleTransStartClearsOnlyThePreTriggerHalfWhenTheRecorderRunsAgain)
{
    kv::DeviceRecord& r = show(5, 1);
    const auto fill = [] {
        for (int c = 1; c <= 2; ++c)
            for (int k = -7520; k <= 7520; ++k) kv::transSamples(c)[k] = 100;
    };
    fill();
    r.frozen = 0;
    pressEnterOn(2); // stops: nothing cleared
    EXPECT_EQ(r.frozen, 1);
    EXPECT_EQ(kv::transSamples(1)[-100], 100);
    pressEnterOn(2); // runs again
    EXPECT_EQ(r.frozen, 0);
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(kv::transSamples(c)[-7501], 100) << c;
        EXPECT_EQ(kv::transSamples(c)[-7500], 2048) << c;
        EXPECT_EQ(kv::transSamples(c)[0], 2048) << c;
        EXPECT_EQ(kv::transSamples(c)[1], 100) << c;
    }
    // REFERENCE while running wipes (the wipe takes the crosshair off and back) instead of redrawing.
    EXPECT_EQ(pressEnterOn(3), Calls{});
    EXPECT_EQ(r.referenceShown, 1);
}

TEST_F(DispatchTest, VoltDisplaysKeyCyclesTwoFourSixAndRebuildsTheMeter)
{
    kv::DeviceRecord& r = show(4, 1);
    r.displayCount = 1;
    const char* labels[] = {"4 DISPLAYS       ", "6 DISPLAYS       ", "2 DISPLAYS       "};
    for (int16_t expected : {2, 3, 1}) {
        const Calls c = pressEnterOn(4);
        EXPECT_EQ(r.displayCount, expected);
        EXPECT_TRUE(drew(labels[expected == 1 ? 2 : expected - 2])) << expected;
        // VOLT's labels are its range headings, drawn after the meter step and again for the new meter.
        EXPECT_EQ(c, (Calls{"drawMeterScreen", "refreshMeter", "drawRangeHeadings", "drawMeterHeadings"}));
    }
    // The keys VOLT has no command for in the simple layout.
    for (int key : {3, 5, 6, 7}) EXPECT_EQ(pressEnterOn(key), Calls{}) << key;
}

TEST_F(DispatchTest, SelectionLeftFromTheAdvancedLayoutRunsTheLastSimpleKey)
{
    show(1, 1);
    // Enter on key 12 runs MISCELLANEOUS (key 8); Esc closes its window.
    thenType(27, 0x01);
    pressEnterOn(12);
    EXPECT_TRUE(drew("MISCELLANEOUS")) << "the menu window opened";
    EXPECT_EQ(kv::keyPanel.selectedItem, 8);
    // Help on a key past the end: the topic of key 8, and the selection limited as well.
    installTopicHelp();
    kv::keyPanel.selectedItem = 15;
    EXPECT_EQ(shownTopic([this] { return pressChar('?'); }), "{S_QUITPROGRAM},");
    EXPECT_EQ(kv::keyPanel.selectedItem, 8);
    kv::keyPanel.selectedItem = 0;
    EXPECT_EQ(shownTopic([this] { return pressChar('h'); }), "{S_MEASURETYPE},");
    EXPECT_EQ(kv::keyPanel.selectedItem, 1);
}

TEST_F(DispatchTest, HelpKeysOpenTheTopicOfTheSelectedKey)
{
    // Topics per device, keys 1 … 18 of the advanced layout; "" = none.
    using Topics = std::array<const char*, 18>;
    const std::array<Topics, 5> advanced = {{
        {"{LIFE_FREEZE},", "{LIVE_SINGLE},", "{MODE},", "{CH1SET},", "{CH1SET},", "{ZOOM},", "{TIMEBASE},",
         "{TIMEMAG},", "{TRIG_TIMEOUT},", "{TRIG_HYS},", "{TRIG_SLOPE},", "{TRIG_CH},", "{PRINT},", "{TEXT},",
         "{READ},", "{WRITE},", "{DEVICE},", "{SETTINGS},"},
        {"{HOLD_SINGLE},", "{AUTODISK},", "{MODE},", "{CH1SET},", "{CH1SET},", "{ZOOM},", "{TIMEBASE},",
         "{TIMEMAG},", "{TRIG_TIMEOUT},", "{TRIG_HYS},", "{TRIG_SLOPE},", "{TRIG_CH},", "{PRINT},", "{TEXT},",
         "{READ},", "{WRITE},", "{DEVICE},", "{SETTINGS},"},
        {"{FFT_FREEZE},", "{FFT_SINGLE},", "{MODE},", "{CH1SET},", "{CH1SET},", "{ZOOM},", "{FFT_FREQ},",
         "{FFT_FREQMAG},", "{FFT_OPTIES},", "{FFT_LOG_LIN},", "{FFT_DIST},", "{FFT_FROM_HOLD},", "{PRINT},",
         "{TEXT},", "{READ},", "{WRITE},", "{DEVICE},", "{SETTINGS},"},
        {"{VOLT_MEASURE},", "{VOLT_SINGLE},", "{VOLT_DISPLAY},", "{VOLT_CH1SET},", "{VOLT_CH1SET},",
         "{VOLT_DISPLAY_WIDTH},", "{VOLT_FREQ},", "{VOLT_SOUND},", "", "", "", "", "{VOLT_ACQUIRE},",
         "{VOLT_ACQUIRE_TIME},", "{VOLT_HYS},", "", "{DEVICE},", "{SETTINGS},"},
        {"{TRANS_MEASURE},", "{TRANS_CLRSCR},", "{MODE},", "{CH1SET},", "{CH1SET},", "{ZOOM},",
         "{TRANS_SAMPLE_TIME},", "{TIMEMAG},", "{TRANS_SAMPLES},", "{TRANS_GO_TO},", "{TRANS_FREQ},",
         "{TRANS_MODE},", "{PRINT},", "{TEXT},", "{READ},", "", "{DEVICE},", "{SETTINGS},"},
    }};
    installTopicHelp();
    // The four help keys take turns.
    const auto help = [this](int turn) {
        return shownTopic([this, turn] {
            switch (turn % 4) {
            case 0: return pressExtended(kF1);
            case 1: return pressChar('H');
            case 2: return pressChar('h');
            default: return pressChar('?');
            }
        });
    };
    int turn = 0;
    for (int16_t device = 1; device <= 5; ++device) {
        kv::DeviceRecord& r = show(device);
        r.frozen = 1;
        for (int key = 1; key <= 18; ++key) {
            kv::keyPanel.selectedItem = int16_t(key);
            const std::string topic = advanced[size_t(device - 1)][size_t(key - 1)];
            EXPECT_EQ(help(turn++), topic) << "device " << device << " key " << key;
            EXPECT_EQ(kv::keyPanel.selectedItem, key);
        }
    }
    // The single-shot topics exist only while the device is frozen.
    for (int16_t device : {1, 4}) {
        show(device).frozen = 0;
        kv::keyPanel.selectedItem = 2;
        EXPECT_EQ(help(0), "") << device;
    }
    // Simple layout.
    const Topics recordTopics = {"{S_MEASURETYPE},", "{S_LIFEFREEZE},", "{S_DISKDATAON},", "{S_CLRSCR},",
                                 "{S_WRITEDISK},", "{S_READDISK},", "{S_PRINT},", "{S_QUITPROGRAM},"};
    const Topics voltTopics = {"{S_MEASURETYPE},", "{S_LIFEFREEZE},", "", "{S_DISPLAY},", "", "", "",
                               "{S_QUITPROGRAM},"};
    for (int16_t device = 1; device <= 5; ++device) {
        show(device, 1);
        for (int key = 1; key <= 8; ++key) {
            kv::keyPanel.selectedItem = int16_t(key);
            const std::string topic = (device == 4 ? voltTopics : recordTopics)[size_t(key - 1)];
            EXPECT_EQ(help(turn++), topic) << "simple, device " << device << " key " << key;
        }
    }
}

// The crosshair (column, row) and its reference (column, row) of a record.
std::array<int, 4> crosshairOf(const kv::DeviceRecord& r)
{
    return {r.crosshairColumn, r.crosshairRow, r.cursorCoordinates[2], r.cursorCoordinates[3]};
}
void placeCrosshair(kv::DeviceRecord& r)
{
    r.crosshairColumn = 250, r.crosshairRow = 100, r.cursorCoordinates[1] = 250;
    r.cursorCoordinates[2] = 100, r.cursorCoordinates[3] = 128;
}

TEST_F(DispatchTest, KeypadDigitsMoveTheCrosshairUntilInsOrZeroHandsThemToThePositions)
{
    kv::DeviceRecord& r = show(1);
    ASSERT_TRUE(kv::app.keypadToggle);
    // From the crosshair at (250, 100) and the reference at (100, 128); steps 50 columns and 32 rows.
    const std::pair<char, std::array<int, 4>> crosshair[] = {
        {'7', {250, 100, 0, 128}},  {'8', {250, 68, 100, 128}},  {'9', {250, 156, 100, 128}},
        {'4', {200, 100, 100, 128}}, {'6', {300, 100, 100, 128}}, {'1', {100, 128, 100, 128}},
        {'2', {250, 132, 100, 128}}, {'3', {0, 100, 100, 128}},   {'.', {250, 100, 250, 100}}};
    for (auto [c, after] : crosshair) {
        placeCrosshair(r);
        EXPECT_EQ(pressChar(c), Calls{}) << c;
        EXPECT_EQ(crosshairOf(r), after) << c;
    }
    // Shift with the keypad's Up arrives as "8".
    placeCrosshair(r);
    pressExtended(0x48, kShift);
    EXPECT_EQ(r.crosshairRow, 68);
    pressExtended(0x52); // Ins
    EXPECT_FALSE(kv::app.keypadToggle);
    placeCrosshair(r);
    // The position keys move the selected item (channel 1's trace) instead.
    const int16_t position = r.tracePosition[1];
    EXPECT_EQ(pressChar('2'), Calls{});
    EXPECT_EQ(r.tracePosition[1], position + kv::crosshair.verticalStep) << "2 moves the selected trace down";
    for (char c : {'3', '4', '6', '7', '8', '9'}) EXPECT_EQ(pressChar(c), Calls{}) << c;
    EXPECT_EQ(pressChar('1'), Calls{}) << "1 has no position job";
    EXPECT_EQ(pressChar('S'), Calls{}) << "S moves LIVE's crosshair only in the keypad mode";
    EXPECT_EQ(crosshairOf(r), (std::array<int, 4>{250, 100, 100, 128})) << "the crosshair stayed";
    pressChar('0');
    EXPECT_TRUE(kv::app.keypadToggle);
    pressChar('8');
    EXPECT_EQ(r.crosshairRow, 68);
    // SPECTRUM takes "S" in both modes.
    kv::DeviceRecord& spectrum = show(3);
    placeCrosshair(spectrum);
    pressChar('S');
    EXPECT_EQ(crosshairOf(spectrum), (std::array<int, 4>{250, 100, 250, 100}));
    pressChar('0');
    placeCrosshair(spectrum);
    pressChar('S');
    EXPECT_EQ(crosshairOf(spectrum), (std::array<int, 4>{250, 100, 250, 100}));
}

TEST_F(DispatchTest, VoltIgnoresTheCrosshairKeysButStillSetsCoupling)
{
    show(4);
    for (char c : {'1', '2', '3', '4', '6', '7', '8', '9', '.', 'S', 'R', 'r'})
        EXPECT_EQ(pressChar(c), Calls{}) << c;
    kv::DeviceRecord& r = record(4);
    r.couplingAc[1] = 0;
    r.couplingAc[2] = 1;
    kv::drawRangeHeadings(); // the screen shows the couplings the keys change
    // VOLT's labels are its range headings.
    EXPECT_EQ(pressChar('A'), Calls{"drawRangeHeadings"});
    EXPECT_EQ(r.couplingAc[1], 1);
    EXPECT_EQ(r.couplingAc[2], 1);
    EXPECT_EQ(pressChar('d', kShift), Calls{"drawRangeHeadings"});
    EXPECT_EQ(r.couplingAc[1], 1) << "Shift leaves channel 1";
    EXPECT_EQ(r.couplingAc[2], 0);
}

TEST_F(DispatchTest, ATakesTheReadoutsBackToAbsoluteAndSetsAcCoupling)
{
    show(1).couplingAc[1] = 0;
    kv::resetLabelState(); // nothing drawn: labels brought up to date show on the screen
    placeCrosshair(record(1));
    EXPECT_EQ(pressChar('A'), Calls{});
    EXPECT_EQ(crosshairOf(record(1)), (std::array<int, 4>{250, 100, 0, 128})) << "reference home";
    EXPECT_EQ(record(1).couplingAc[1], 1);
    EXPECT_TRUE(drewVerticalLabels(record(1))) << "the coupling changed";
    for (char c : {'r', 'R'}) {
        placeCrosshair(record(1));
        pressChar(c);
        EXPECT_EQ(crosshairOf(record(1)), (std::array<int, 4>{250, 100, 250, 100})) << "reference set by " << c;
    }
    // The simple layout has no coupling keys.
    show(1, 1).couplingAc[1] = 0;
    kv::resetLabelState();
    placeCrosshair(record(1));
    pressChar('a');
    EXPECT_EQ(crosshairOf(record(1)), (std::array<int, 4>{250, 100, 0, 128}));
    EXPECT_EQ(record(1).couplingAc[1], 0);
    EXPECT_FALSE(drewVerticalLabels(record(1))) << "no coupling change";
    record(1).couplingAc[1] = 1;
    EXPECT_EQ(pressChar('D'), Calls{});
    EXPECT_EQ(record(1).couplingAc[1], 1);
}

TEST_F(DispatchTest, FunctionAndCursorKeysOfTheAdvancedLayout)
{
    kv::DeviceRecord& r = show(2);
    r.timeBase = 10;
    pressExtended(kF3);
    EXPECT_EQ(r.timeBase, 11);
    pressExtended(kF4);
    EXPECT_EQ(r.timeBase, 10);
    // F5/F6 step channel 1's range, F7/F8 channel 2's while the mode shows both; a stepped channel leaves
    // automatic ranging.
    r.channelMode = 3;
    r.range[1] = r.range[2] = 5;
    r.autoRange[1] = r.autoRange[2] = 1;
    const struct {
        uint8_t key;
        int16_t range1, range2;
    } steps[] = {{kF5, 6, 5}, {kF6, 5, 5}, {kF7, 5, 6}, {kF8, 5, 5}};
    for (const auto& step : steps) {
        EXPECT_EQ(pressExtended(step.key), Calls{}) << int(step.key);
        EXPECT_TRUE(drewVerticalLabels(r)) << "the stepped range shows beside the graticule " << int(step.key);
        EXPECT_EQ(r.range[1], step.range1) << int(step.key);
        EXPECT_EQ(r.range[2], step.range2) << int(step.key);
    }
    EXPECT_EQ(r.autoRange[1], 0);
    EXPECT_EQ(r.autoRange[2], 0);
    // End, Home, PgUp and PgDn move the magnified window over the page; "-" and "+" change the step.
    r.magnification = 5;
    const std::pair<uint8_t, int16_t> views[] = {{0x4F, 400}, {0x47, 0}, {0x49, 50}, {0x51, 0}};
    for (auto [k, start] : views) {
        EXPECT_EQ(pressExtended(k), Calls{}) << int(k);
        EXPECT_EQ(r.magnifiedStart, start) << int(k);
    }
    EXPECT_EQ(pressChar('-'), Calls{});
    EXPECT_EQ(kv::crosshair.horizontalStep, 25);
    EXPECT_EQ(pressChar('+'), Calls{});
    EXPECT_EQ(kv::crosshair.horizontalStep, 50);
    kv::keyPanel.selectedItem = 6;
    pressExtended(0x4D); // Right
    EXPECT_EQ(kv::keyPanel.selectedItem, 7) << "Right runs on into the next row";
    pressExtended(0x48); // Up
    EXPECT_EQ(kv::keyPanel.selectedItem, 1);
    // F9 … F12 mean nothing here; F9 opens the document viewer in the simple layout only.
    for (uint8_t f : {kF9, kF10, uint8_t(0x85), uint8_t(0x86)}) EXPECT_EQ(pressExtended(f), Calls{}) << int(f);
    show(2, 1);
    thenType(27, 0x01); // the message that there is no document
    thenType(27, 0x01); // the viewer
    EXPECT_EQ(pressExtended(kF9), Calls{});
    EXPECT_TRUE(drew("Use: cursor key's, F2=zoom +, F3=zoom -, F10=zoom all")) << "F9 opened the document viewer";
    for (uint8_t f : {kF10, uint8_t(0x85), uint8_t(0x86), uint8_t(0x5D)}) EXPECT_EQ(pressExtended(f), Calls{}) << int(f);
    thenType(27, 0x01);
    EXPECT_EQ(pressChar(27), Calls{});
    EXPECT_TRUE(drew("STANDARD SETTINGS")) << "Esc in the simple layout opens the list of settings files";
    EXPECT_TRUE(following.empty());
}

TEST_F(DispatchTest, ShiftCtrlAltWithFunctionKeysDoNothingInEitherLayout)
{
    // Extended codes 54h … 71h share their numbers with plain keys the dispatch knows ("a", "d", "h" …).
    for (int16_t layout : {1, 2}) {
        for (int16_t device = 1; device <= 5; ++device) {
            kv::DeviceRecord& r = show(device, layout);
            kv::keyPanel.selectedItem = 4;
            const kv::DeviceRecord before = r;
            for (uint8_t code = 0x54; code <= 0x71; ++code) {
                const uint8_t flags = code < 0x5E ? kShift : code < 0x68 ? uint8_t(pc::kCtrl) : uint8_t(pc::kAlt);
                EXPECT_EQ(pressExtended(code, flags), Calls{}) << "layout " << layout << " device " << device
                                                               << " code " << int(code);
                EXPECT_TRUE(texts.empty()) << int(code);
            }
            EXPECT_EQ(kv::keyPanel.selectedItem, 4);
            EXPECT_TRUE(kv::app.keypadToggle);
            EXPECT_FALSE(kv::app.startRequested);
            EXPECT_TRUE(r == before);
        }
    }
}

TEST_F(DispatchTest, AClickAboveTheKeyPanelIsOnlyTheScreenHitTest)
{
    pc::Mouse& mouse = pc::installMouse(pc.machine, 2);
    kv::initMouse();
    const int maxY = pc::getMaxY();
    // x = 40 lies in the first column of both layouts.
    struct Case {
        int16_t layout;
        int y;
        const char* command; // nullptr: above the band, or a key whose command is real
        int16_t key;         // 0: above the band
        bool freezes;        // the key toggles LIVE's freeze
    } cases[] = {
        {2, maxY - 61, nullptr, 0, false}, {2, maxY - 60, nullptr, 1, true}, {2, maxY, nullptr, 13, false},
        {1, maxY - 57, nullptr, 0, false}, {1, maxY - 56, nullptr, 1, false},
    };
    for (const Case& c : cases) {
        const uint8_t frozen = show(1, c.layout).frozen;
        mouse.moveTo(40, c.y);
        mouse.press(pc::leftButton);
        mouse.release(pc::leftButton);
        clearLog();
        kv::pollInput();
        ASSERT_EQ(kv::inputState.key, kv::kKeyEnter);
        const int16_t selected = kv::keyPanel.selectedItem;
        if (c.layout == 1 && c.key == 1) thenType(27, 0x01); // out of the settings list again
        if (c.key == 13) thenType(27, 0x01);                  // out of PRINT's popup again
        kv::dispatchKey();
        const Calls expected = c.command ? Calls{c.command} : Calls{};
        EXPECT_EQ(calls, expected) << "layout " << c.layout << " y " << c.y;
        EXPECT_EQ(drew("STANDARD SETTINGS"), c.layout == 1 && c.key == 1) << "the list of settings files";
        EXPECT_EQ(record(1).frozen, c.freezes ? frozen ^ 1 : frozen) << "layout " << c.layout << " y " << c.y;
        if (c.key != 0) {
            EXPECT_EQ(kv::keyPanel.selectedItem, c.key);
        } else {
            EXPECT_EQ(kv::inputState.key, kv::kNoKey);
            EXPECT_EQ(kv::keyPanel.selectedItem, selected);
        }
    }
}

TEST_F(DispatchTest, MiscellaneousSwitchesTheLayoutAndRemembersItsChoice)
{
    kv::DeviceRecord& r = show(1, 1);
    // Enter on ADVANCED MENU: the screen of LIVE is built again with the advanced panel.
    thenType(13, 0x1C);
    pressEnterOn(8);
    EXPECT_EQ(r.menuLayout, 2);
    EXPECT_EQ(kv::shared.previousDevice, 1);
    EXPECT_TRUE(drew("SETTINGS  ")) << "advanced labels written";
    // Back in the simple layout, the window opens on the item chosen last; Down, Enter saves the
    // settings under the name typed and keeps the window; Esc closes it, leaving the layout.
    r.menuLayout = 1;
    thenType(0, 0x50);
    thenType(13, 0x1C);
    for (char c : std::string("C:\\MISC")) thenType(uint8_t(c), 0);
    thenType(13, 0x1C);
    thenType(27, 0x01);
    EXPECT_EQ(pressEnterOn(8), Calls{});
    EXPECT_TRUE(drew("Syntax: drive:\\path\\filename (no .ext !)"));
    EXPECT_EQ(std::filesystem::file_size(pc.driveC / "MISC.SET"), 6000u);
    EXPECT_EQ(r.menuLayout, 1);
    EXPECT_EQ(kv::dispatch.miscellaneousChoice, 2);
    // QUIT PROGRAM answered no (Esc) keeps the window open for the next Esc; yes ends the program.
    thenType(0, 0x50);
    thenType(13, 0x1C);
    thenType(27, 0x01);
    thenType(27, 0x01);
    pressEnterOn(8);
    EXPECT_TRUE(drew(" Quit the program (Y/N)"));
    EXPECT_EQ(kv::dispatch.miscellaneousChoice, 3);
    thenType(13, 0x1C);
    thenType(13, 0x1C);
    EXPECT_THROW(pressEnterOn(8), pc::ProgramEnded);
    EXPECT_TRUE(following.empty());
}

} // namespace
