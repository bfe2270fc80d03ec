// Sample records turned into traces on the graticule: column tables, trace tables and the sweeps of every
// channel mode, for LIVE, HOLD, SPECTRUM and TRANS.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "model/device_record.h"
#include "screen/screen_layout.h"

namespace kv {

// Channel modes of the scope devices (DeviceRecord::channelMode).
enum class ChannelMode : int16_t { ch1 = 1, ch2 = 2, chop = 3, add = 4, compare = 5, xyPlot = 6, alternate = 7 };

// The four traces: channel 1 and 2 live, channel 1 and 2 reference (index 0 … 3 of the tables).
inline constexpr int kLive1 = 0, kLive2 = 1, kReference1 = 2, kReference2 = 3;
inline constexpr int kTraceTableSize = 506; // entries 0 … 505; columns 1 … 500 are used

using ColumnTable = std::array<int16_t, kTraceTableSize>;

// How a scope sweep was set up: the same set-up erases and draws the same traces in the same planes
// through the same address tables.
struct SweepSetUp {
    uint64_t adapter = 0;                             // the adapter drawn on (pc::Video::instance)
    ScreenClass screenClass = ScreenClass::large;     // the screen layout's class …
    AddressScheme addressing = AddressScheme::egaVga; // … memory layout …
    uint16_t videoSegment = 0;                        // … and segment, which fix its address tables
    bool colourDisplay = false;                       // one plane per channel
    uint8_t mapMask = 0;                              // one layer for all: the planes written
    uint8_t readMap = 0;                              // one layer for all: the plane read
    bool channel1 = false, channel2 = false;          // the channels swept
    bool withReference = false;                       // the references drawn
    bool operator==(const SweepSetUp&) const = default;
};

// What the last scope sweep left on the screen. While no byte of video memory has been written since (the
// adapter's count of changes stands where the sweep left it) and the next sweep is set up the same way on
// the same trace tables, a column whose new segments are the ones that sweep drew is already what the
// next sweep would make of it, and is passed over without reading it back.
struct SweepMemo {
    bool valid = false;                  // a sweep is recorded
    SweepSetUp setUp;                    // how it was set up
    uint64_t changes = 0;                // the adapter's count of changes when it ended
    std::array<ColumnTable, 4> traceY{}; // the trace tables it left
};

struct TraceState {
    std::array<ColumnTable, 4> columns{};    // sample value of each column 1 … 500, per trace
    std::array<ColumnTable, 4> traceY{};     // y where each drawn trace entered column c (X-Y: x and y of the points)
    std::array<double, 2> traceBase{};       // per channel: y of the zero code after position and gain
    std::array<double, 2> traceScale{};      // per channel: sample units per pixel, negative for an upright trace
    std::array<double, 2> rowStep{};         // per channel: 1 / traceScale, pixels per sample unit
    std::array<int16_t, 4> currentY{};       // per trace: the y the next column starts from
    bool channel1Drawn = false;              // traces 1 and 3 are on the graticule
    bool channel2Drawn = false;              // traces 2 and 4 are on the graticule
    bool xyDrawn = false;                    // an X-Y plot is on the graticule
    int16_t sweepColumn = 1;                 // the TRANS roll's next column, 1 … 499
    SweepMemo lastSweep;                     // what the last scope sweep left on the screen
};

extern TraceState traceState;

// Start-up: every trace table on the centre line, every column table at the zero code; nothing drawn.
void resetTraceBuffers();
// Start-up: the trace and label modules' per-run globals to their defaults.
void resetDisplayGlobals();

// Called by refreshDeviceDisplay for LIVE, HOLD, SPECTRUM and TRANS: computes the channel scaling of the
// current record and draws its channel mode with its reference display. Nothing for VOLT.
void refreshTraces();
// Builds the column tables the mode needs and sweeps them onto the screen; removes first whatever the
// previous mode left that this one does not draw. Ends with all planes selected.
void drawChannelMode(int channelMode, bool withReference);
// Fills the live and reference column tables of one channel (1, 2) for the current device.
void buildColumns(int channel);
// The record's magnified window start, kept within 0 … 500 − 500/m (m its magnification, at least 1).
int magnificationWindowStart(const DeviceRecord& record);
// Computes traceBase and traceScale of both channels from a record (SPECTRUM's linear channels sit on the
// graticule bottom).
void computeChannelScaling(const DeviceRecord& record, bool spectrum);
// Screen row of a sample value of a channel (1, 2) with the current scaling, unrounded and unclamped.
double sampleRow(int channel, int value);
// Erases every trace on the graticule without drawing new ones (WIPE SCREEN and the mode changes).
void wipeTraces();
// TRANS: scaling and first y of each trace from column 1, sweep column 1. Called by the recorder before
// a roll starts.
void prepareRoll();
// TRANS: draws the column at the sweep column from column entries c and c + 1 and advances; the caller
// has put the newest sample into entry sweepColumn + 1. hideMouse allows taking the cursor off.
void rollStep(bool hideMouse);

} // namespace kv
