// The program's machine for the fuzz targets: one virtual PC with graphics up, the program's memory and
// label tables, the five records at their defaults, and a host that answers every message box with Enter.
// A target writes its bytes where the program expects the file, calls the program's own reader and then
// does what a user would do next.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/device_defaults.h"
#include "app/device_switch.h"
#include "display/crosshair.h"
#include "instrument/instrument_tables.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "platform/keyboard.h"
#include "screen/graphics_setup.h"
#include "support/app/program_machine.h"

namespace kvfuzz {

struct FuzzMachine {
    kvtest::ProgramMachine pc;
    long pumpsLeft = 0;
    std::deque<pc::KeyStroke> following; // keys typed one at a time whenever the program finds none
    pc::KeyStroke fallback{13, 0x1C};    // then this one, again and again

    FuzzMachine()
    {
        if (!kv::initGraphics() || !kv::allocateProgramMemory()) {
            std::fprintf(stderr, "the fuzz machine did not start\n");
            std::abort();
        }
        kv::buildLabelTables();
        // Every wait for a key gets Enter; a reader still waiting after this many polls hangs.
        pc.host.onPump = [this] {
            if (--pumpsLeft < 0) {
                std::fprintf(stderr, "the program still waits for input\n");
                std::abort();
            }
            if (pc.machine.keyboard.pending() != 0) return;
            if (following.empty()) {
                pc.machine.keyboard.push(fallback);
            } else {
                pc.machine.keyboard.push(following.front());
                following.pop_front();
            }
        };
    }

    // Before each input: the records at their defaults, the keyboard empty, LIVE current. The screen stays
    // as the last input left it; unless the target keeps it (its input changes no record), the next device
    // shown is built whole, since the records under the screen changed.
    void fresh(bool keepScreen)
    {
        pumpsLeft = 200000;
        following.clear();
        fallback = {13, 0x1C};
        while (pc.machine.keyboard.pending() != 0) pc.machine.keyboard.biosReadKey();
        kv::loadDefaults();
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Live);
        if (!keepScreen) kv::shared.previousDevice = 0;
    }

    void writeFile(const std::string& name, const uint8_t* data, size_t size) const
    {
        std::ofstream(pc.driveC / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    void removeFile(const std::string& name) const
    {
        std::error_code ec;
        std::filesystem::remove(pc.driveC / name, ec);
    }

    // Shows one device as the device menu would, going from the device on the screen, and moves its
    // crosshair about. Showing the device already there builds its screen anew, as a refresh does.
    void showDevice(kv::DeviceKind kind)
    {
        if (kv::shared.previousDevice == int16_t(kind)) kv::shared.previousDevice = 0;
        kv::shared.currentDevice = int16_t(kind);
        kv::switchDevice(false, false);
        if (kv::isTraceDevice(kind)) {
            kv::crosshairKey(kv::kCrosshairRight);
            kv::crosshairKey(kv::kSetReferenceR);
            kv::crosshairKey(kv::kCrosshairLeft);
        }
    }
    // For a target whose input changes no record: the device's screen is built by the first input that
    // asks for it and kept for the inputs after it.
    void keepShowing(kv::DeviceKind kind)
    {
        kv::shared.currentDevice = int16_t(kind);
        kv::switchDevice(false, false); // only the mouse areas when the device is already on the screen
    }
    // Every device in the device menu's order, each switched to from the one before.
    void showEveryDevice()
    {
        for (int16_t d = 1; d <= 5; ++d) showDevice(kv::DeviceKind(d));
    }
};

// The machine is built once per process and made fresh for each input (see fresh).
inline FuzzMachine& machine(bool keepScreen = false)
{
    static FuzzMachine* m = new FuzzMachine; // lives to the end: the program's records outlive any input
    m->fresh(keepScreen);
    return *m;
}

} // namespace kvfuzz
