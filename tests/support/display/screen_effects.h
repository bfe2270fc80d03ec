// What the key panel and the trace refresh leave on the screen, written into a test's log of calls, so
// that tests of the commands and devices can see them in order with the other calls they log.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model/record_access.h"
#include "display/axis_labels.h"
#include "screen/graphics_setup.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "screen/screen_layout.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "screen/input.h"
#include "ui/key_panel.h"

namespace kvtest {

// Logs each text written into the key panel as "writeKeyLabel <key> <text>", the key found by the panel's
// hit test at the text's top row (texts of the current device's panel only).
inline void logKeyLabels(pc::Machine& machine, std::vector<std::string>& log)
{
    machine.video->textObserver = [&log](int x, int y, int, int, int, std::string_view text) {
        const kv::DeviceRecord* record = kv::currentRecordIfAny();
        if (!record || y <= pc::getMaxY() - 52) return;
        const int key = kv::panelKeyAt(*record, kv::MouseSample{0, int16_t(x), int16_t(y - 8)});
        log.push_back("writeKeyLabel " + std::to_string(key) + " " + std::string(text));
    };
}

// A trace refresh on a screen without graticule leaves a trace in every column. When column 5 shows
// one, logs "refreshTraces" and clears the column, so that the next refresh shows again.
inline void logTraceRefresh(pc::Machine& machine, std::vector<std::string>& log)
{
    const int x = kv::kGraticuleLeft + 5;
    bool drawn = false;
    // With colour the crosshair lives in a plane of its own (8), which no trace draws in.
    const int crosshairPlane = kv::graphicsState.colourDisplay ? 8 : 0;
    for (int y = kv::screenLayout.firstTraceRow; y <= kv::screenLayout.lastTraceRow; ++y) {
        const int p = machine.video->pixel(x, y);
        if ((p & ~crosshairPlane) == 0) continue;
        drawn = true;
        pc::putPixel(x, y, p & crosshairPlane);
    }
    if (drawn) log.emplace_back("refreshTraces");
}

// Whether a drawn text is the unit heading that the vertical labels write above a channel's column: a
// prefix (blank or 'm') and the unit text filled to five characters, e.g. "mV    ".
inline bool isUnitHeading(std::string_view text, std::string_view unit)
{
    std::string padded(unit);
    padded.resize(5, ' ');
    return text.size() == 6 && (text[0] == ' ' || text[0] == 'm') && text.substr(1) == padded;
}

// The unit a channel's heading shows for a record: the label's unit, with kilo-ohm written out.
inline std::string headingUnit(const kv::DeviceRecord& r, int channel)
{
    const kv::ChannelLabels labels = kv::channelLabels(r, channel);
    const std::string_view unit = labels.unit;
    return std::string(unit == "KO" ? std::string_view("KOhm") : unit);
}

// Names the meter drawing a text stands for: "drawMeterScreen" (the meter's title), "drawRangeHeadings" (a
// channel's range heading at its place), "drawMeterHeadings" (a measurement name at a heading place); each
// logged once however many texts it draws in a row. Other texts log nothing.
inline void noteMeterText(std::vector<std::string>& log, int x, int y, std::string_view text)
{
    auto once = [&log](const char* name) {
        if (log.empty() || log.back() != name) log.emplace_back(name);
    };
    const kv::MeterLayout& m = kv::meter.layout;
    if (text == "Digital multimeter") {
        log.emplace_back("drawMeterScreen");
    } else if (y == m.top + 5 * kv::screenLayout.textUnit && (x == 308 || x == 592)) {
        once("drawRangeHeadings");
    } else if ((x == 38 + 16 || x == 321 + 16) && std::find(m.headingRow.begin() + 1, m.headingRow.end(), y) != m.headingRow.end()) {
        once("drawMeterHeadings");
    }
}

// Logs "refreshMeter" when a meter refresh drew display 1 since the last look (its top display is drawn by
// every refresh that is not abandoned), and makes the next refresh draw it again.
inline void noteMeterRefresh(std::vector<std::string>& log)
{
    if (kv::voltMeasurements.lastDrawn[1] == kv::kNeverDrawn) return;
    log.emplace_back("refreshMeter");
    kv::invalidateDisplay(1);
}

// Adds noteMeterText to the texts the machine already observes, each after the meter refresh before it.
inline void logMeterTexts(pc::Machine& machine, std::vector<std::string>& log)
{
    auto previous = machine.video->textObserver;
    machine.video->textObserver = [&log, previous](int x, int y, int h, int v, int colour, std::string_view text) {
        noteMeterRefresh(log);
        if (previous) previous(x, y, h, v, colour, text);
        noteMeterText(log, x, y, text);
    };
}

} // namespace kvtest
