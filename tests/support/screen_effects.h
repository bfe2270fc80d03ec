// What the key panel and the trace refresh leave on the screen, written into a test's log of calls, so
// that tests of the core can see them in order with the entry points still pending.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/record_access.h"
#include "display/axis_labels.h"
#include "display/screen_layout.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "ui/input.h"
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
    for (int y = kv::screenLayout.firstTraceRow; y <= kv::screenLayout.lastTraceRow; ++y) {
        if (machine.video->pixel(x, y) == 0) continue;
        drawn = true;
        pc::putPixel(x, y, 0);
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

} // namespace kvtest
