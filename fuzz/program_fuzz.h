// The program's machine for the fuzz targets: one virtual PC with graphics up, the program's memory and
// label tables, the five records at their defaults, and a host that answers every message box with Enter.
// A target writes its bytes where the program expects the file, calls the program's own reader and then
// does what a user would do next.
#pragma once
#include <array>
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

// The five device records and the current device, to compare before and after a reader.
struct Records {
    std::array<kv::DeviceRecord, 5> records;
    int16_t currentDevice = 0;
    bool operator==(const Records&) const = default;
};
inline Records takeRecords()
{
    Records r;
    for (int16_t d = 1; d <= 5; ++d) r.records[size_t(d - 1)] = kv::recordOf(kv::DeviceKind(d));
    r.currentDevice = kv::shared.currentDevice;
    return r;
}
// A file the reader refused must leave every record as it was.
inline void requireUnchanged(const Records& before, const char* reader)
{
    if (takeRecords() == before) return;
    std::fprintf(stderr, "%s refused the file but changed the records\n", reader);
    std::abort();
}

struct FuzzMachine {
    kvtest::ProgramMachine pc;
    long pumpsLeft = 0;
    std::deque<pc::KeyStroke> following; // keys typed one at a time whenever the program finds none
    pc::KeyStroke fallback{13, 0x1C};    // then this one, again and again
    bool screenKept = false;             // the screen is keepShowing's, drawn from screenRecords
    Records screenRecords;
    kv::GraphicsState startGraphics;     // the colours as the graphics set-up chose them

    FuzzMachine()
    {
        if (!kv::initGraphics() || !kv::allocateProgramMemory()) {
            std::fprintf(stderr, "the fuzz machine did not start\n");
            std::abort();
        }
        kv::buildLabelTables();
        startGraphics = kv::graphicsState;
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

    // Before each input: the records at their defaults, the keyboard empty, LIVE current. A screen built
    // by keepShowing from the records as they are now stays for the next input when that input changed no
    // record (a refused file, a font, a document); any other screen is built whole by the next device
    // shown. So an input starts from the same state whatever came before it, and only inputs whose data
    // reach the devices pay for drawing them.
    void fresh()
    {
        pumpsLeft = 200000;
        following.clear();
        fallback = {13, 0x1C};
        while (pc.machine.keyboard.pending() != 0) pc.machine.keyboard.biosReadKey();
        const int16_t onScreen = kv::shared.previousDevice;
        const bool keep = screenKept && takeRecords() == screenRecords;
        kv::loadDefaults(); // LIVE current, no device on the screen
        if (keep) kv::shared.previousDevice = onScreen;
        else screenKept = false;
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
        screenKept = false;
    }
    // Makes the device current with its screen as the records draw it, built only when another screen is
    // there (see fresh); for a reader that needs its device before it reads.
    void keepShowing(kv::DeviceKind kind)
    {
        kv::shared.currentDevice = int16_t(kind);
        kv::switchDevice(false, false); // only the mouse areas when the device is already on the screen
        screenKept = true;
        screenRecords = takeRecords();
    }
    // Every device in the device menu's order, each switched to from the one before.
    void showEveryDevice()
    {
        for (int16_t d = 1; d <= 5; ++d) showDevice(kv::DeviceKind(d));
    }
};

// The machine is built once per process and made fresh for each input (see fresh).
inline FuzzMachine& machine()
{
    static FuzzMachine* m = new FuzzMachine; // lives to the end: the program's records outlive any input
    m->fresh();
    return *m;
}

} // namespace kvfuzz
