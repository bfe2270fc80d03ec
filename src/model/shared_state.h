// What every layer of the program shares: the current device, the device records, the timer's tick counters
// and the reason the program ends. Every other global lives in the record of the module that owns it.
#pragma once
#include <array>
#include <cstdint>

namespace kv {

struct DeviceRecord;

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
    int32_t tickCount = 0;                    // timer ticks (about 18.2 per second), kept by the 1Ch hook
    int32_t tickCount2 = 0;                   // second tick counter, reset and read by acquisition waits
    int16_t exitMessage = 0;                  // 0 none, 1 out of memory, 2 no graphics device, 3 driver error
    int16_t previousDevice = 0;               // device whose screen is shown; 0 or -1: none, the next switch builds all
};

extern SharedState shared;

// Interrupt 1Ch: counts one tick in tickCount and tickCount2 (about 18.2 per second); hooked at start-up.
void timerTickHandler();

} // namespace kv
