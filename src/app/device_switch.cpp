// Leaving one device's screen and building the next, the device menu, the title and TRANS file lines.
#include "app/device_switch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "model/device_record.h"
#include "screen/mouse_areas.h"
#include "ui/panel_labels.h"
#include "display/crosshair.h"
#include "display/meter_display.h"
#include "files/data_files.h"
#include "modes/positions.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "display/graticule.h"
#include "display/display_refresh.h"
#include "display/scope_markers.h"
#include "screen/screen_layout.h"
#include "screen/video_draw.h"
#include "instrument/generator.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "screen/input.h"
#include "ui/key_panel.h"
#include "screen/mouse_cursor.h"
#include "ui/popup.h"
#include "app/app_state.h"

namespace kv {

// panelDrawn starts false, so the first switch draws the key panel whatever the layouts.
DeviceSwitchState deviceSwitch;

namespace {

constexpr uint16_t kSpeakerPort = 0x61;
constexpr int kTitleX = 71;
constexpr int kTitleLastPlace = 29; // the title line's blanks reach character place 29
// Both TRANS records are set to 2048 at sample indices −7500 … 7500, 15001 samples per channel.
constexpr int16_t kTransMid = 2048;
constexpr int kTransResetSpan = 7500;
// Entering TRANS cuts recordLength to the layout's limit.
constexpr int16_t kSimpleTransLimit = 7250;  // samples a simple-menu TRANS record may hold
constexpr int16_t kAdvancedTransLimit = 30000;
// Upper bound on magnifiedStart, applied only when the view position has to be pulled back to the
// last page.
constexpr int16_t kLastMagnifiedStart = 431;

// Readout places of the crosshair (x, justification, row is upper or lower label row).
struct ReadoutPlace {
    int x;
    int justification;
    bool upperRow;
};
// On leaving a trace device, each place is overwritten with nine blanks in its own justification
// and row.
constexpr std::array<ReadoutPlace, 4> kReadoutPlaces = {{
    {320, pc::leftText, true},   // channel 1
    {400, pc::leftText, true},   // channel 2
    {568, pc::leftText, false},  // time, frequency or sample number
    {554, pc::rightText, false}, // TRANS date and time of the sample
}};

// Every device but VOLT; coming from one of these leaves the graticule on the screen.
bool isScopeDevice(int device)
{
    return device == int(DeviceKind::Live) || device == int(DeviceKind::Hold) ||
           device == int(DeviceKind::Spectrum) || device == int(DeviceKind::Trans);
}

void writeAt(int x, int y, std::string_view text) { writeLabel(pc::leftText, pc::bottomText, x, y, text); }

void blankLowerLabelRow()
{
    // The number of 8-pixel character places across the screen, rounded up: getMaxX 639 gives 647
    // / 8 = 80 blanks.
    const int places = (pc::getMaxX() + 1 + 7) / 8;
    writeAt(0, screenLayout.lowerLabelRow, std::string(size_t(places), ' '));
}

// Both TRANS sample records, samples from … to, back to the mid value.
void resetTransSamples(int from, int to)
{
    // Both channels are reset over the same span; from may be negative.
    for (int c = 1; c <= 2; ++c) {
        SampleRecord& s = transSamples(c);
        for (int k = from; k <= to; ++k) s[k] = kTransMid;
    }
}

// The outgoing trace device's crosshair, readouts, page text, markers and lower label row go; its layout
// is returned (−1 when the previous screen had no key panel of a trace device).
int leavePreviousDevice()
{
    const int previous = shared.previousDevice;
    // 0 or −1 (start-up or a rebuild of the same device) leaves nothing to erase, and −1 matches
    // no layout, so the incoming panel is drawn.
    if (previous < 1 || previous > 5) return -1;
    switch (DeviceKind(previous)) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: {
        const DeviceRecord& old = recordOf(DeviceKind(previous));
        // toggleCrosshair acts on currentDevice, so the outgoing device is made current just long
        // enough to toggle its crosshair, then the incoming one is restored.
        const int16_t current = shared.currentDevice;
        shared.currentDevice = int16_t(previous);
        toggleCrosshair();
        shared.currentDevice = current;
        for (const ReadoutPlace& p : kReadoutPlaces) {
            const int row = p.upperRow ? screenLayout.upperLabelRow : screenLayout.lowerLabelRow;
            writeLabel(p.justification, pc::bottomText, p.x, row, "         ");
        }
        blankPageText();
        erasePositionMarkers(DeviceKind(previous), old);
        eraseWindowMarker(old);
        labelState.drawnMode = 0;
        blankLowerLabelRow();
        // The outgoing layout lets panel() keep the key panel when the incoming record uses the
        // same layout.
        return old.menuLayout;
    }
    case DeviceKind::Volt:
        // Leaving VOLT clears the two low bits of the speaker port and keeps the others; it
        // reports no layout, so the panel is drawn again.
        pc::portOut(kSpeakerPort, uint8_t(pc::portIn(kSpeakerPort) & 0xFC));
        return -1;
    }
    return -1;
}

// The incoming device's key panel: drawn anew when its layout is not the one on the screen.
void panel(const DeviceRecord& r, int previousLayout, bool forcePanel)
{
    // Any of three reasons redraws the panel: a different layout, a forced redraw, or no panel
    // known to be on the screen.
    if (r.menuLayout != previousLayout || forcePanel || !deviceSwitch.panelDrawn) {
        switchKeyLayout(r.menuLayout);
        drawKeyPanel(r);
        int key = keyPanel.selectedItem;
        toggleKeyHighlight(r, key);
        keyPanel.selectedItem = int16_t(key);
        deviceSwitch.panelDrawn = true;
    }
    // The static and state labels are updated on every switch, even when the panel is kept.
    updateStaticLabels(r);
    updateStateLabels(r);
}

// The label module redraws only what changed since it last drew; inverting its stored coupling makes it
// draw everything for the incoming record.
void forgetLabelCoupling(const DeviceRecord& r)
{
    // A channel with couplingAc 0 is recorded as drawn AC, and the reverse, so both channels
    // differ from the record and updateLabels writes them.
    for (int c = 1; c <= 2; ++c) labelState.drawn[size_t(c - 1)].ac = r.couplingAc[c] == 0;
}

void labels(const DeviceRecord& r)
{
    forgetLabelCoupling(r);
    updateLabels();
    drawHorizontalLabels();
}

void scopeFrame(DeviceKind device, const DeviceRecord& r, int previous, bool resetTransRecords)
{
    // The graticule is drawn only when coming from VOLT or from no device, since the scope devices
    // share it.
    if (!isScopeDevice(previous)) drawGraticule();
    if (resetTransRecords) resetTransSamples(-kTransResetSpan, kTransResetSpan);
    drawPositionMarkers(device, r);
    drawWindowMarker(r);
    drawTitleLine();
    toggleCrosshair();
}

void enterTrans(DeviceRecord& r, int previousLayout, int previous, bool forcePanel, bool resetTransRecords)
{
    if (!isScopeDevice(previous)) drawGraticule();
    if (resetTransRecords) resetTransSamples(-kTransResetSpan, kTransResetSpan);
    // The data file's companion settings are not read, and the layout is the user's, not the file's.
    const int16_t layout = r.menuLayout;
    // The simple layout reads its reference file only while the reference is shown; the advanced
    // layout always reads its data file.
    if (layout == kSimpleMenu && r.referenceShown) readDataFile(r.referenceFileName.text(), false);
    else if (layout == kAdvancedMenu) readDataFile(r.dataFileName.text(), false);
    // Written back in case readDataFile changed the layout; this happens before the length limit,
    // which depends on it.
    r.menuLayout = layout;
    // A 10000-sample record is cut to 7250 in the simple layout and kept in the advanced layout,
    // up to 30000.
    const int16_t limit = layout == kSimpleMenu ? kSimpleTransLimit : kAdvancedTransLimit;
    if (r.recordLength > limit) r.recordLength = limit;
    limitMarkerItem(2, 3);
    drawPositionMarkers(DeviceKind::Trans, r);
    drawWindowMarker(r);
    drawTitleLine();
    toggleCrosshair();
    const int32_t lastPage = transLastPage(r);
    // viewPosition is held in 0 … transLastPage.
    if (r.viewPosition < 0) r.viewPosition = 0;
    if (r.viewPosition > lastPage) {
        r.viewPosition = lastPage;
        r.magnifiedStart = std::min(r.magnifiedStart, kLastMagnifiedStart);
    }
    drawPageText(r.viewPosition);
    refreshDeviceDisplay();
    // Set again after the display refresh, before panel() compares it with the outgoing layout.
    r.menuLayout = layout;
    panel(r, previousLayout, forcePanel);
    labels(r);
    // After the labels, whose clearing of the row would take the file name away again.
    drawTransFileLine();
    // A request made before the switch does not start an advanced TRANS step on the next pass.
    app.startRequested = false;
    applyGenerator(r);
}

void enterCurrentDevice(int previousLayout, int previous, bool forcePanel, bool resetTransRecords)
{
    const auto device = DeviceKind(shared.currentDevice);
    DeviceRecord& r = currentRecord();
    switch (device) {
    case DeviceKind::Live:
        scopeFrame(device, r, previous, resetTransRecords);
        // LIVE views are held in −4 … 0 and HOLD views in −60 … 56.
        r.viewPosition = std::clamp<int32_t>(r.viewPosition, -4, 0);
        drawPageText(r.viewPosition);
        // Only frozen LIVE is redrawn here; running LIVE is redrawn by its main-loop step.
        if (r.frozen) refreshDeviceDisplay();
        panel(r, previousLayout, forcePanel);
        labels(r);
        refreshReadouts(79);
        applyGenerator(r);
        break;
    case DeviceKind::Hold:
        scopeFrame(device, r, previous, resetTransRecords);
        r.viewPosition = std::clamp<int32_t>(r.viewPosition, -60, 56);
        drawPageText(r.viewPosition);
        refreshDeviceDisplay();
        panel(r, previousLayout, forcePanel);
        labels(r);
        // A START on the command line keeps its request for the automatic disk writing.
        if (!app.autoDiskOnStart) app.startRequested = false;
        applyGenerator(r);
        break;
    case DeviceKind::Spectrum:
        limitMarkerItem(2, 3);
        scopeFrame(device, r, previous, resetTransRecords);
        refreshDeviceDisplay();
        panel(r, previousLayout, forcePanel);
        labels(r);
        app.startRequested = false;
        applyGenerator(r);
        break;
    case DeviceKind::Volt:
        // VOLT draws no graticule, but resetTransRecords still resets the TRANS samples here.
        if (resetTransRecords) resetTransSamples(-kTransResetSpan, kTransResetSpan);
        drawMeterScreen();
        forceRangeHeadings();
        panel(r, previousLayout, forcePanel);
        // VOLT builds its labels like labels() does, with the meter headings between the label
        // update and the horizontal labels.
        forgetLabelCoupling(r);
        updateLabels();
        drawMeterHeadings();
        drawHorizontalLabels();
        app.startRequested = false;
        forgetSegments();
        refreshDeviceDisplay();
        applyGenerator(r);
        break;
    case DeviceKind::Trans: enterTrans(r, previousLayout, previous, forcePanel, resetTransRecords); break;
    }
}

// Modes outside 1 … 7 give an empty name, leaving the advanced title ending in a space.
const char* channelModeTitle(int16_t channelMode)
{
    switch (channelMode) {
    case 1: return "CH 1";
    case 2: return "CH 2";
    case 3: return "CHOP";
    case 4: return "ADD";
    case 5: return "COMPARE";
    case 6: return "X-Y PLOT";
    case 7: return "ALTERNATE";
    default: return "";
    }
}

std::string titleText(const DeviceRecord& r)
{
    const auto device = DeviceKind(shared.currentDevice);
    if (r.menuLayout == kSimpleMenu) {
        // In the simple layout a non-empty settings comment replaces the device name.
        if (!r.settingsComment.empty()) return r.settingsComment.text();
        switch (device) {
        case DeviceKind::Live: return "OSCILLOSCOPE LIVE";
        case DeviceKind::Hold: return "OSCILLOSCOPE HOLD";
        case DeviceKind::Spectrum: return "SPECTRUM ANALYZER";
        case DeviceKind::Volt: return "VOLTMETER";
        case DeviceKind::Trans: return "TRANSIENT RECORDER";
        }
        return "";
    }
    const char* mode = channelModeTitle(r.channelMode);
    switch (device) {
    case DeviceKind::Live: return std::string("OSCILLOSCOPE LIVE ") + mode;
    case DeviceKind::Hold: return std::string("OSCILLOSCOPE HOLD ") + mode;
    case DeviceKind::Spectrum: return std::string("SPECTRUM ANALYZER ") + mode;
    case DeviceKind::Volt: return "VOLTMETER";
    case DeviceKind::Trans: return std::string("TRANSIENT RECORDER ") + mode;
    }
    return "";
}

// The name of a data file without directory and extension.
std::string baseName(std::string_view path)
{
    // "C:\DATA\RUN.1.DAT" keeps "RUN.1.DAT" after the last separator, then cuts at the first dot,
    // giving "RUN".
    const size_t slash = path.find_last_of("\\:/");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.find('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return std::string(path);
}

} // namespace

void drawTitleLine()
{
    const DeviceRecord& r = currentRecord();
    const std::string text = titleText(r);
    writeAt(kTitleX, screenLayout.upperLabelRow, text);
    const int length = int(text.size());
    // "OSCILLOSCOPE HOLD CH 1" has 22 characters, so 29 + 1 − 22 = 8 blanks start at x 71 + 176 =
    // 247; a title of 30 or more characters gets none.
    if (length <= kTitleLastPlace)
        writeAt(kTitleX + 8 * length, screenLayout.upperLabelRow, std::string(size_t(kTitleLastPlace + 1 - length), ' '));
}

void drawTransFileLine()
{
    const DeviceRecord& r = currentRecord();
    const int row = screenLayout.lowerLabelRow;
    blankLowerLabelRow();
    // The horizontal labels clear the row before they write; the file name comes after them.
    drawHorizontalLabels();
    // "FILE:" and twelve blanks go first, so a shorter name does not leave characters of a longer
    // earlier one.
    writeAt(70, row, "FILE:            ");
    writeAt(70, row, "FILE:" + baseName(r.dataFileName.text()) + ".DAT");
    char text[32];
    // Sample time in seven places with two decimals and a slash at x 232; the sample count in six
    // places at x 296.
    std::snprintf(text, sizeof text, "%7.2f/", double(r.sampleTime));
    writeAt(232, row, text);
    std::snprintf(text, sizeof text, "%6d", int(r.recordLength));
    writeAt(296, row, text);
}

void forgetKeyPanel() { deviceSwitch.panelDrawn = false; }

void switchDevice(bool forcePanel, bool resetTransRecords)
{
    pc::setTextJustify(pc::leftText, pc::bottomText);
    // Nothing is redrawn unless the device changes and its record exists; only the mouse areas are
    // set again.
    if (shared.previousDevice != shared.currentDevice && currentRecordIfAny()) {
        MouseState& m = mouseState;
        // The mouse cursor is hidden during drawing and shown again only if it was on the screen
        // before.
        const bool cursorTaken = mouseCursorOnScreen();
        if (cursorTaken) {
            m.cursorHidden = true;
            hideMouseCursor();
        }
        const int previous = shared.previousDevice;
        const int previousLayout = leavePreviousDevice();
        enterCurrentDevice(previousLayout, previous, forcePanel, resetTransRecords);
        showInstrumentMissing();
        // Recording the device makes a repeat call for the same device redraw nothing.
        shared.previousDevice = shared.currentDevice;
        if (cursorTaken) {
            m.cursorHidden = false;
            showMouseCursor();
        }
    }
    setMouseAreas();
}

void deviceMenu(int preset)
{
    int choice = preset;
    if (preset == 0) {
        static constexpr std::array<std::string_view, 6> items = {"LIVE", "HOLD", "SPECTRUM", "VOLT", "TRANS", "QUIT"};
        // The list opens on the current device; Esc returns with nothing changed.
        const PopupChoice c = popupList(popupPosition(popupSlot::kDeviceMenu), shared.currentDevice, kJustifyCentre,
                                        items, "DEVICE", "");
        if (c.cancelled) return;
        choice = c.index;
    }
    // Choice 6 halts with code 0 before the range check; any other value outside 1 … 5 is ignored.
    if (choice == 6) pc::halt(0);
    if (choice < 1 || choice > 5) return;
    shared.currentDevice = int16_t(choice);
    // The TRANS records are reset only when the chosen device differs from the shown one, because
    // switchDevice skips the rebuild otherwise.
    switchDevice(false, true);
}

} // namespace kv
