// The option menus of the devices: channel mode, frequency range and centre frequency, the recorder's
// measure mode, WRITE DISK, READ DISK and GO TO SAMPLE.
#include "modes/mode_options.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "display/axis_labels.h"
#include "display/crosshair.h"
#include "display/display_refresh.h"
#include "display/scope_markers.h"
#include "display/trace_render.h"
#include "display/volt_measurements.h"
#include "filemgr/file_browser.h"
#include "files/data_files.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "instrument/instrument_tables.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "model/record_limits.h"
#include "model/shared_state.h"
#include "ui/dialogs.h"
#include "ui/panel_labels.h"
#include "ui/popup.h"

namespace kv {

// Starts with every hook null; each call below checks its hook first, so a hook left unset is
// simply skipped.
ModeOptionHooks modeOptionHooks;

namespace {

// Channel mode 6, the "X-Y PLOT" item of kChannelModeLabels, and transMode 1, the "MOMENTAL" item
// of kTransModeLabels.
constexpr int16_t kXyPlot = 6;
constexpr int16_t kMomental = 1;
// The largest magnifiedStart a TRANS record keeps after READ DISK.
constexpr int kLastMagnifiedStart = 431;
// viewPosition counts quarter pages of 125 samples each: position p puts sample (p + 2) · 125 at
// the middle of the screen in GO TO SAMPLE.
constexpr int kSamplesPerQuarter = 125;

void titleLine()
{
    if (modeOptionHooks.titleLine) modeOptionHooks.titleLine();
}
void pageText(int32_t viewPosition)
{
    if (modeOptionHooks.pageText) modeOptionHooks.pageText(viewPosition);
}

// The horizontal labels are drawn first, then updateLabels brings the other labels up to date.
void axisLabels()
{
    drawHorizontalLabels();
    updateLabels();
}

// The default directory of a device's data files.
int dataDirectoryOf(DeviceKind device)
{
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold: return 2;
    case DeviceKind::Spectrum: return 3;
    case DeviceKind::Volt: return 4;
    case DeviceKind::Trans: return 5;
    }
    // Reached only for a value outside the enumeration; it falls back to the LIVE and HOLD
    // directory.
    return 2;
}

std::string withoutLeadingBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    // Empty text or text of blanks only gives an empty string.
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// A path with the leading blanks of its directory and of its name removed, at most 50 characters.
std::string tidyPath(std::string_view path)
{
    // For example, a directory part "  A:\" and a name part " X1" give "A:\X1"; blanks inside
    // either part stay.
    std::string joined = withoutLeadingBlanks(directoryPart(path)) + withoutLeadingBlanks(namePart(path));
    // Cuts only a longer path and never pads a shorter one.
    joined.resize(std::min(joined.size(), kPathLength));
    return joined;
}

// The last page a TRANS record of n samples can show: two quarter pages before its end, never below 0.
int32_t lastTransPage(int n) { return std::max(0, n / kSamplesPerQuarter - 2); }

// The whole screen of a trace device after its data changed under it: traces, markers, title, labels,
// readouts and key panel.
void redrawTraceScreen(DeviceKind device, DeviceRecord& r)
{
    wipeTraces();
    drawPositionMarkers(device, r);
    titleLine();
    refreshDeviceDisplay();
    axisLabels();
    refreshReadouts(79);
    updateStaticLabels(r);
    updateStateLabels(r);
}

} // namespace

void chooseChannelMode(int preset)
{
    // Without a current record there is nothing to set, and no popup opens.
    if (currentRecordIfAny() == nullptr) return;
    const auto device = DeviceKind(shared.currentDevice);
    int count = 5;
    switch (device) {
    case DeviceKind::Live: count = 6; break;
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: break;
    case DeviceKind::Volt: return;
    }
    DeviceRecord& r = currentRecord();
    // The record as it was, kept to see whether the mode changed and to erase the markers at their
    // old places.
    const DeviceRecord copy = r;
    // A preset outside 0 … 7 changes nothing, so the check below returns without redrawing.
    if (preset >= 1 && preset <= 7) {
        r.channelMode = int16_t(preset);
    } else if (preset == 0) {
        const std::span<const std::string_view> labels(kChannelModeLabels.data(), size_t(count));
        // The popup opens on the current mode, clamped into the items offered, so mode 6 shows as
        // item 5 outside LIVE.
        const PopupChoice c = popupList(popupPosition(popupSlot::kChannelMode), std::clamp<int>(r.channelMode, 1, count),
                                        kJustifyLeft, labels, "MEASURE MODE", "");
        if (!c.cancelled) r.channelMode = int16_t(c.index);
    }
    // A cancelled popup or a preset equal to the current mode redraws nothing.
    if (r.channelMode == copy.channelMode) return;
    switch (device) {
    case DeviceKind::Live:
        axisLabels();
        refreshReadouts(79);
        // A frozen LIVE screen is redrawn here because no new acquisition will redraw it.
        if (r.frozen) refreshDeviceDisplay();
        titleLine();
        // X-Y PLOT places the level markers elsewhere.
        if (r.channelMode == kXyPlot || copy.channelMode == kXyPlot) {
            // Only a change into or out of X-Y PLOT moves the markers; the old ones go first,
            // drawn from the copy.
            erasePositionMarkers(device, copy);
            drawPositionMarkers(device, r);
            refreshDeviceDisplay();
        }
        break;
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
        axisLabels();
        refreshReadouts(79);
        refreshDeviceDisplay();
        titleLine();
        break;
    case DeviceKind::Trans:
        refreshReadouts(79);
        refreshDeviceDisplay();
        titleLine();
        break;
    case DeviceKind::Volt: break;
    }
}

void chooseFrequency()
{
    if (currentRecordIfAny() == nullptr) return;
    const auto device = DeviceKind(shared.currentDevice);
    DeviceRecord& r = currentRecord();
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold: return;
    case DeviceKind::Spectrum: {
        // Outside CH 1 and COMPARE the top range is not reached (the converters are not interleaved):
        // its item shows the label of the range below, which is what the device then measures.
        std::array<std::string_view, 18> labels{};
        // The table's entries 1 … 18 are the popup's items 1 … 18.
        for (size_t i = 0; i < labels.size(); ++i) labels[i] = tables.frequencyLabel[i + 1];
        // Modes other than 1 (CH 1) and 5 (COMPARE) get the label of range 17 on item 18.
        if (r.channelMode != 1 && r.channelMode != 5) labels[17] = labels[16];
        r.timeBase = int16_t(popupList(popupPosition(popupSlot::kSpectrumFrequency), std::clamp<int>(r.timeBase, 1, 18),
                                       kJustifyLeft, labels, "FREQUENCY", "")
                                 .index);
        axisLabels();
        return;
    }
    case DeviceKind::Volt: {
        const DeviceRecord before = r;
        // The popup opens on AUTO FREQ (item 10) when the automatic mode is on, otherwise on
        // timeBase clamped to 1 … 9.
        const int16_t initial = r.voltFrequencyMode ? kAutoFrequency : int16_t(std::clamp<int>(r.timeBase, 1, 9));
        const PopupChoice c = popupList(popupPosition(popupSlot::kCentreFrequency), initial, kJustifyLeft,
                                        kCentreFrequencyLabels, "CENTER FREQ.", "");
        if (!c.cancelled) {
            // AUTO FREQ keeps the centre frequency for the measurements that need one.
            if (c.index == kAutoFrequency) {
                r.voltFrequencyMode = 1;
            } else {
                r.voltFrequencyMode = 0;
                r.timeBase = int16_t(c.index);
            }
        }
        // Runs whether or not the popup was cancelled; it is given the record as it was and as it
        // is now.
        restartChangedDisplays(before, r);
        axisLabels();
        return;
    }
    case DeviceKind::Trans: {
        const int16_t before = r.timeBase;
        r.timeBase = int16_t(popupList(popupPosition(popupSlot::kCentreFrequency), std::clamp<int>(r.timeBase, 1, 10),
                                       kJustifyLeft, kCentreFrequencyLabels, "CENTER FREQ.", "")
                                 .index);
        // An unchanged timeBase or the MOMENTAL mode leaves the sample time alone.
        if (r.timeBase == before || r.transMode == kMomental) return;
        // d is 1 for item 1 (10 Hz) and 0 otherwise; timeBase 1 with sampleTime 1 gives 1 < 1.5,
        // so sampleTime becomes 2, and timeBase 3 with sampleTime 0.2 gives 1.
        const double d = r.timeBase == 1 ? 1 : 0;
        if (double(r.sampleTime) < d + 0.5) {
            r.sampleTime = d + 1;
            axisLabels();
        }
        return;
    }
    }
}

void chooseTransMode()
{
    if (currentRecordIfAny() == nullptr || DeviceKind(shared.currentDevice) != DeviceKind::Trans) return;
    DeviceRecord& r = currentRecord();
    const int16_t before = r.transMode;
    r.transMode = int16_t(popupList(popupPosition(popupSlot::kTransMeasureMode), std::clamp<int>(r.transMode, 1, 5),
                                    kJustifyLeft, kTransModeLabels, "MEASURE MODE", "")
                              .index);
    if (r.transMode == before || r.transMode == kMomental) return;
    // The same test as for a new centre frequency, but a short sample time is raised to d + 0.5:
    // timeBase 1 with sampleTime 1 becomes 1.5.
    const double d = r.timeBase == 1 ? 1 : 0;
    if (double(r.sampleTime) < d + 0.5) {
        r.sampleTime = d + 0.5;
        axisLabels();
    }
}

void writeDisk(Str<50>& name)
{
    if (currentRecordIfAny() == nullptr) return;
    const auto device = DeviceKind(shared.currentDevice);
    // The entry starts with the device's data directory and the name part of the last name used.
    const std::string preset = defaultDirectory(dataDirectoryOf(device)) + namePart(name.text());
    const FileNameEntry e = enterFileName(preset, kNameWithoutExtension, kSyntaxNoExtension, NameUse::write);
    const std::string n = tidyPath(e.path);
    // A cancel or an empty name part returns before any dialog or write.
    if (e.cancelled || namePart(n).empty()) return;
    // The extension is added for the overwrite question and the shown name; writeDataFile gets the
    // name without it.
    const std::string file = n + ".DAT";
    if (fileExists(file) && !askYesNo(kDialogAt30x30, " Overwrite file " + file + " ? (Y/N)")) return;
    // name takes the new path before the write, so it changes even when the write fails.
    name.assign(n);
    const bool written = writeDataFile(n);
    // The name shown on the screen is that of a measurement on disk.
    if (written && device != DeviceKind::Volt) currentRecord().shownFileName.assign(file);
    // The TRANS file line is redrawn whether or not the write succeeded.
    if (device == DeviceKind::Trans && modeOptionHooks.transFileLine) modeOptionHooks.transFileLine();
}

void readDisk(Str<50>& name)
{
    if (currentRecordIfAny() == nullptr) return;
    const auto device = DeviceKind(shared.currentDevice);
    const FileChoice choice = fileBrowser(defaultDirectory(dataDirectoryOf(device)) + "*.dat", false);
    if (choice.cancelled) return;
    const std::string n = tidyPath(choice.path);
    if (namePart(n).empty()) return;
    // The extension runs from the first dot of the name part, so "A.B.DAT" gives ".B.DAT" and is
    // refused.
    const size_t dot = namePart(n).find('.');
    if (dot == std::string::npos || upperCase(namePart(n).substr(dot)) != ".DAT") {
        messageBox(kDialogAt30x30, " only files with the extension .DAT can be read");
        return;
    }
    if (!askYesNo(kDialogAt30x30, "Reading data from file: " + n + " ? (Y/N)")) return;
    const std::string base = withoutExtension(n);
    DeviceRecord& r = currentRecord();
    if (device != DeviceKind::Volt) {
        // Markers and traces are erased before the read, from the record as it was.
        erasePositionMarkers(device, r);
        wipeTraces();
    }
    const DataFileRead read = readDataFile(base, true);
    // The current record is looked up again after the read, and everything below uses this
    // reference.
    DeviceRecord& now = currentRecord();
    if (read.accepted) {
        name.assign(base);
        if (device != DeviceKind::Volt) now.shownFileName.assign(base + ".DAT");
    }
    // The screen is redrawn even when the file was not accepted, because the traces were wiped
    // above.
    switch (device) {
    case DeviceKind::Live:
        redrawTraceScreen(device, now);
        // The measurement read stays on the screen until LIVE runs again.
        if (read.accepted && !now.frozen) {
            now.frozen = 1;
            updateStateLabels(now);
        }
        break;
    case DeviceKind::Hold:
    case DeviceKind::Spectrum: redrawTraceScreen(device, now); break;
    case DeviceKind::Trans: {
        // The view is kept within the pages of the record read, its length taken as an unsigned
        // 16-bit count.
        now.viewPosition = std::clamp<int32_t>(now.viewPosition, 0, lastTransPage(uint16_t(now.recordLength)));
        now.magnifiedStart = int16_t(std::min<int>(now.magnifiedStart, kLastMagnifiedStart));
        pageText(now.viewPosition);
        redrawTraceScreen(device, now);
        if (modeOptionHooks.transFileLine) modeOptionHooks.transFileLine();
        // The type the settings file brought back is the recorder's from now on.
        if (read.accepted) preferences.transDataFormat = preferences.dataFileFormat;
        break;
    }
    case DeviceKind::Volt: break;
    }
}

void goToSample()
{
    if (currentRecordIfAny() == nullptr || DeviceKind(shared.currentDevice) != DeviceKind::Trans) return;
    DeviceRecord& r = currentRecord();
    const int n = uint16_t(r.recordLength);
    // For example, viewPosition 4 gives (4 + 2) · 125 = 750, the entry's starting value, never
    // above the record length n.
    const int32_t middle = std::clamp<int64_t>((int64_t(r.viewPosition) + 2) * kSamplesPerQuarter, 0, n);
    const int32_t s = askInteger("GO TO SAMPLE: ", "", 0, n, middle);
    // Turns the sample back into a position: 750 gives 750 / 125 − 2 = 4, and samples below 250
    // give position 0.
    r.viewPosition = std::clamp<int32_t>(s / kSamplesPerQuarter - 2, 0, lastTransPage(n));
    refreshDeviceDisplay();
    pageText(r.viewPosition);
    refreshReadouts(79);
}

} // namespace kv
