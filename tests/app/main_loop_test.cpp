// One pass of the main loop for each device and state: what it measures, labels and redraws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/device_defaults.h"
#include "app/main_loop.h"
#include "display/crosshair.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "modes/positions.h"
#include "modes/transient.h"
#include "print/hard_copy.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "screen/graphics_setup.h"
#include "support/answering_instrument.h"
#include "support/app/program_machine.h"
#include "support/display/screen_effects.h"
#include "screen/input.h"
#include "app/app_state.h"
#include "ui/key_panel.h"

namespace {

using Calls = std::vector<std::string>;

// The calls of the entry points still to be built, and "arm" whenever an acquisition arms the instrument
// (for VOLT "arm 1" and "arm 2" by the channel that triggers).
struct MainLoopTest : ::testing::Test {
    kvtest::ProgramMachine pc;
    kvtest::AnsweringInstrument instrument;
    Calls calls;
    std::function<void(std::string_view)> extra; // runs after a call is recorded

    void SetUp() override
    {
        ASSERT_TRUE(kv::allocateProgramMemory());
        kv::loadDefaults();
        for (int16_t d = 1; d <= 5; ++d) device(d).menuLayout = 2; // as the start-up leaves them
        // Key labels and trace refreshes are seen on the screen, in order with the pending calls.
        kv::initGraphics();
        kvtest::logKeyLabels(pc.machine, calls);
        kvtest::logMeterTexts(pc.machine, calls);
        instrument.onWrite = [this](uint8_t reg, uint8_t value) {
            if (reg != 61 || value != 0xAE) return;
            if (kv::shared.currentDevice == 4) note(instrument.registers[42] == 2 ? "arm 2" : "arm 1");
            else note("arm");
        };
        pc.machine.parallelPort(0x378)->plug(&instrument);
    }
    void note(std::string_view name)
    {
        kvtest::noteMeterRefresh(calls);
        calls.emplace_back(name);
        if (extra) extra(name);
    }
    kv::DeviceRecord& device(int16_t d)
    {
        kv::shared.currentDevice = d;
        return kv::currentRecord();
    }
    Calls pass()
    {
        calls.clear();
        kv::mainLoopPass();
        // The meter's digits lie where a trace would be seen.
        if (kv::shared.currentDevice != 4) kvtest::logTraceRefresh(pc.machine, calls);
        kvtest::noteMeterRefresh(calls);
        return calls;
    }
};

TEST_F(MainLoopTest, EachDeviceTakesItsStep)
{
    struct Case {
        const char* what;
        int16_t device;
        uint8_t frozen;
        int16_t menuLayout;
        bool start;
        uint8_t autoDisk;
        Calls expected;
    } cases[] = {
        {"LIVE running", 1, 0, 2, false, 0, {"arm", "refreshTraces"}},
        {"LIVE frozen", 1, 1, 2, false, 0, {}},
        {"LIVE frozen, start", 1, 1, 2, true, 0,
         {"writeKeyLabel 2 MEASURE   ", "arm", "writeKeyLabel 2 ONE SHOT  ", "refreshTraces"}},
        {"HOLD without start", 2, 0, 2, false, 0, {}},
        {"HOLD start, advanced menu", 2, 0, 2, true, 0,
         {"writeKeyLabel 1 MEASURE   ", "arm", "writeKeyLabel 1 ONE SHOT  ", "refreshTraces"}},
        {"HOLD start, simple menu", 2, 0, 1, true, 0,
         {"writeKeyLabel 2 STOP MEASUREMENT ", "arm", "writeKeyLabel 2 START MEASUREMENT",
          "refreshTraces"}},
        {"HOLD start, unknown layout", 2, 0, 3, true, 0, {}},
        {"HOLD start, auto disk", 2, 0, 2, true, 1, {"file-name entry"}},
        // The analysis writes its status box low on the screen (logged here as labels of the keys below
        // it); Esc during the transform freezes the running device before any spectrum is drawn, and the
        // traces under the box are drawn again once it is closed.
        {"SPECTRUM running", 3, 0, 2, false, 0,
         {"writeKeyLabel 8  (Esc: Exit)", "writeKeyLabel 2 MEASURING", "arm", "arm",
          "writeKeyLabel 2 CALCULATING SPECTRUM ", "writeKeyLabel 1 FREEZE    ", "writeKeyLabel 2 ONE SHOT  ",
          "writeKeyLabel 10 F-AXIS LIN", "writeKeyLabel 8 FREQ-MAG. ", "writeKeyLabel 11 DISTORTION", "refreshTraces"}},
        {"SPECTRUM frozen", 3, 1, 2, false, 0, {}},
        {"SPECTRUM frozen, start", 3, 1, 2, true, 0,
         {"writeKeyLabel 8  (Esc: Exit)", "writeKeyLabel 2 MEASURING", "arm", "arm",
          "writeKeyLabel 2 CALCULATING SPECTRUM ", "writeKeyLabel 1 FREEZE    ", "writeKeyLabel 2 ONE SHOT  ",
          "writeKeyLabel 10 F-AXIS LIN", "writeKeyLabel 8 FREQ-MAG. ", "writeKeyLabel 11 DISTORTION",
          "refreshTraces"}},
        // The VOLT record has not been measured on its ranges yet: its range headings follow first.
        {"VOLT running", 4, 0, 2, false, 0, {"drawRangeHeadings", "arm 1", "arm 2", "refreshMeter"}},
        {"VOLT frozen", 4, 1, 2, false, 0, {}},
        {"VOLT frozen, start", 4, 1, 2, true, 0,
         {"writeKeyLabel 2 MEASURE   ", "arm 1", "arm 2", "refreshMeter", "arm 1", "arm 2",
          "refreshMeter", "arm 1", "arm 2", "refreshMeter", "writeKeyLabel 2 ONE SHOT  "}},
        // The rolling recorder measures until STOP MEASUREMENT (pressed here at its first sample), then shows
        // the record; the disk recording first asks for the file's name.
        {"TRANS simple menu running", 5, 0, 1, false, 0, {"arm", "refreshTraces"}},
        {"TRANS simple menu stopped", 5, 1, 1, true, 0, {}},
        {"TRANS advanced menu", 5, 0, 2, false, 0, {}},
        {"TRANS advanced menu, start", 5, 0, 2, true, 0, {"file-name entry"}},
    };
    instrument.sample = 0xC0; // a signal that fills range 12 without leaving it: no range moves
    // A running spectrum analysis goes on until Esc: the user presses it while the instrument measures.
    extra = [this](std::string_view name) {
        if (name == "arm" && kv::shared.currentDevice == 3 && !kv::currentRecord().frozen && pc.machine.keyboard.pending() == 0)
            pc.machine.keyboard.push({27, 0x01});
        if (name == "arm" && kv::shared.currentDevice == 5) kv::currentRecord().frozen = 1;
    };
    // Automatic disk writing asks for a base name first; the user declines.
    auto keyLabels = pc.machine.video->textObserver;
    pc.machine.video->textObserver = [this, keyLabels](int x, int y, int h, int v, int colour, std::string_view text) {
        if (text == "Syntax: drive:\\path\\filename (no .ext !)") {
            calls.emplace_back("file-name entry");
            pc.machine.keyboard.push({27, 0x01});
            return;
        }
        keyLabels(x, y, h, v, colour, text);
    };
    for (const auto& c : cases) {
        kv::DeviceRecord& r = device(c.device);
        r.frozen = c.frozen;
        r.menuLayout = c.menuLayout;
        r.autoDiskWriting = c.autoDisk;
        r.shownFileName.assign("OLD.DAT");
        kv::app.startRequested = c.start;
        EXPECT_EQ(pass(), c.expected) << c.what;
        if (c.device == 3) {
            EXPECT_EQ(r.frozen, 1) << c.what << ": Esc freezes a running analysis";
        }
        bool measured = !c.expected.empty() && !c.autoDisk;
        if (measured && c.device != 5 && c.device != 4) {
            EXPECT_TRUE(r.shownFileName.empty()) << c.what << ": a new record replaces the file on screen";
        }
        if (measured && c.start) {
            EXPECT_FALSE(kv::app.startRequested) << c.what << ": the request is served once";
        }
        if (!measured && c.start && !c.autoDisk) {
            EXPECT_TRUE(kv::app.startRequested) << c.what;
        }
    }
}

TEST_F(MainLoopTest, AKeyWaitingStopsTheRunningDevicesStepOrItsRedraw)
{
    kv::DeviceRecord& live = device(1);
    live.frozen = 0;
    // A key typed during the acquisition: no redraw, so the key is served first, by the next pass.
    extra = [this](std::string_view name) {
        if (name == "arm") pc.machine.keyboard.push({'-', 0x4A});
    };
    EXPECT_EQ(pass(), (Calls{"arm"}));
    EXPECT_EQ(kv::crosshair.horizontalStep, 50) << "the key waits";
    extra = nullptr;
    EXPECT_EQ(pass(), (Calls{}));
    EXPECT_EQ(kv::inputState.key, '-');
    EXPECT_EQ(kv::crosshair.horizontalStep, 25) << "the step key was served";
    // A key that arrives after the poll found none: the running device does not start its step.
    for (int16_t d : {1, 3, 4}) {
        device(d).frozen = 0;
        int pumps = 0;
        pc.host.onPump = [&] {
            if (++pumps == 2) pc.machine.keyboard.push({'-', 0x4A});
        };
        kv::resetCrosshairSteps();
        EXPECT_EQ(pass(), (Calls{})) << d;
        EXPECT_EQ(kv::crosshair.horizontalStep, 50) << d;
        pc.host.onPump = nullptr;
        EXPECT_EQ(pass(), (Calls{})) << d;
        EXPECT_EQ(kv::crosshair.horizontalStep, 25) << "the step key was served " << d;
    }
}

TEST_F(MainLoopTest, AKeyFromThePollGoesToTheDispatchInsteadOfAStep)
{
    device(1).frozen = 0;
    kv::keyPanel.selectedItem = 13;
    pc.machine.keyboard.push({13, 0x1C});
    pc.machine.keyboard.push({27, 0x01}); // leaves the popup of PRINT
    EXPECT_EQ(pass(), (Calls{})) << "Enter runs the selected panel key, and LIVE measures nothing";
    EXPECT_EQ(pc.machine.keyboard.pending(), 0u) << "PRINT's popup took the Esc";
}

TEST_F(MainLoopTest, SingleShotVoltRepeatsWhileAChannelIsStillRanging)
{
    struct Case {
        const char* what;
        int16_t ch2InputMode;
        int16_t range2;
        uint8_t over2;
        bool instrumentMovesRange; // the range follows the over-range flag that every read reports
        int expectedSteps;
    } cases[] = {
        {"already at 12 with over-range", 1, 12, 1, true, 3},
        {"10 up to 12 within one repeat", 1, 10, 1, true, 3},
        {"5 up to 12 takes three repeats", 1, 5, 1, true, 9},
        {"ohm input at its top 9 keeps over-range", 3, 9, 1, true, 3},
        {"flags that never change the range end after ten repeats", 1, 5, 1, false, 30},
    };
    instrument.sample = 0xFF; // above the over-range limit
    for (const auto& c : cases) {
        kv::DeviceRecord& r = device(4);
        r.frozen = 1;
        r.autoRange[1] = 0;
        r.autoRange[2] = 1;
        r.ch2InputMode = c.ch2InputMode;
        r.range[2] = c.range2;
        r.overRange[2] = c.over2;
        kv::app.startRequested = true;
        int steps = 0;
        extra = [&](std::string_view name) {
            if (name != "arm 2") return;
            ++steps;
            // a range that does not follow its flags, as a broken input stage would give
            if (!c.instrumentMovesRange) r.range[2] = c.range2;
        };
        pass();
        EXPECT_EQ(steps, c.expectedSteps) << c.what;
        EXPECT_EQ(calls.back(), "writeKeyLabel 2 ONE SHOT  ") << c.what;
    }
}

} // namespace
