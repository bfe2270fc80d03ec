// The option menus of the devices: channel mode, frequency range and centre frequency, the recorder's
// measure mode, WRITE DISK and READ DISK of a measurement, and GO TO SAMPLE of the recorder.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "model/device_record.h"

namespace kv {

// What the option menus ask of the layers above them; set by the program at start-up, each may be null.
struct ModeOptionHooks {
    void (*titleLine)() = nullptr;           // the title above the graticule: device and channel mode
    void (*pageText)(int32_t viewPosition) = nullptr; // "Page " and viewPosition / 4 on the upper label row
    void (*transFileLine)() = nullptr;       // TRANS: the data file's name, sample time and count
};
extern ModeOptionHooks modeOptionHooks;

// The channel-mode labels 1 … 6 of the "MEASURE MODE" popup.
inline constexpr std::array<std::string_view, 6> kChannelModeLabels = {"CH 1", "CH 2", "CHOP", "ADD", "COMPARE", "X-Y PLOT"};
// The CENTER FREQ. popup of VOLT and TRANS; item 10 is AUTO FREQ.
inline constexpr std::array<std::string_view, 10> kCentreFrequencyLabels = {
    "     10 Hz", "     50 Hz", "    100 Hz", "    500 Hz", "   1000 Hz", "   5000 Hz", "  10000 Hz", "  50000 Hz", " 100000 Hz", "AUTO FREQ"};
inline constexpr int16_t kAutoFrequency = 10;
// The recorder's measure modes 1 … 5.
inline constexpr std::array<std::string_view, 5> kTransModeLabels = {"MOMENTAL", "TRUE RMS", "MEAN VALUE", "MAX VALUE", "MIN VALUE"};

// MODE of LIVE, HOLD, SPECTRUM and TRANS (VOLT: nothing): preset 0 opens the "MEASURE MODE" popup (channel
// modes 1 … 6 for LIVE, 1 … 5 otherwise), 1 … 7 sets that mode without asking; what depends on the mode is
// redrawn. Called by the dispatch and by a click on the channel-mode label.
void chooseChannelMode(int preset);
// FREQUENCY of SPECTRUM (the 18 frequency ranges) and CENTER FREQ. of VOLT and TRANS (with AUTO FREQ);
// LIVE and HOLD: nothing. The next acquisition uses the choice.
void chooseFrequency();
// MEAS. MODE of TRANS: MOMENTAL … MIN VALUE; a sample time too short for the mode is raised.
void chooseTransMode();
// WRITE DISK: asks for a name (no extension), asks before overwriting, and writes the measurement with its
// settings file; name (the record's data file name) becomes the name written, and the record's shown
// file name follows (VOLT keeps its own).
void writeDisk(Str<50>& name);
// READ DISK: chooses a .DAT file in the browser, asks, and reads it with its settings into the current
// device; an accepted file becomes name and the shown file name, and LIVE is frozen on it.
void readDisk(Str<50>& name);
// GO TO of TRANS: the sample at the middle of the screen is entered and the view moves there.
void goToSample();

} // namespace kv
