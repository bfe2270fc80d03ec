// A program machine with graphics up, the five records at their defaults in the advanced layout and a
// device screen built, for tests that drive the command dispatch and the device switch through the input.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_dispatch.h"
#include "app/device_defaults.h"
#include "app/device_switch.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "display/axis_labels.h"
#include "screen/graphics_setup.h"
#include "instrument/instrument_tables.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "support/app/program_machine.h"
#include "support/display/screen_effects.h"
#include "screen/input.h"
#include "ui/key_panel.h"

namespace kvtest {

using Calls = std::vector<std::string>;

// A text the graphics library drew: where and what.
struct DrawnText {
    int x = 0, y = 0;
    std::string text;
};

struct DispatchFixture : ::testing::Test {
    ProgramMachine pc;
    Calls calls;                 // what the program did, as the logs below see it, in order
    std::vector<DrawnText> texts; // texts drawn since the last clear

    void SetUp() override
    {
        ASSERT_TRUE(kv::initGraphics());
        ASSERT_TRUE(kv::allocateProgramMemory());
        kv::buildLabelTables();
        kv::loadDefaults();
        for (int16_t d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)).menuLayout = 2;
        pc.host.onPump = [this] { feedAtPoll(); };
        pc.machine.video->textObserver = [this](int x, int y, int, int, int, std::string_view t) {
            texts.push_back({x, y, std::string(t)});
        };
        // The meter's drawing shows in the calls under the names of the operations that drew it.
        kvtest::logMeterTexts(pc.machine, calls);
    }

    kv::DeviceRecord& record(int16_t device) { return kv::recordOf(kv::DeviceKind(device)); }

    // Builds the whole screen of a device in a layout, as the device menu would, and forgets what that drew.
    kv::DeviceRecord& show(int16_t device, int16_t layout = 2)
    {
        kv::shared.currentDevice = device;
        record(device).menuLayout = layout;
        kv::shared.previousDevice = 0;
        kv::switchDevice(false, false);
        clearLog();
        return record(device);
    }

    void clearLog()
    {
        pumpsLeft = 100000;
        Calls before;
        kvtest::noteMeterRefresh(before); // a refresh before the clear is not the command's
        calls.clear();
        texts.clear();
    }

    // Keys typed after the pressed key, one at a time whenever the program finds the keyboard empty, so
    // that a dialog that throws pending input away does not lose the next answer.
    std::deque<pc::KeyStroke> following;
    int pumpsLeft = 100000; // a command still waiting after this many polls is a failure, not a hang
    void thenType(uint8_t character, uint8_t scanCode) { following.push_back({character, scanCode}); }
    void feedAtPoll()
    {
        if (--pumpsLeft < 0) {
            ADD_FAILURE() << "the command still waits for input";
            throw pc::ProgramEnded{99};
        }
        if (following.empty() || pc.machine.keyboard.pending() != 0) return;
        pc.machine.keyboard.push(following.front());
        following.pop_front();
    }

    // One main-loop turn with a key: the poll reads it with the shift flags given, the dispatch acts.
    Calls press(uint8_t character, uint8_t scanCode, uint8_t shiftFlags = 0)
    {
        pc.machine.keyboard.setShiftFlags(shiftFlags);
        pc.machine.keyboard.push({character, scanCode});
        clearLog();
        kv::pollInput();
        pc.machine.keyboard.setShiftFlags(0);
        kv::dispatchKey();
        kvtest::noteMeterRefresh(calls);
        return calls;
    }
    Calls pressChar(char c, uint8_t shiftFlags = 0) { return press(uint8_t(c), 0, shiftFlags); }
    Calls pressExtended(uint8_t scanCode, uint8_t shiftFlags = 0) { return press(0, scanCode, shiftFlags); }
    Calls pressEnterOn(int key)
    {
        kv::keyPanel.selectedItem = int16_t(key);
        return press(13, 0x1C);
    }

    bool drew(std::string_view text) const
    {
        for (const DrawnText& t : texts)
            if (t.text == text) return true;
        return false;
    }
    // Whether a crosshair readout was written at one of its places.
    bool drewReadouts() const
    {
        for (const DrawnText& t : texts) {
            if (t.x == 568 && t.y == kv::screenLayout.lowerLabelRow) return true;
            if ((t.x == 320 || t.x == 400) && t.y == kv::screenLayout.upperLabelRow) return true;
        }
        return false;
    }
    bool drewContaining(std::string_view part) const
    {
        for (const DrawnText& t : texts)
            if (t.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Whether the vertical labels of a record were written: the unit heading of one of its channels.
    bool drewVerticalLabels(const kv::DeviceRecord& r) const
    {
        for (int channel = 1; channel <= 2; ++channel) {
            const std::string unit = kvtest::headingUnit(r, channel);
            for (const DrawnText& t : texts)
                if (isUnitHeading(t.text, unit)) return true;
        }
        return false;
    }
    pc::Frame frame()
    {
        pc::Frame f;
        pc.machine.video->present(f);
        return f;
    }
};

} // namespace kvtest
