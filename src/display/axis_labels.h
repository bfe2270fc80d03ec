// The scale values around the graticule and the six-character readout formatter.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "model/device_record.h"

namespace kv {

// A channel's vertical scale as drawn: what the change test compares.
struct ChannelLabels {
    double perDivision = 0; // value of one division
    double centre = 0;      // value at the centre line
    std::string unit;       // unit text without prefix, up to 5 characters
    bool ac = false;        // coupling: true AC ("~"), false DC ("=")
    bool operator==(const ChannelLabels&) const = default;
};

struct LabelState {
    std::array<ChannelLabels, 2> drawn{};   // per channel, the scale last drawn
    int16_t drawnMode = 0;                  // channel mode the labels were drawn for; 0 forces a redraw
    std::array<double, 5> horizontal{};     // values at columns 0, 125, 250, 375, 500 (seconds or hertz)
};

extern LabelState labelState;

// Start-up: nothing drawn yet.
void resetLabelState();

// A readout value in six characters and a unit prefix: blank, 'm' (×1000) or µ (×10^6; 'u' on the
// Hercules card). Used by the crosshair readouts and the transient recorder.
struct Readout {
    std::string text; // six characters at most: a blank before a value that is not negative
    char prefix = ' ';
};
Readout formatReadout(double value);

// The scale of one channel (1, 2) of a record on the current device, as drawVerticalLabels would draw it.
ChannelLabels channelLabels(const DeviceRecord& record, int channel);

// Draws the channel labels of LIVE, HOLD, SPECTRUM and TRANS beside the graticule for the record's
// channel mode; a channel whose scale, unit, coupling and mode are as last drawn is left alone. Called
// after changes of range, gain, position, units, coupling, channel mode or device.
void drawVerticalLabels(const DeviceRecord& record);

// The channel labels of the current device: drawVerticalLabels of its record for LIVE, HOLD, SPECTRUM and
// TRANS, the range headings for VOLT; nothing before the records exist. Called by the channel settings,
// the mouse areas, the device switch, the scope commands and the key dispatch after a scale change.
void updateLabels();

// Fills labelState.horizontal for a time axis (LIVE, HOLD, TRANS): time base index, magnification,
// window start (clamped here), display position in quarter screens and channel mode. Also used by the
// print header.
void computeHorizontalValues(int timeBase, int magnification, int windowStart, int32_t position, int channelMode);
// Fills labelState.horizontal for SPECTRUM's frequency axis from its record (and HOLD's when the spectrum
// came from the HOLD record).
void computeSpectrumValues(const DeviceRecord& spectrum);

// Writes the values along the bottom of the current device (nothing for VOLT), then refreshes the cursor
// readouts. Called after changes of time base, magnification, window or position and after a device switch.
void drawHorizontalLabels();

// "Page " and viewPosition / 4 (quarter pages of 125 samples) at the page-text place of the upper label
// row; blankPageText clears the place. Called by the device switch, the paging keys and the recorder.
void drawPageText(int32_t viewPosition);
void blankPageText();

} // namespace kv
