// The dialogs' scripted screen with the five device records at their defaults, the meter and the label
// tables, and a DOS drive C:, for tests of what a user drives through popups, menus and number entries.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/record_defaults.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "display/crosshair.h"
#include "screen/screen_layout.h"
#include "instrument/instrument_tables.h"
#include "platform/dos.h"
#include "support/display/screen_effects.h"
#include "ui/dialog_fixture.h"
#include "support/model/default_records.h"

namespace kvtest {

// A key of a typed sequence: a plain character, or an extended scan code.
struct Key {
    uint8_t code;
    bool extended = false;
};
inline Key ext(uint8_t scanCode) { return {scanCode, true}; }
inline const Key enter{13}, esc{27};
inline std::vector<Key> chars(std::string_view text)
{
    std::vector<Key> keys;
    for (char c : text) keys.push_back({uint8_t(c)});
    return keys;
}
inline std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::vector<Key> operator+(std::vector<Key> a, Key b)
{
    a.push_back(b);
    return a;
}
inline std::vector<Key> operator+(Key a, const std::vector<Key>& b) { return std::vector<Key>{a} + b; }
inline std::vector<Key> operator+(Key a, Key b) { return std::vector<Key>{a, b}; }
// Text typed into an entry and accepted.
inline std::vector<Key> entry(std::string_view text) { return chars(text) + enter; }
// n presses of Down.
inline std::vector<Key> down(int n) { return std::vector<Key>(size_t(n), ext(kDown)); }

struct RecordScreen : DialogScreen {
    RecordScreen() : driveC(std::filesystem::temp_directory_path() / ("kv_commands_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                                                                       std::to_string(serial()++)))
    {
        std::filesystem::create_directories(driveC);
        machine.dos = std::make_shared<pc::Dos>(clock);
        machine.dos->mapDrive('C', driveC);
        machine.dos->setCurrentDrive('C');
        kvtest::allocateDefaultRecords();
        kv::buildLabelTables();
        kv::setDigitThickness(6);
        kv::resetMeterDisplay();
        kv::resetVoltMeasurements();
        // The meter's drawing shows in the calls under the names of the operations that drew it.
        kvtest::logMeterTexts(machine, calls);
        calls.clear();
    }
    ~RecordScreen()
    {
        kv::freeProgramMemory();
        std::error_code ignored;
        std::filesystem::remove_all(driveC, ignored);
    }

    // Makes a device current and gives its record.
    kv::DeviceRecord& device(int d)
    {
        kv::shared.currentDevice = int16_t(d);
        return kv::currentRecord();
    }
    // Keys played one by one while the command runs.
    void play(const std::vector<Key>& keys)
    {
        for (const Key& k : keys)
            then([this, k] { k.extended ? extended(k.code) : key(k.code); });
    }
    // Runs a command with the keys a user presses; fails the test when it waited for more.
    void drive(const std::vector<Key>& keys, const std::function<void()>& command)
    {
        play(keys);
        EXPECT_TRUE(run(command)) << "the command waited for input the user never gave";
        noteMeterRefresh(calls);
    }
    size_t count(std::string_view name) const { return size_t(std::count(calls.begin(), calls.end(), std::string(name))); }
    // Whether a crosshair readout of the current device was written as it reads now.
    bool drewReadouts() const
    {
        const kv::DeviceRecord* r = kv::currentRecordIfAny();
        if (r == nullptr) return false;
        const kv::ReadoutTexts t = kv::readoutTexts(kv::DeviceKind(kv::shared.currentDevice), *r);
        for (const std::string* text : {&t.horizontal, &t.channel1, &t.channel2})
            if (*text != kv::kReadoutKept && !text->empty() && drew(*text)) return true;
        return false;
    }
    // Puts the current device's crosshair on the screen with its horizontal line on row 44 of the graticule.
    void showCrosshair()
    {
        kv::buildScreenLayout(kv::ScreenClass::large, kv::AddressScheme::egaVga, 0xA000);
        kv::DeviceRecord& r = kv::currentRecord();
        r.crosshairColumn = 250, r.crosshairRow = 44;
        kv::toggleCrosshair();
    }
    // The crosshair of showCrosshair is on the screen once: taking it off leaves its row bare.
    bool crosshairShownOnce()
    {
        const int y = kv::screenLayout.top + 44;
        const int on = machine.video->pixel(100, y);
        kv::toggleCrosshair();
        const int off = machine.video->pixel(100, y);
        kv::toggleCrosshair();
        return (on & 8) != 0 && (off & 8) == 0;
    }
    // Calls whose name starts with prefix, in order.
    std::vector<std::string> callsStartingWith(std::string_view prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& c : calls)
            if (c.starts_with(prefix)) found.push_back(c);
        return found;
    }

    static int& serial()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path driveC;
};

} // namespace kvtest
