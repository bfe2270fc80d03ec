// The channel and display settings driven through their menus as a user drives them: the fields each item
// changes, the number limits, the range lists of every input, cancelling, and the redraws afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "display/axis_labels.h"
#include "modes/positions.h"
#include "support/display/screen_effects.h"

namespace {

using namespace kvtest;

// Drives the channel, unit, display and range menus through the CommandScreen fixture and checks
// what they leave in the device record. Each test takes a record from s.device, seeds the fields
// it studies, and runs one menu command inside s.drive with a fixed key sequence. Afterwards it
// checks the record's fields, the texts the screen saw drawn (s.drew, s.texts) and, for the redraw
// tests, the names collected in s.calls. Table-driven tests give each case its own CommandScreen
// and a SCOPED_TRACE. Module state such as kv::positions, kv::channelMenus, kv::meter and
// kv::voltMeasurements is set directly where a test depends on it.
TEST(AvoidZero, KeepsUnitsPerVoltAwayFromZero)
{
    // in is passed to avoidZero and out is the exact result. Zero, negative zero and any magnitude
    // under 1e-7 come out as ±1e-7 with the input's sign (0 and -0.0 both become +1e-7). Values at
    // or beyond 1e-7 in magnitude pass through unchanged.
    struct Case {
        double in, out;
    } cases[] = {{0, 1e-7}, {-0.0, 1e-7}, {1e-9, 1e-7}, {-1e-9, -1e-7}, {-1e-7, -1e-7}, {2.5e-7, 2.5e-7}, {-3, -3}, {10000, 10000}};
    // EXPECT_EQ compares doubles exactly, so the clamp must yield exactly 1e-7, not a nearby
    // value.
    for (const Case& c : cases) EXPECT_EQ(kv::avoidZero(c.in), c.out) << c.in;
}

// Device numbers follow the redraw test's case names: 1 LIVE, 2 HOLD, 3 SPECTRUM, 4 VOLT, 5 TRANS.
TEST(ChooseInputRange, TheListOfEachInputAndItsAutoEntry)
{
    // The cases below copy labels out of kv::tables into std::string members when the array is
    // built, so the tables must be filled before that initialiser runs.
    kv::buildLabelTables(); // the cases name labels of the tables
    // range and autoRange seed the record at the given channel; rangeAfter and autoAfter are the
    // expected results. title and firstLabel must both appear among the drawn texts. In the
    // traces, End reaches AUTO, and Up from AUTO lands on range 12, the last volts range. So AUTO
    // sits after the ranges, and TRANS's End stops on 12 instead.
    struct Case {
        const char* what;
        int device;
        int channel;
        int16_t inputMode;
        int16_t range;
        uint8_t autoRange;
        std::vector<Key> keys;
        int16_t rangeAfter;
        uint8_t autoAfter;
        const char* title;
        std::string firstLabel;
    } cases[] = {
        {"AUTO keeps the range and turns automatic ranging on", 1, 1, 1, 7, 0, {ext(kEnd), enter}, 7, 1, "VOLTS/DIV",
         kv::tables.voltsPerDivLabel[3]},
        {"an automatic range opens on AUTO", 2, 1, 1, 7, 1, {enter}, 7, 1, "VOLTS/DIV", kv::tables.voltsPerDivLabel[3]},
        {"a range chosen from AUTO ends automatic ranging", 1, 1, 1, 7, 1, {ext(kUp), enter}, 12, 0, "VOLTS/DIV",
         kv::tables.voltsPerDivLabel[3]},
        {"cancelling an automatic range keeps both", 1, 2, 1, 5, 1, {ext(kHome), esc}, 5, 1, "VOLTS/DIV",
         kv::tables.voltsPerDivLabel[3]},
        {"cancelling a fixed range keeps both", 1, 1, 1, 5, 0, {ext(kHome), esc}, 5, 0, "VOLTS/DIV", kv::tables.voltsPerDivLabel[3]},
        {"the smallest range", 2, 2, 2, 7, 0, {ext(kHome), enter}, 3, 0, "VOLTS/DIV", kv::tables.voltsPerDivLabel[3]},
        {"Ohm: AUTO gives range 9 with automatic ranging", 1, 2, 3, 4, 0, {ext(kEnd), enter}, 9, 1, "Ohm Max", kv::tables.ohmLabel[1]},
        {"Ohm: the smallest range", 2, 2, 3, 4, 0, {ext(kHome), enter}, 1, 0, "Ohm Max", kv::tables.ohmLabel[1]},
        {"Ampere: AUTO gives range 3", 1, 2, 4, 1, 0, {ext(kEnd), enter}, 3, 1, "Amp Max", kv::tables.currentLabel[1]},
        {"Ampere: 200mA", 4, 2, 4, 1, 1, {ext(kHome), ext(kDown), enter}, 2, 0, "INPUT RANGE", kv::tables.currentLabel[1]},
        {"VOLT's title", 4, 1, 1, 7, 0, {ext(kDown), enter}, 8, 0, "INPUT RANGE", kv::tables.voltsPerDivLabel[3]},
        {"SPECTRUM lists the eighth labels", 3, 1, 1, 7, 0, {ext(kEnd), enter}, 7, 1, "VOLTS/DIV", kv::tables.eighthLabel[3]},
        {"SPECTRUM with channel 2 in Ohm mode lists the ohm ranges", 3, 2, 3, 4, 0, {ext(kEnd), enter}, 9, 1, "Ohm Max",
         kv::tables.ohmLabel[1]},
        {"TRANS has no AUTO entry", 5, 1, 1, 7, 0, {ext(kEnd), enter}, 12, 0, "VOLTS/DIV", kv::tables.voltsPerDivLabel[3]},
        {"TRANS leaves the automatic flag alone", 5, 1, 1, 7, 1, {ext(kUp), enter}, 6, 1, "VOLTS/DIV", kv::tables.voltsPerDivLabel[3]},
        {"TRANS cancelled with automatic ranging keeps the range", 5, 1, 1, 7, 1, {esc}, 7, 1, "VOLTS/DIV",
         kv::tables.voltsPerDivLabel[3]},
        {"TRANS with channel 2 in Ohm mode lists the ohm ranges without AUTO", 5, 2, 3, 4, 0, {ext(kEnd), enter}, 9, 0,
         "Ohm Max", kv::tables.ohmLabel[1]},
        {"TRANS with channel 2 in Ampere mode", 5, 2, 4, 2, 0, {ext(kEnd), enter}, 3, 0, "Amp Max", kv::tables.currentLabel[1]},
        {"channel 1 ignores channel 2's input mode", 1, 1, 3, 7, 0, {ext(kDown), enter}, 8, 0, "VOLTS/DIV",
         kv::tables.voltsPerDivLabel[3]},
        {"input mode 0 of a damaged record counts as Scope Mode", 1, 2, 0, 7, 0, {ext(kDown), enter}, 8, 0, "VOLTS/DIV",
         kv::tables.voltsPerDivLabel[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(c.device);
        // The mode is stored as channel 2's even when channel 1 is under test, which is what the
        // case "channel 1 ignores channel 2's input mode" relies on.
        r.ch2InputMode = c.inputMode;
        r.range[c.channel] = c.range;
        r.autoRange[c.channel] = c.autoRange;
        // The lambda captures r and c by reference, so the menu edits the very record the
        // expectations read afterwards.
        s.drive(c.keys, [&] { kv::chooseInputRange(c.channel, r); });
        EXPECT_EQ(r.range[c.channel], c.rangeAfter);
        EXPECT_EQ(r.autoRange[c.channel], c.autoAfter);
        EXPECT_TRUE(s.drew(c.title));
        EXPECT_TRUE(s.drew(c.firstLabel));
        // Every case expects a non-zero mode afterwards, so the zero that the damaged-record case
        // seeds must be replaced by the command.
        EXPECT_NE(r.ch2InputMode, 0) << "repaired";
        // Only device 5, TRANS, is expected to list no AUTO entry; the AUTO text is matched in
        // either of its two drawn forms.
        const bool autoOffered = c.device != 5;
        EXPECT_EQ(s.drew(" AUTO  ") || s.drew("AUTO "), autoOffered);
    }
}

// The mode list runs Scope 1, VoltMeter 2, Ohm 3, Ampere 4 and opens on the current mode: from
// Scope, down(2) gives Ohm and End gives Ampere. Moving to Ohm or Ampere from range 12 forces that
// input's AUTO range (9 or 3) with automatic ranging on.
TEST(ChooseInputMode, TheNewInputBringsItsRangeIntoReach)
{
    struct Case {
        const char* what;
        int16_t modeBefore;
        int16_t range;
        uint8_t autoRange;
        std::vector<Key> keys;
        int16_t mode;
        int16_t rangeAfter;
        uint8_t autoAfter;
    } cases[] = {
        {"Scope at 12 to Ampere: range 3, automatic", 1, 12, 0, {ext(kEnd), enter}, 4, 3, 1},
        {"Scope at 12 to Ohm: range 9, automatic", 1, 12, 0, down(2) + enter, 3, 9, 1},
        {"Scope at 12 to VoltMeter keeps both", 1, 12, 0, down(1) + enter, 2, 12, 0},
        {"Ohm at 4 to Scope keeps 4 (the acquisition limits it)", 3, 4, 0, {ext(kHome), enter}, 1, 4, 0},
        {"Ampere at 2 to Ohm keeps 2", 4, 2, 0, {ext(kUp), enter}, 3, 2, 0},
        {"cancelled", 3, 5, 0, {ext(kEnd), esc}, 3, 5, 0},
        {"mode 0 opens on Scope Mode", 0, 7, 0, {enter}, 1, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        // Only channel 2 has an input mode, so its range and automatic flag are the ones seeded
        // and checked.
        kv::DeviceRecord& r = s.device(1);
        r.ch2InputMode = c.modeBefore;
        r.range[2] = c.range;
        r.autoRange[2] = c.autoRange;
        s.drive(c.keys, [&] { kv::chooseInputMode(r); });
        EXPECT_EQ(r.ch2InputMode, c.mode);
        EXPECT_EQ(r.range[2], c.rangeAfter);
        EXPECT_EQ(r.autoRange[2], c.autoAfter);
        EXPECT_TRUE(s.drew("Measure Mode CH2"));
    }
}

// The number entries of the scope channel menu: item, typed entries, the field and the value stored.
TEST(ScopeChannelMenu, NumberEntriesAndTheirLimits)
{
    // The order matches the values array built after the drive, so a Field picks one stored
    // number.
    enum Field { dcLevel, gain, unitsPerVolt, unitsOffset };
    // item is the 1-based menu item, reached with item - 1 Down keys. A refused entry leaves the
    // entry open for the next one typed, as in entry("160.5") + entry("1.25"). GAIN below 0.1 in
    // magnitude is raised to 0.1 with its sign, and 0 becomes +0.1.
    struct Case {
        const char* what;
        int item;
        std::vector<Key> typed;
        Field field;
        double stored;
    } cases[] = {
        {"DC LEVEL at the limit", 3, entry("-160"), dcLevel, -160},
        {"DC LEVEL beyond it is refused", 3, entry("160.5") + entry("1.25"), dcLevel, 1.25},
        {"DC LEVEL cancelled", 3, chars("9") + esc, dcLevel, 0},
        {"GAIN 0.05 becomes 0.1", 4, entry("0.05"), gain, 0.1},
        {"GAIN -0.02 becomes -0.1", 4, entry("-0.02"), gain, -0.1},
        {"GAIN 0 becomes +0.1", 4, entry("0"), gain, 0.1},
        {"GAIN 6 is refused", 4, entry("6") + entry("-5"), gain, -5},
        {"GAIN 0.1 stays", 4, entry("0.1"), gain, 0.1},
        {"UNITS/VOLT 0 is never stored", 5, entry("0"), unitsPerVolt, 1e-7},
        {"UNITS/VOLT beyond 10000 is refused", 5, entry("-10001") + entry("-10000"), unitsPerVolt, -10000},
        {"UNITS/OFFSET at the limit", 6, entry("100000") + entry("99999"), unitsOffset, 99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(2);
        // Items 3 and 5 run on channel 2, items 4 and 6 on channel 1.
        const int channel = c.item % 2 + 1; // both channels get exercised
        // Enter opens the item's entry and the final Esc leaves the menu. In the cancelled case,
        // the Esc inside c.typed ends the entry first, and the expected 0 is what the record held
        // before.
        s.drive(down(c.item - 1) + enter + c.typed + esc, [&] { kv::scopeChannelMenu(channel, r); });
        const double values[] = {r.dcLevel[channel], r.gain[channel], r.unitsPerVolt[channel], r.unitsOffset[channel]};
        EXPECT_NEAR(values[c.field], c.stored, 1e-9);
        EXPECT_TRUE(s.drew(channel == 1 ? " SETTINGS CH1" : " SETTINGS CH2"));
    }
}

// Traced keys: item 2 toggles the coupling to DC and back to AC. Item 8 opens the mode list, where
// down(2) picks Ohm, which sets range 9 with automatic ranging. Home then Enter opens item 1's ohm
// list, and Home then Enter picks range 1, which ends automatic ranging.
TEST(ScopeChannelMenu, ItemsRewriteTheirLabelsAfterAChange)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(1);
    r.couplingAc[2] = 1;
    r.range[2] = 12;
    // Coupling twice, then the input mode to Ohm, then the range item opens the ohm list.
    s.drive(down(1) + enter + enter + down(6) + enter + down(2) + enter + std::vector<Key>{ext(kHome), enter} +
                std::vector<Key>{ext(kHome), enter} + esc,
            [&] { kv::scopeChannelMenu(2, r); });
    EXPECT_EQ(r.couplingAc[2], 1);
    EXPECT_TRUE(s.drew("COUPLING DC"));
    EXPECT_EQ(r.ch2InputMode, 3);
    // Item 1 rewrites its label for the Ohm input, and the range list shows the ohm title.
    EXPECT_TRUE(s.drew("Ohm/DIV")) << "item 1 names the new input";
    EXPECT_TRUE(s.drew("Ohm Max"));
    EXPECT_EQ(r.range[2], 1);
    EXPECT_EQ(r.autoRange[2], 0);
}

// Each channel's menu reopens on the item it was left at, so the menus must keep one remembered
// item per channel.
TEST(ScopeChannelMenu, ChannelOneHasNoInputModeAndEachChannelRemembersItsItem)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(1);
    // Channel 1: End reaches UNIT (item 7), which opens the unit list; choose WATT.
    s.drive(std::vector<Key>{ext(kEnd), enter} + down(4) + enter + esc, [&] { kv::scopeChannelMenu(1, r); });
    // Down(4) from V in the unit list reaches W, the same step ChooseUnit's "a table unit" case
    // takes.
    EXPECT_EQ(r.unitText[1].text(), "W");
    EXPECT_FALSE(s.drew("CH INPUT MODE"));
    // Channel 2 still starts on item 1 (the range list), channel 1 on UNIT again.
    s.drive({enter, esc, esc}, [&] { kv::scopeChannelMenu(2, r); });
    EXPECT_TRUE(s.drew("CH INPUT MODE"));
    // The same CommandScreen is reused across the three drives, so the remembered items carry over
    // from one drive to the next.
    EXPECT_EQ(kv::channelMenus.scopeChannelItem[1], 1);
    // Enter on the remembered UNIT item opens the list, and Home picks its first entry, V. That
    // works only if channel 1 reopened on UNIT and not on item 1.
    s.drive({enter, ext(kHome), enter, esc}, [&] { kv::scopeChannelMenu(1, r); });
    EXPECT_EQ(r.unitText[1].text(), "V");
}

TEST(ChooseUnit, TheTableTheTypedUnitAndSpectrum)
{
    // The degree-sign case splits its literal in two because "\xF8C" would read C as another hex
    // digit of the escape. A unit not in the table opens the list on the typed row, and a typed
    // unit keeps its first five characters.
    struct Case {
        const char* what;
        std::string before;
        std::vector<Key> keys;
        std::string after;
    } cases[] = {
        {"a table unit", "V", down(4) + enter, "W"},
        {"the degree sign", "V", down(3) + enter, "\xF8"
                                                  "C"},
        {"the list opens on the current unit", "Hz", {enter}, "Hz"},
        {"a unit not in the table opens on the typed row", "mV", enter + chars("VOLTAGE") + enter, "VOLTA"},
        {"a typed unit keeps its first five characters", "V", std::vector<Key>{ext(kEnd), enter} + entry("ABCDEFGH"), "ABCDE"},
        {"Esc in the typed entry keeps the unit", "mV", enter + chars("x") + esc, "mV"},
        {"a cancelled list keeps a typed unit without asking", "mV", {esc}, "mV"},
        {"a cancelled list keeps a table unit", "A", {ext(kDown), esc}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        r.unitText[3].assign(c.before);
        s.drive(c.keys, [&] { kv::chooseUnit(3, r); });
        EXPECT_EQ(r.unitText[3].text(), c.after);
        EXPECT_TRUE(s.drew("UNIT"));
    }
    CommandScreen s;
    kv::DeviceRecord& spectrum = s.device(3);
    // SPECTRUM takes no keys here. The call toggles only the given channel's decibel flag, and the
    // empty texts check shows no menu was drawn.
    kv::chooseUnit(2, spectrum);
    EXPECT_EQ(spectrum.spectrumDecibel[2], 1);
    EXPECT_EQ(spectrum.spectrumDecibel[1], 0);
    EXPECT_TRUE(s.texts.empty()) << "SPECTRUM switches the scale without a menu";
}

// SPECTRUM's scale item is item 7 (down(6)). Toggling the scale replaces position 17 with a value
// that depends on GAIN, except that GAIN 0.5 yields 0. A double toggle leaves it untouched.
TEST(ChannelSettings, SpectrumScaleChangeMovesTheTracePosition)
{
    struct Case {
        const char* what;
        double gain;
        uint8_t decibel;
        std::vector<Key> keys;
        int16_t position;
    } cases[] = {
        {"LINEAR to dB with GAIN 2", 2, 0, down(6) + enter + esc, -64},
        {"dB to LINEAR with GAIN 4", 4, 1, down(6) + enter + esc, -96},
        {"GAIN 0.5 would move it down: it stays at 0", 0.5, 0, down(6) + enter + esc, 0},
        {"toggled twice: no change, position kept", 2, 0, down(6) + enter + enter + esc, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(3);
        r.gain[1] = c.gain;
        r.spectrumDecibel[1] = c.decibel;
        r.tracePosition[1] = 17;
        // selectedItem starts at 3 so that the switch to 2 on a moved position is visible.
        kv::positions.selectedItem = 3;
        s.drive(c.keys, [] { kv::channelSettings(1); });
        EXPECT_EQ(r.tracePosition[1], c.position);
        const bool changed = c.position != 17;
        // Only a changed position moves the selection to item 2; otherwise it stays at 3.
        EXPECT_EQ(kv::positions.selectedItem, changed ? 2 : 3) << "the moved position is the item the keys move";
        // The expected text is the scale opposite to the one the channel started on.
        EXPECT_TRUE(s.drew(c.decibel ? "LINEAR" : "dB"));
    }
}

// calls collects the redraw steps the command asks for: none for the scope devices, and three
// meter steps for VOLT.
TEST(ChannelSettings, RedrawsAfterTheMenuByDevice)
{
    struct Case {
        const char* what;
        int device;
        uint8_t frozen;
        std::vector<std::string> calls;
    } cases[] = {
        // The scope devices rewrite their crosshair readouts.
        {"LIVE running: the next pass redraws", 1, 0, {}},
        {"LIVE frozen", 1, 1, {}},
        {"HOLD", 2, 0, {}},
        {"TRANS", 5, 0, {}},
        {"SPECTRUM without a scale change", 3, 0, {}},
        // VOLT's labels are its range headings.
        {"VOLT", 4, 0, {"refreshMeter", "drawMeterHeadings", "drawRangeHeadings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(c.device);
        r.frozen = c.frozen;
        // Nothing drawn yet: the labels the menu leaves behind show on the screen.
        kv::resetLabelState();
        // After resetLabelState, labels the command redraws after the menu show up in texts even
        // if they matched earlier drawings.
        s.drive({esc}, [] { kv::channelSettings(2); });
        EXPECT_EQ(s.calls, c.calls);
        bool heading = false;
        // Any drawn text that isUnitHeading accepts for channel 1's unit counts as the vertical
        // labels being redrawn.
        for (const std::string& t : s.texts) heading = heading || isUnitHeading(t, r.unitText[1].text());
        EXPECT_EQ(heading, c.device != 4) << "the vertical labels of the scope devices";
        if (c.device != 4) {
            // The horizontal crosshair readout for the device kind and record must be among the
            // drawn texts.
            const std::string readout = kv::readoutTexts(kv::DeviceKind(c.device), r).horizontal;
            EXPECT_TRUE(s.drew(readout)) << readout;
        }
    }
}

// Traced keys: item 2 toggles the coupling off. Item 3's list moves down(4) from function 2 to 6.
// Item 4's End picks Ampere. Item 1 then opens the Ampere range list, where Home picks range 1.
TEST(VoltChannelMenu, RangeCouplingDisplayAndInputMode)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(4);
    // Non-empty headings are seeded so the test can see the menu clear both for redrawing.
    kv::meter.rangeHeading = {"", " 80.0  V~", " 80.0  V~"};
    r.couplingAc[2] = 1;
    r.displayFunction[2] = 2;
    r.range[2] = 12;
    // Coupling, the display of channel 2 to CH1 - CH2, the input mode to Ampere, then the range list.
    s.drive(down(1) + enter + down(1) + enter + down(4) + enter + down(1) + enter + std::vector<Key>{ext(kEnd), enter} +
                std::vector<Key>{ext(kHome), enter} + std::vector<Key>{ext(kHome), enter} + esc,
            [&] { kv::voltChannelMenu(2, r); });
    EXPECT_EQ(r.couplingAc[2], 0);
    EXPECT_EQ(r.displayFunction[2], 6);
    // Channel 1's display function must still equal the VOLT default record's value.
    EXPECT_EQ(r.displayFunction[1], kv::recordOf(kv::DeviceKind::Volt).displayFunction[1]);
    EXPECT_EQ(r.ch2InputMode, 4);
    EXPECT_EQ(r.range[2], 1);
    EXPECT_EQ(r.autoRange[2], 0);
    EXPECT_TRUE(s.drew("INPUT RANGE"));
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(kv::meter.rangeHeading[size_t(c)], "") << "both range headings are drawn anew";
}

// Choosing POWER, FREQUENCY or DUTY CYCLE sets that type's unit. Leaving one of them resets the
// unit to V. Moving between other types keeps the user's unit, as in the kG case.
TEST(ChooseMeasureType, PowerFrequencyAndDutyCycleBringTheirUnits)
{
    struct Case {
        const char* what;
        int16_t before;
        std::string unit;
        int16_t chosen;
        std::string unitAfter;
    } cases[] = {
        {"POWER sets W", 1, "mV", 7, "W"},
        {"TRUE RMS after POWER sets V", 7, "W", 1, "V"},
        {"FREQUENCY sets Hz", 3, "V", 9, "Hz"},
        {"DUTY CYCLE sets %", 9, "Hz", 10, "%"},
        {"CREST after DUTY CYCLE sets V", 10, "%", 8, "V"},
        {"MEAN after TRUE RMS keeps the user's unit", 1, "kG", 3, "kG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        r.measureType[5] = c.before;
        r.unitText[5].assign(c.unit);
        // Home first makes the Down count an absolute list position, whatever the type was before.
        s.drive(std::vector<Key>{ext(kHome)} + down(c.chosen - 1) + enter, [&] { kv::chooseMeasureType(5, r); });
        EXPECT_EQ(r.measureType[5], c.chosen);
        EXPECT_EQ(r.unitText[5].text(), c.unitAfter);
        EXPECT_TRUE(s.drew("MEASURING"));
    }
}

// Traced keys for display 1: item 2 stores 0 as 1e-7, and item 4 refuses 0 before taking 0.001.
// Item 5 takes -2.5 and item 6 toggles RELATIVE on. Item 7 refuses -100000 before taking -99999,
// and item 8 takes 99999.
TEST(DisplayMenu, ItemsOfTheTopAndTheLowerDisplays)
{
    {
        // Display 1: every item, the compare limits last.
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        s.drive(down(1) + enter + entry("0") + down(2) + enter + entry("0") + entry("0.001") + down(1) + enter + entry("-2.5") +
                    down(1) + enter + down(1) + enter + entry("-100000") + entry("-99999") + down(1) + enter + entry("99999") + esc,
                [&] { kv::displayMenu(1, r); });
        EXPECT_NEAR(r.unitsPerVolt[1], 1e-7, 1e-15);
        EXPECT_NEAR(r.referenceImpedance[1], 0.001, 1e-12);
        EXPECT_EQ(double(r.relativeValue[1]), -2.5);
        EXPECT_EQ(r.relativeOn[1], 1);
        EXPECT_TRUE(s.drew("RELATIVE = ON "));
        EXPECT_EQ(double(r.compareLow[1]), -99999);
        EXPECT_EQ(double(r.compareHigh[1]), 99999);
        EXPECT_TRUE(s.drew("SET DISPLAY NUMBER 1"));
        EXPECT_TRUE(s.drew(" low value for COMPARE display  (-99999.000...99999.000)"));
    }
    {
        // Display 4 ends at RELATIVE; the menu starts where the last one was left.
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        // A remembered item past display 4's last item must land on its last item, RELATIVE (6),
        // which Enter then toggles on.
        kv::channelMenus.displayItem = 8;
        s.drive({enter, esc}, [&] { kv::displayMenu(4, r); });
        EXPECT_EQ(r.relativeOn[4], 1);
        EXPECT_FALSE(s.drew("SET LOW  VALUE"));
        EXPECT_TRUE(s.drew("RELATIVE = OFF"));
        EXPECT_EQ(kv::channelMenus.displayItem, 6);
    }
    {
        // The UNITS/VOLT of a display takes six decimals.
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        // The six-decimal prompt shows that this display's entry accepts 0.000002 without rounding
        // it away.
        s.drive(down(1) + enter + entry("0.000002") + esc, [&] { kv::displayMenu(6, r); });
        EXPECT_NEAR(r.unitsPerVolt[6], 0.000002, 1e-12);
        EXPECT_TRUE(s.drew("UNITS/VOLT (-10000.000000...10000.000000)"));
    }
}

// Item 1 opens the count list and End picks its last entry, stored as 3. drawMeterScreen is
// expected only when the stored count differs. The three meter steps follow every run, including a
// cancel.
TEST(DisplaysMenu, RebuildsTheMeterOnlyWhenTheCountChanged)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int16_t count;
        bool rebuilt;
    } cases[] = {
        {"six displays", enter + std::vector<Key>{ext(kEnd), enter} + esc, 3, true},
        {"the same count", enter + enter + esc, 1, false},
        {"count cancelled", enter + std::vector<Key>{ext(kEnd), esc} + esc, 1, false},
        {"display 6's menu", down(6) + enter + std::vector<Key>{ext(kEnd), enter} + esc + esc, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        s.drive(c.keys, [&] { kv::displaysMenu(r); });
        EXPECT_EQ(r.displayCount, c.count);
        std::vector<std::string> expected;
        // The order of the expected calls matters, because calls is compared as a whole sequence.
        if (c.rebuilt) expected = {"drawMeterScreen"};
        // VOLT's labels are its range headings, drawn after the meter step and again for the menu.
        for (const char* call : {"refreshMeter", "drawRangeHeadings", "drawMeterHeadings"}) expected.push_back(call);
        EXPECT_EQ(s.calls, expected);
        EXPECT_TRUE(s.drew("MEASURE   ")) << "the state labels";
        EXPECT_TRUE(s.drew("MISCELLANEOUS"));
        EXPECT_TRUE(s.drew("SET DISPLAY 6"));
    }
}

// Each display's holds are seeded at 5 and -5. A changed setting must restart the holds of the
// listed displays, while an unchanged or cancelled setting, or a new unit, keeps them.
TEST(DisplaySettings, AChangedSettingRestartsItsDisplayAndAnUntouchedOneKeepsItsHolds)
{
    const Key home = ext(kHome);
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::function<void(kv::DeviceRecord&)> command;
        std::vector<int> restarted;
    } cases[] = {
        {"MEASURING: MEAN for display 3", enter + home + down(2) + enter + esc, [](kv::DeviceRecord& r) { kv::displayMenu(3, r); },
         {3}},
        {"MEASURING: the same type again", enter + home + enter + esc, [](kv::DeviceRecord& r) { kv::displayMenu(3, r); }, {}},
        {"MEASURING cancelled", enter + esc + esc, [](kv::DeviceRecord& r) { kv::displayMenu(3, r); }, {}},
        {"RELATIVE on for display 4", down(5) + enter + esc, [](kv::DeviceRecord& r) { kv::displayMenu(4, r); }, {4}},
        {"relative value of display 1", down(4) + enter + entry("0.5") + esc, [](kv::DeviceRecord& r) { kv::displayMenu(1, r); },
         {1}},
        {"high compare value of display 2", down(7) + enter + entry("3") + esc,
         [](kv::DeviceRecord& r) { kv::displayMenu(2, r); }, {2}},
        {"a unit names the value only", down(2) + enter + home + down(1) + enter + esc,
         [](kv::DeviceRecord& r) { kv::displayMenu(1, r); }, {}},
        {"DISPLAY of channel 2: CH1 - CH2", down(2) + enter + home + down(5) + enter + esc,
         [](kv::DeviceRecord& r) { kv::voltChannelMenu(2, r); }, {2}},
        {"input mode of channel 2: Ohm", down(3) + enter + home + down(2) + enter + esc,
         [](kv::DeviceRecord& r) { kv::voltChannelMenu(2, r); }, {2, 4, 6}},
        {"coupling of channel 1", down(1) + enter + esc, [](kv::DeviceRecord& r) { kv::voltChannelMenu(1, r); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandScreen s;
        kv::DeviceRecord& r = s.device(4);
        r.displayCount = 3;
        // The module's hold state is shared across cases, so it is seeded again for all six
        // displays on each pass.
        kv::VoltMeasurementState& m = kv::voltMeasurements;
        for (int n = 1; n <= 6; ++n) {
            m.maxHold[n] = 5;
            m.minHold[n] = -5;
        }
        s.drive(c.keys, [&] { c.command(r); });
        // The channel menu refreshes the meter afterwards; no display here has a MAX or MIN source that
        // would take a reading into its hold.
        for (int n = 1; n <= 6; ++n) {
            const bool restarted = std::find(c.restarted.begin(), c.restarted.end(), n) != c.restarted.end();
            // A restart leaves max at -kNeverDrawn and min at kNeverDrawn, so the first reading
            // afterwards replaces both.
            EXPECT_EQ(m.maxHold[n], restarted ? -kv::kNeverDrawn : 5) << "display " << n;
            EXPECT_EQ(m.minHold[n], restarted ? kv::kNeverDrawn : -5) << "display " << n;
        }
    }
}

TEST(ChooseDisplayFunction, SixteenCombinations)
{
    CommandScreen s;
    kv::DeviceRecord& r = s.device(4);
    // End picks the last of the sixteen functions, stored as 16.
    s.drive({ext(kEnd), enter}, [&] { kv::chooseDisplayFunction(2, r); });
    EXPECT_EQ(r.displayFunction[2], 16);
    // Esc after Up cancels the list, so the function stays 16 while the list has still been drawn
    // with its labels.
    s.drive({ext(kUp), esc}, [&] { kv::chooseDisplayFunction(2, r); });
    EXPECT_EQ(r.displayFunction[2], 16);
    EXPECT_TRUE(s.drew("log(2/1)"));
}

} // namespace
