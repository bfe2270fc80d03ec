// The command dispatch driven through the keyboard and the mouse: which key reaches which command in each
// device and layout, the help topics, and the front part's keypad, crosshair and click handling.
#include <gtest/gtest.h>

#include <array>

#include "core/dispatch_fixture.h"
#include "display/trace_render.h"
#include "platform/graph.h"
#include "platform/mouse.h"
#include "ui/key_panel.h"
#include "ui/mouse_cursor.h"

namespace {

using kvtest::Calls;

constexpr uint8_t kF1 = 0x3B, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
constexpr uint8_t kShift = pc::kLeftShift;

struct DispatchTest : kvtest::DispatchFixture {};

// Each column holds the Calls expected from pressing Enter on keys 1 … 18 of one device's advanced
// panel. An entry is looked up at key − 1, so key 17 sits at index 16, which the loop skips.
TEST_F(DispatchTest, AdvancedPanelKeysReachTheirCommandsInEveryDevice)
{
    // Per device, keys 1 … 18 but 17 (the device menu, tested on its own): the entry points reached. A
    // command given a preset must get 0 whatever the last one was.
    struct Column {
        int16_t device;
        std::array<Calls, 18> keys;
    };
    // An empty Calls means the key must reach no entry point at all.
    const Calls none;
    // There are five columns, one per device from 1 to 5. For example, device 3 key 2 must run
    // refreshCursorReadouts and then updateLabels, while device 4 key 9 must run nothing.
    const std::array<Column, 5> table = {{
        {1, {{{"toggleFreeze"}, none, {"chooseChannelMode 0"}, {"channelSettings 1"}, {"channelSettings 2"},
              {"chooseZoom"}, {"chooseTimeBase"}, {"chooseMagnification 0"}, {"chooseTimeOut"},
              {"chooseHysteresis"}, {"toggleSlope"}, {"chooseTriggerSource"}, {"printMenu"},
              {"editPrintComment"}, {"readDisk C:\\D\\F1"}, {"writeDisk C:\\D\\F1"}, none, {"settingsMenu "}}}},
        {2, {{none, {"toggleAutoDisk"}, {"chooseChannelMode 0"}, {"channelSettings 1"}, {"channelSettings 2"},
              {"chooseZoom"}, {"chooseTimeBase"}, {"chooseMagnification 0"}, {"chooseTimeOut"},
              {"chooseHysteresis"}, {"toggleSlope"}, {"chooseTriggerSource"}, {"printMenu"},
              {"editPrintComment"}, {"readDisk C:\\D\\F2"}, {"writeDisk C:\\D\\F2"}, none, {"settingsMenu "}}}},
        {3, {{{"toggleFreeze"}, {"refreshCursorReadouts", "updateLabels"}, {"chooseChannelMode 0"},
              {"channelSettings 1"}, {"channelSettings 2"}, {"chooseZoom"}, {"chooseFrequency"},
              {"chooseMagnification 0"}, {"fftOptions"}, {"toggleFrequencyAxis"}, {"distortion"}, {"holdToFft"},
              {"printMenu"}, {"editPrintComment"}, {"readDisk C:\\D\\F3"}, {"writeDisk C:\\D\\F3"}, none,
              {"settingsMenu "}}}},
        {4, {{{"toggleFreeze"}, none, {"displaysMenu"}, {"channelSettings 1"}, {"channelSettings 2"},
              {"chooseDigitThickness"}, {"chooseFrequency"}, {"chooseTones"}, none, none, none, none,
              {"acquireTo"}, {"chooseAcquireTime"}, {"chooseAcquireHysteresis"}, none, none, {"settingsMenu "}}}},
        {5, {{{"toggleFreeze"}, {"toggleCrosshair", "toggleCrosshair"}, {"chooseChannelMode 0"},
              {"channelSettings 1"}, {"channelSettings 2"}, {"chooseZoom"}, {"chooseTimeBase"},
              {"chooseMagnification 0"}, {"chooseSampleCount"}, {"goToSample"}, {"chooseFrequency"},
              {"chooseTransMode"}, {"printMenu"}, {"editPrintComment"}, {"readDisk C:\\D\\F5"}, none, none,
              {"settingsMenu "}}}},
    }};
    for (const Column& column : table) {
        kv::DeviceRecord& r = show(column.device);
        // The file name ends in the device number. The readDisk/writeDisk entries therefore prove
        // that each device passes its own record's name: device 2 must give "readDisk C:\D\F2",
        // never F1.
        r.dataFileName.assign("C:\\D\\F" + std::to_string(column.device));
        for (int key = 1; key <= 18; ++key) {
            if (key == 17) continue;
            SCOPED_TRACE("device " + std::to_string(column.device) + " key " + std::to_string(key));
            // The preset is set to a nonzero value before every key. The "chooseChannelMode 0" and
            // "chooseMagnification 0" entries can then only match if the dispatch itself hands
            // over 0.
            kv::dispatch.commandPreset = 5;
            // This is cleared per key, so the check below sees only the request made by this key.
            kv::shared.startRequested = false;
            EXPECT_EQ(pressEnterOn(key), column.keys[size_t(key - 1)]);
            EXPECT_EQ(kv::shared.selectedItem, key) << "the selection is the key run";
            EXPECT_EQ(kv::keyPanel.savedItem, key);
            // ONE SHOT in LIVE, HOLD, SPECTRUM and VOLT is a request the main loop serves.
            const bool oneShot = (key == 2 && column.device != 2 && column.device != 5) || (key == 1 && column.device == 2);
            EXPECT_EQ(kv::shared.startRequested, oneShot);
        }
    }
}

TEST_F(DispatchTest, SpectrumOneShotShowsAMeasuredSpectrumAndLogAxisDisablesMagnificationAndDistortion)
{
    kv::DeviceRecord& r = show(3);
    // This is set beforehand so the test can see key 2 reset it to 0, which means the one-shot
    // spectrum is a measured one.
    r.spectrumFromHold = 1;
    pressEnterOn(2);
    EXPECT_EQ(r.spectrumFromHold, 0);
    r.spectrumLogAxis = 1;
    // Keys 8 and 11 are SPECTRUM's magnification and distortion keys in the table above. F1
    // follows each Enter, so the help looks up the key just selected.
    for (int key : {8, 11}) {
        EXPECT_EQ(pressEnterOn(key), Calls{}) << key;
        EXPECT_EQ(pressExtended(kF1), Calls{}) << "no help topic for key " << key;
    }
}

TEST_F(DispatchTest, SimplePanelKeysReachTheirCommandsAndToggleTheirStates)
{
    // VOLT (device 4) is left out because its simple panel has different commands; it has its own
    // test below.
    for (int16_t device : {1, 2, 3, 5}) {
        SCOPED_TRACE("device " + std::to_string(device));
        kv::DeviceRecord& r = show(device, 1);
        r.dataFileName.assign("C:\\D\\S");
        r.frozen = 1;
        EXPECT_EQ(pressEnterOn(1), Calls{"selectSettings"});
        EXPECT_EQ(pressEnterOn(5), Calls{"writeDisk C:\\D\\S"});
        EXPECT_EQ(pressEnterOn(7), Calls{"printMenu"});
        // WIPE SCREEN starts the recorder's sweep again at the left.
        kv::traceState.sweepColumn = 200;
        pressEnterOn(4);
        EXPECT_EQ(kv::traceState.sweepColumn, 1);
        // REFERENCE: the flag, its label and the redraw of the device.
        r.referenceShown = 0;
        pressEnterOn(3);
        EXPECT_EQ(r.referenceShown, 1);
        // Each panel label checked in these tests is 17 characters long, padded with spaces.
        EXPECT_TRUE(drew("REFERENCE = ON   "));
        // READ MEASUREMENT shows the file read as a frozen record, except in TRANS.
        r.frozen = 0;
        EXPECT_EQ(pressEnterOn(6), Calls{"readDisk C:\\D\\S"});
        // In TRANS (device 5) the record stays running after the read; every other device shows it
        // frozen.
        EXPECT_EQ(r.frozen, device == 5 ? 0 : 1);
        EXPECT_TRUE(drew("READ MEASUREMENT ")) << "the fixed labels are written again";
    }
    // Key 2: HOLD requests a measurement; the others start and stop.
    show(2, 1);
    pressEnterOn(2);
    EXPECT_TRUE(kv::shared.startRequested);
    // For these devices key 2 toggles frozen. Once the device is frozen, the label reads START
    // MEASUREMENT, naming what the next press does; once it is running again, the label reads
    // STOP.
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
    // Both channels are filled from −7520 to 7520 with 100, so any sample the restart clears to
    // 2048 stands out.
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
    // Worked: after the restart, −7500 … 0 read 2048 while −7501 and 1 keep 100. Exactly the 7501
    // samples from −7500 up to 0 are cleared, on both channels.
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(kv::transSamples(c)[-7501], 100) << c;
        EXPECT_EQ(kv::transSamples(c)[-7500], 2048) << c;
        EXPECT_EQ(kv::transSamples(c)[0], 2048) << c;
        EXPECT_EQ(kv::transSamples(c)[1], 100) << c;
    }
    // REFERENCE while running wipes (the wipe takes the crosshair off and back) instead of redrawing.
    EXPECT_EQ(pressEnterOn(3), (Calls{"toggleCrosshair", "toggleCrosshair"}));
    // The flag is still toggled on even though the path taken is the wipe, not the redraw.
    EXPECT_EQ(r.referenceShown, 1);
}

TEST_F(DispatchTest, VoltDisplaysKeyCyclesTwoFourSixAndRebuildsTheMeter)
{
    kv::DeviceRecord& r = show(4, 1);
    // Starting from 1, three presses must walk the count through 2, 3 and back to 1.
    r.displayCount = 1;
    const char* labels[] = {"4 DISPLAYS       ", "6 DISPLAYS       ", "2 DISPLAYS       "};
    for (int16_t expected : {2, 3, 1}) {
        const Calls c = pressEnterOn(4);
        EXPECT_EQ(r.displayCount, expected);
        // A count of n shows 2n displays. Count 2 picks labels[0] ("4 DISPLAYS"), count 3 picks
        // labels[1], and count 1 picks labels[2] ("2 DISPLAYS").
        EXPECT_TRUE(drew(labels[expected == 1 ? 2 : expected - 2])) << expected;
        // Every press rebuilds the meter with these five calls in this order.
        EXPECT_EQ(c, (Calls{"drawMeterScreen", "forgetSegments", "refreshMeter", "updateLabels", "drawMeterHeadings"}));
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
    EXPECT_EQ(kv::shared.selectedItem, 8);
    // Help on a key past the end: the topic of key 8, and the selection limited as well.
    kv::shared.selectedItem = 15;
    EXPECT_EQ(pressChar('?'), Calls{"showHelp {S_QUITPROGRAM},"});
    EXPECT_EQ(kv::shared.selectedItem, 8);
    // A selection of 0 is raised to 1, giving the topic of key 1.
    kv::shared.selectedItem = 0;
    EXPECT_EQ(pressChar('h'), Calls{"showHelp {S_MEASURETYPE},"});
    EXPECT_EQ(kv::shared.selectedItem, 1);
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
    // The four help keys take turns.
    const auto help = [this](int turn) {
        switch (turn % 4) {
        case 0: return pressExtended(kF1);
        case 1: return pressChar('H');
        case 2: return pressChar('h');
        default: return pressChar('?');
        }
    };
    int turn = 0;
    for (int16_t device = 1; device <= 5; ++device) {
        kv::DeviceRecord& r = show(device);
        // The device is frozen because the single-shot topics of key 2 only exist in that state,
        // as the loop after this one checks.
        r.frozen = 1;
        for (int key = 1; key <= 18; ++key) {
            kv::shared.selectedItem = int16_t(key);
            const std::string topic = advanced[size_t(device - 1)][size_t(key - 1)];
            EXPECT_EQ(help(turn++), topic.empty() ? Calls{} : Calls{"showHelp " + topic})
                << "device " << device << " key " << key;
            // Asking for help leaves an in-range selection where it was.
            EXPECT_EQ(kv::shared.selectedItem, key);
        }
    }
    // The single-shot topics exist only while the device is frozen.
    for (int16_t device : {1, 4}) {
        show(device).frozen = 0;
        kv::shared.selectedItem = 2;
        EXPECT_EQ(pressExtended(kF1), Calls{}) << device;
    }
    // Simple layout.
    const Topics recordTopics = {"{S_MEASURETYPE},", "{S_LIFEFREEZE},", "{S_DISKDATAON},", "{S_CLRSCR},",
                                 "{S_WRITEDISK},", "{S_READDISK},", "{S_PRINT},", "{S_QUITPROGRAM},"};
    // VOLT's simple panel has topics only for keys 1, 2, 4 and 8, the same keys that reach
    // commands in Volt's simple-layout test.
    const Topics voltTopics = {"{S_MEASURETYPE},", "{S_LIFEFREEZE},", "", "{S_DISPLAY},", "", "", "",
                               "{S_QUITPROGRAM},"};
    // turn carries on from the advanced loop, so the rotation of help keys continues into the
    // simple layout.
    for (int16_t device = 1; device <= 5; ++device) {
        show(device, 1);
        for (int key = 1; key <= 8; ++key) {
            kv::shared.selectedItem = int16_t(key);
            const std::string topic = (device == 4 ? voltTopics : recordTopics)[size_t(key - 1)];
            EXPECT_EQ(help(turn++), topic.empty() ? Calls{} : Calls{"showHelp " + topic})
                << "simple, device " << device << " key " << key;
        }
    }
}

TEST_F(DispatchTest, KeypadDigitsMoveTheCrosshairUntilInsOrZeroHandsThemToThePositions)
{
    show(1);
    // The keypad starts in crosshair mode once a device is shown.
    ASSERT_TRUE(kv::shared.keypadToggle);
    // Each keypad character is paired with the number crosshairKey must receive for it. For
    // example, '8' must arrive as 72, the same number Shift+Up gives below.
    const std::pair<char, int> crosshair[] = {{'7', 71}, {'8', 72}, {'9', 73}, {'4', 75}, {'6', 77},
                                              {'1', 79}, {'2', 80}, {'3', 81}, {'.', 83}};
    for (auto [c, code] : crosshair) EXPECT_EQ(pressChar(c), Calls{"crosshairKey " + std::to_string(code)}) << c;
    // Shift with the keypad's Up arrives as "8".
    EXPECT_EQ(pressExtended(0x48, kShift), Calls{"crosshairKey 72"});
    // Ins switches the keypad out of crosshair mode; from then on the digits go to positionKey.
    pressExtended(0x52); // Ins
    EXPECT_FALSE(kv::shared.keypadToggle);
    for (char c : {'2', '3', '4', '6', '7', '8', '9'})
        EXPECT_EQ(pressChar(c), Calls{std::string("positionKey ") + c}) << c;
    EXPECT_EQ(pressChar('1'), Calls{}) << "1 has no position job";
    EXPECT_EQ(pressChar('S'), Calls{}) << "S moves LIVE's crosshair only in the keypad mode";
    // '0' switches crosshair mode back on, after which '8' reaches crosshairKey 72 again.
    pressChar('0');
    EXPECT_TRUE(kv::shared.keypadToggle);
    EXPECT_EQ(pressChar('8'), Calls{"crosshairKey 72"});
    // SPECTRUM takes "S" in both modes.
    show(3);
    // SPECTRUM passes 'S' on as 83, the same number as '.', and the next lines show this holds
    // both before and after '0' toggles the mode.
    EXPECT_EQ(pressChar('S'), Calls{"crosshairKey 83"});
    pressChar('0');
    EXPECT_EQ(pressChar('S'), Calls{"crosshairKey 83"});
}

TEST_F(DispatchTest, VoltIgnoresTheCrosshairKeysButStillSetsCoupling)
{
    show(4);
    for (char c : {'1', '2', '3', '4', '6', '7', '8', '9', '.', 'S', 'R', 'r'})
        EXPECT_EQ(pressChar(c), Calls{}) << c;
    // Coupling keys still work in VOLT and are always followed by updateLabels. The Shift flag is
    // passed on to setCoupling.
    EXPECT_EQ(pressChar('A'), (Calls{"setCoupling A", "updateLabels"}));
    EXPECT_EQ(pressChar('d', kShift), (Calls{"setCoupling d shift", "updateLabels"}));
}

TEST_F(DispatchTest, ATakesTheReadoutsBackToAbsoluteAndSetsAcCoupling)
{
    show(1);
    // 'A' first sends 71 to the crosshair (the same number as keypad '7') and only then sets the
    // coupling.
    EXPECT_EQ(pressChar('A'), (Calls{"crosshairKey 71", "setCoupling A", "updateLabels"}));
    EXPECT_EQ(pressChar('r'), Calls{"crosshairKey 114"});
    EXPECT_EQ(pressChar('R'), Calls{"crosshairKey 82"});
    // The simple layout has no coupling keys.
    show(1, 1);
    // In the simple layout, lowercase 'a' still moves the crosshair, while 'D' reaches nothing.
    EXPECT_EQ(pressChar('a'), Calls{"crosshairKey 71"});
    EXPECT_EQ(pressChar('D'), Calls{});
}

TEST_F(DispatchTest, FunctionAndCursorKeysOfTheAdvancedLayout)
{
    show(2);
    // The numbers passed to stepTimeBase are the key codes in decimal: kF3 = 0x3D = 61 and kF4 =
    // 0x3E = 62.
    EXPECT_EQ(pressExtended(kF3), Calls{"stepTimeBase 61"});
    EXPECT_EQ(pressExtended(kF4), Calls{"stepTimeBase 62"});
    // stepRange receives the function key's own code, so kF5 must produce "stepRange 63".
    for (uint8_t f = kF5; f <= kF8; ++f) EXPECT_EQ(pressExtended(f), Calls{"stepRange " + std::to_string(f)});
    for (uint8_t k : {0x47, 0x49, 0x4F, 0x51}) EXPECT_EQ(pressExtended(k), Calls{"pagingKey " + std::to_string(k)});
    EXPECT_EQ(pressChar('+'), Calls{"stepSizeKey +"});
    EXPECT_EQ(pressChar('-'), Calls{"stepSizeKey -"});
    // Right from key 6 moves to 7, and Up from 7 lands on 1.
    kv::shared.selectedItem = 6;
    pressExtended(0x4D); // Right
    EXPECT_EQ(kv::shared.selectedItem, 7) << "Right runs on into the next row";
    pressExtended(0x48); // Up
    EXPECT_EQ(kv::shared.selectedItem, 1);
    // F9 … F12 mean nothing here; F9 opens the document viewer in the simple layout only.
    for (uint8_t f : {kF9, kF10, uint8_t(0x85), uint8_t(0x86)}) EXPECT_EQ(pressExtended(f), Calls{}) << int(f);
    show(2, 1);
    EXPECT_EQ(pressExtended(kF9), Calls{"showDocument"});
    for (uint8_t f : {kF10, uint8_t(0x85), uint8_t(0x86), uint8_t(0x5D)}) EXPECT_EQ(pressExtended(f), Calls{}) << int(f);
    EXPECT_EQ(pressChar(27), Calls{"selectSettings"}) << "Esc in the simple layout";
}

TEST_F(DispatchTest, ShiftCtrlAltWithFunctionKeysDoNothingInEitherLayout)
{
    // Extended codes 54h … 71h share their numbers with plain keys the dispatch knows ("a", "d", "h" …).
    for (int16_t layout : {1, 2}) {
        for (int16_t device = 1; device <= 5; ++device) {
            kv::DeviceRecord& r = show(device, layout);
            kv::shared.selectedItem = 4;
            // A copy of the record is taken before the keys, so the comparison at the end proves
            // no field changed.
            const kv::DeviceRecord before = r;
            for (uint8_t code = 0x54; code <= 0x71; ++code) {
                // Codes 54h–5Dh are sent with Shift, 5Eh–67h with Ctrl, and 68h–71h with Alt, in
                // three blocks of ten.
                const uint8_t flags = code < 0x5E ? kShift : code < 0x68 ? uint8_t(pc::kCtrl) : uint8_t(pc::kAlt);
                EXPECT_EQ(pressExtended(code, flags), Calls{}) << "layout " << layout << " device " << device
                                                               << " code " << int(code);
                // No text at all may be drawn by any of these key combinations.
                EXPECT_TRUE(texts.empty()) << int(code);
            }
            EXPECT_EQ(kv::shared.selectedItem, 4);
            EXPECT_TRUE(kv::shared.keypadToggle);
            EXPECT_FALSE(kv::shared.startRequested);
            EXPECT_TRUE(r == before);
        }
    }
}

TEST_F(DispatchTest, AClickAboveTheKeyPanelIsOnlyTheScreenHitTest)
{
    pc::Mouse& mouse = pc::installMouse(pc.machine, 2);
    kv::initMouse();
    // The key band is measured from the bottom of the screen. The advanced band begins at maxY −
    // 60 and the simple band at maxY − 56.
    const int maxY = pc::getMaxY();
    // x = 40 lies in the first column of both layouts.
    struct Case {
        int16_t layout;
        int y;
        const char* command; // nullptr: above the band
        int16_t key;
    } cases[] = {
        {2, maxY - 61, nullptr, 0}, {2, maxY - 60, "toggleFreeze", 1}, {2, maxY, "printMenu", 13},
        {1, maxY - 57, nullptr, 0}, {1, maxY - 56, "selectSettings", 1},
    };
    for (const Case& c : cases) {
        show(1, c.layout);
        mouse.moveTo(40, c.y);
        mouse.press(pc::leftButton);
        mouse.release(pc::leftButton);
        // The log is cleared after the clicks, so only the calls of the dispatch below are
        // compared.
        clearLog();
        kv::pollInput();
        // Any left click becomes Enter. The dispatch then tests where it landed.
        ASSERT_EQ(kv::inputState.key, kv::kKeyEnter);
        const int16_t selected = kv::shared.selectedItem;
        kv::dispatchKey();
        const Calls expected = c.command ? Calls{"mouseClick", c.command} : Calls{"mouseClick"};
        EXPECT_EQ(calls, expected) << "layout " << c.layout << " y " << c.y;
        if (c.command) {
            EXPECT_EQ(kv::shared.selectedItem, c.key);
        } else {
            // A click above the band is consumed, leaving kNoKey, and the selection stays as it
            // was before.
            EXPECT_EQ(kv::inputState.key, kv::kNoKey);
            EXPECT_EQ(kv::shared.selectedItem, selected);
        }
    }
}

TEST_F(DispatchTest, MiscellaneousSwitchesTheLayoutAndRemembersItsChoice)
{
    kv::DeviceRecord& r = show(1, 1);
    // Enter on ADVANCED MENU: the screen of LIVE is built again with the advanced panel.
    thenType(13, 0x1C);
    // Key 8 opens MISCELLANEOUS. The queued Enter picks its first item, ADVANCED MENU, and the
    // layout becomes 2.
    pressEnterOn(8);
    EXPECT_EQ(r.menuLayout, 2);
    EXPECT_EQ(kv::shared.previousDevice, 1);
    EXPECT_TRUE(drew("SETTINGS  ")) << "advanced labels written";
    // Back in the simple layout, the window opens on the item chosen last; Down, Enter saves the
    // settings and keeps the window; Esc closes it, leaving the layout.
    r.menuLayout = 1;
    // The keys are queued in order: Down moves to item 2, Enter saves the settings and keeps the
    // window open, and Esc closes it.
    thenType(0, 0x50);
    thenType(13, 0x1C);
    thenType(27, 0x01);
    EXPECT_EQ(pressEnterOn(8), Calls{"saveSettings "});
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
    // The window now opens on item 3. The first Enter asks the question again, and the second
    // Enter answers yes.
    thenType(13, 0x1C);
    thenType(13, 0x1C);
    EXPECT_THROW(pressEnterOn(8), pc::ProgramEnded);
    // Every queued key must have been consumed by the window.
    EXPECT_TRUE(following.empty());
}

} // namespace
