// The globals that several subsystems read and write, kept in one record so that who owns what stays visible.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kv {

struct DeviceRecord;

// The port base kept in the program image behind the installation marker (instrument link).
uint16_t builtInInstrumentPort();

// Device kinds, as stored in records and files.
enum class DeviceKind : int16_t { Live = 1, Hold = 2, Spectrum = 3, Volt = 4, Trans = 5 };

// The devices that draw traces on the graticule: all but the voltmeter (and no device at all).
constexpr bool isTraceDevice(DeviceKind d)
{
    return d == DeviceKind::Live || d == DeviceKind::Hold || d == DeviceKind::Spectrum || d == DeviceKind::Trans;
}

struct SharedState {
    int16_t currentDevice = 1;                // the current DeviceKind, 1..5
    std::array<DeviceRecord*, 6> recordOf{};  // [1..5]: the five device records; [0] unused
    bool startRequested = false;              // one measurement requested (ONE SHOT, START, command line)
    bool autoDiskOnStart = false;             // command line "START": begin automatic disk writing at once
    int16_t selectedItem = 1;                 // selected key of the on-screen key panel, 1-based
    bool keypadToggle = true;                 // which handler receives numeric-keypad digits
    uint16_t instrumentPort = builtInInstrumentPort(); // base I/O address of the instrument's parallel port
    bool slowIo = false;                      // repeat every link port access 10 times
    int32_t tickCount = 0;                    // timer ticks (about 18.2 per second), kept by the 1Ch hook
    int32_t tickCount2 = 0;                   // second tick counter, reset and read by acquisition waits
    bool printScreenEnabled = true;           // a print-screen request may be filed
    bool printScreenRequested = false;        // filed by the print-screen hook, served by the next input poll
    int16_t exitMessage = 0;                  // 0 none, 1 out of memory, 2 no graphics device, 3 driver error
    int16_t dataFileFormat = 1;               // data-file format: 1 or 2
    int16_t previousDevice = 0;               // device whose screen is shown; 0 or -1: none, the next switch builds all
    std::string commandLineDataFile;          // command line parameter 4: data file for auto-disk writing on START
};

extern SharedState shared;

} // namespace kv
