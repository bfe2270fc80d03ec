// The scope commands: time base, ranges, coupling, magnification, trigger, freeze, the recorder's sample
// time and count, automatic disk writing, digit thickness and tones.
#include "app/scope_commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/panel_labels.h"
#include "display/crosshair.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "files/data_files.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "modes/mode_options.h"
#include "modes/volt_logging.h"
#include "model/record_access.h"
#include "model/record_limits.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "display/display_refresh.h"
#include "display/scope_markers.h"
#include "instrument/acquisition.h"
#include "instrument/instrument_tables.h"
#include "platform/graph.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/key_panel.h"
#include "screen/mouse_cursor.h"
#include "ui/popup.h"
#include "app/app_state.h"

namespace kv {

// Keeps the tone menu's last chosen item between calls of chooseTones, so the menu reopens on that
// item.
ScopeCommandsState scopeCommands;

namespace {

// timeBase runs 1 … 18, and the TIME/DIV popup lists timePerDivLabel[1] … [18], so a popup index
// is stored as timeBase unchanged.
constexpr int kTimeBaseSteps = 18;
// The hysteresis popup lists hysteresisLabel[1] … [12], and its index is stored as
// triggerHysteresis unchanged.
constexpr int kTriggerSettingSteps = 12;
// stepRange treats modes 3, 4 and 7 like X-Y: each gives channel 2 its own key pair.
constexpr int16_t kChannelModeCh1 = 1, kChannelModeCh2 = 2, kChannelModeCompare = 5, kChannelModeXy = 6;
constexpr int kAllReadouts = 79;
constexpr int kScreenBlock = 500;             // samples of the screen block the magnified window lies in

// Listed in the order of kMagnificationFactors, so popup item n takes factor n (item 4 is factor
// 5).
constexpr std::array<std::string_view, 6> kMagnificationLabels{" 1 *", " 2 *", " 4 *", " 5 *", "10 *", "20 *"};
// The popup index is stored as triggerSource as it stands, so item n is source n.
constexpr std::array<std::string_view, kOfferedTriggerSources> kTriggerSourceLabels{
    "TRIG CH1", "TRIG CH2", "EXT TRIG", "AND TRIG", "OR TRIG ", "XOR TRIG "};
// Popup item n sets a stroke of 2n pixels, and the popup opens at digitThickness()/2 (a 6-pixel
// stroke opens at item 3).
constexpr std::array<std::string_view, 5> kThicknessLabels{" 2 PIXELS", " 4 PIXELS", " 6 PIXELS", " 8 PIXELS",
                                                           "10 PIXELS"};
// Item n sets the n-th entry of the tones array in chooseTones: low, pass, high, fail.
constexpr std::array<std::string_view, 4> kToneMenuItems{"Set low sound", "Set pass sound", "Set high sound",
                                                         "Set Fail sound"};
// Ten blanks, the width every key label here is written with, so it clears the whole label.
constexpr std::string_view kBlankKey = "          ";
constexpr std::string_view kAutoDiskSyntax = "Syntax: drive:\\path\\filename (no .ext !)";
constexpr std::string_view kAutoDiskLine = "AUTO DISK WRITING...,  Esc: Interrupt measuring.";
constexpr int kAutoDiskWindowWidth = 60;
constexpr int kAutoDiskLinesAboveBottom = 7;

// Commands that use currentRecord() return first unless the device number is 1 … 5.
DeviceKind currentKind() { return DeviceKind(shared.currentDevice); }
bool deviceValid() { return shared.currentDevice >= 1 && shared.currentDevice <= 5; }

// A popup's items as the toolkit takes them.
std::vector<std::string_view> viewsOf(const std::vector<std::string>& texts)
{
    // The views point into texts, so the caller keeps texts alive while the popup uses them, as
    // the callers' local label vectors do.
    return {texts.begin(), texts.end()};
}

int16_t stepWithin(int16_t value, int step, int low, int high)
{
    // The sum is clamped as an int before it is narrowed: a timeBase of 18 stepped by +1 stays 18,
    // and 1 stepped by -1 stays 1.
    return int16_t(std::clamp(value + step, low, high));
}

// An extended key with Esc's code does not count as Esc.
bool plainEscape() { return inputState.key == kKeyEsc && !inputState.extended; }

std::string trimLeft(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    // A text that is empty or all blanks gives an empty string.
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// A DOS path cut into its directory (with drive and final backslash), base name and extension (with dot).
struct PathParts {
    std::string directory, name, extension;
};
// Example: "C:\DATA\RUN.DAT" gives "C:\DATA\", "RUN" and ".DAT". "C:RUN" gives "C:" and "RUN" with
// no extension. The first dot splits, so "A.B.C" gives "A" and ".B.C".
PathParts splitPath(std::string_view path)
{
    PathParts p;
    const size_t slash = path.find_last_of("\\:");
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    p.directory = std::string(path.substr(0, nameStart));
    std::string_view rest = path.substr(nameStart);
    const size_t dot = rest.find('.');
    p.name = std::string(rest.substr(0, dot));
    if (dot != std::string_view::npos) p.extension = std::string(rest.substr(dot));
    return p;
}

// The HOLD acquisitions of one automatic disk writing, each written to the next numbered file.
void autoDiskWritingLoop(DeviceRecord& hold)
{
    Window w;
    // The window sits seven text lines plus 12 pixels above the screen's bottom edge.
    const int y = pc::getMaxY() - kAutoDiskLinesAboveBottom * kLineHeight - 12;
    openMessageWindow(w, WindowPosition{20, int16_t(y)}, 3, kAutoDiskWindowWidth);
    writeField(w, 2, kJustifyLeft, kAutoDiskLine);
    // Each pass is one acquisition and one file. The break after file i + 1 = 999 caps a run at
    // files 0 … 998.
    for (int i = 0;; ++i) {
        app.startRequested = false;
        acquireHold();
        // A key that ends an acquisition stays in the keyboard buffer for whoever polls next: here.
        readKeyboard();
        bool interrupted = plainEscape();
        if (!interrupted) {
            // The new acquisition does not come from a file, so the shown name is cleared before
            // the redraw.
            hold.shownFileName.assign("");
            refreshDeviceDisplay();
            // The number goes straight after the base with no padding: base "C:\RUN" and i = 12
            // give "C:\RUN12". mayReplaceSeries looks for these same names with ".DAT" added.
            const std::string name = hold.dataFileName.text() + std::to_string(i);
            writeField(w, 3, kJustifyLeft, "FILE: " + name);
            // A pair that could not be written (its message told why) ends the writing: the next would fail
            // the same way, a message each.
            interrupted = !writeDataFile(name) || plainEscape();
        }
        if (interrupted || i + 1 >= kAutoDiskFiles) break;
    }
    closeWindow(w);
    // Keys left over from the writing are thrown away after the window closes.
    discardInput();
}

// Any file of the series a run may write (base + 0 … 998 + ".DAT") that an earlier run or the user left
// is replaced by the run: one question before it starts names them. True when nothing would be replaced
// or the user said yes.
bool mayReplaceSeries(const std::string& base)
{
    std::string existing;
    int count = 0;
    // Counts the files of the series that already exist and keeps the first one found, so it can
    // be named when it is the only one.
    for (int i = 0; i < kAutoDiskFiles; ++i) {
        const std::string name = base + std::to_string(i) + ".DAT";
        if (!fileExists(name)) continue;
        if (count++ == 0) existing = name;
    }
    if (count == 0) return true;
    // Example: only RUN7.DAT exists, so count is 1 and the question names that file. With RUN0.DAT
    // and RUN7.DAT the count of 2 is asked about instead.
    if (count == 1) return askYesNo(kDialogAt30x30, " Overwrite file " + existing + " ? (Y/N)");
    return askYesNo(kDialogAt30x30, " Overwrite " + std::to_string(count) + " files " + namePart(base) + "*.DAT ? (Y/N)");
}

} // namespace

void stepTimeBase(int key)
{
    if (!deviceValid()) return;
    // Any key other than F3 or F4 gives step 0: the value is only clamped, and the labels are
    // still redrawn.
    const int step = key == kScanF3 ? 1 : key == kScanF4 ? -1 : 0;
    DeviceRecord& r = currentRecord();
    switch (currentKind()) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum: r.timeBase = stepWithin(r.timeBase, step, 1, kTimeBaseSteps); break;
    case DeviceKind::Volt:
    // VOLT and TRANS keep their time base, but their horizontal labels are still redrawn below.
    case DeviceKind::Trans: break;
    }
    drawHorizontalLabels();
}

void stepRange(int key)
{
    // Works on a copy and writes back at the end. With no current record nothing is changed or
    // drawn.
    DeviceRecord copy;
    if (!copyCurrentRecord(copy)) return;
    // Which channel the key pair F5/F6 and the pair F7/F8 act on (0: none).
    int firstPair = 1, secondPair = 0;
    switch (copy.channelMode) {
    case kChannelModeCh2: firstPair = secondPair = 2; break;
    case 3:
    case 4:
    case kChannelModeXy:
    case 7: secondPair = 2; break;
    default: break; // CH 1 and COMPARE: channel 1 only
    }
    int channel = 0, step = 0;
    switch (key) {
    case kScanF5: channel = firstPair, step = 1; break;
    case kScanF6: channel = firstPair, step = -1; break;
    case kScanF7: channel = secondPair, step = 1; break;
    case kScanF8: channel = secondPair, step = -1; break;
    default: break;
    }
    // Channel 0 means the key is outside both pairs, or the mode gives the second pair no channel.
    // Nothing is stepped, but the ranges are still clamped and stored.
    if (channel != 0) {
        // range and autoRange are indexed by channel number 1 or 2. A manual step turns automatic
        // ranging off for that channel only.
        copy.range[channel] = int16_t(copy.range[channel] + step);
        copy.autoRange[channel] = 0;
    }
    // Both ranges are clamped on every call, so a step past either end of the ladder is undone
    // here. Channel 2's limits depend on its input mode.
    copy.range[1] = clampRange(1, copy.range[1]);
    copy.range[2] = clampRange(copy.ch2InputMode, copy.range[2]);
    storeCurrentRecord(copy);
    updateLabels();
}

void setCoupling(int key, bool shift, DeviceRecord& record)
{
    const int channel = shift ? 2 : 1;
    // Any other key leaves the coupling as it was. Shift picks channel 2 whichever letter was
    // pressed.
    if (key == 'A' || key == 'a') record.couplingAc[channel] = 1;
    if (key == 'D' || key == 'd') record.couplingAc[channel] = 0;
}

void toggleFreeze()
{
    if (!deviceValid()) return;
    DeviceRecord& r = currentRecord();
    switch (currentKind()) {
    case DeviceKind::Live:
    case DeviceKind::Spectrum:
        // The flag is flipped with XOR, so it toggles between 0 and 1. When frozen, key 1 reads
        // FREEZE and key 2 offers ONE SHOT. When running again, key 2 is blanked.
        r.frozen ^= 1;
        if (r.frozen) {
            writeKeyLabel(r, 1, "FREEZE    ");
            writeKeyLabel(r, 2, "ONE SHOT  ");
            refreshDeviceDisplay();
        } else {
            writeKeyLabel(r, 1, "LIVE      ");
            writeKeyLabel(r, 2, kBlankKey);
        }
        break;
    case DeviceKind::Volt:
        r.frozen ^= 1;
        writeKeyLabel(r, 1, r.frozen ? "FREEZE    " : "MEASURE   ");
        writeKeyLabel(r, 2, r.frozen ? "ONE SHOT  " : kBlankKey);
        break;
    case DeviceKind::Trans:
        // TRANS does not relabel keys: it raises a start request and flips frozen.
        app.startRequested = true;
        r.frozen ^= 1;
        break;
    case DeviceKind::Hold: break;
    }
}

void chooseTimeBase()
{
    if (!deviceValid()) return;
    DeviceRecord& r = currentRecord();
    switch (currentKind()) {
    case DeviceKind::Live:
    case DeviceKind::Hold: {
        // Kept so the labels are redrawn only when the user picked a different row.
        const int16_t before = r.timeBase;
        std::vector<std::string> labels;
        for (int i = 1; i <= kTimeBaseSteps; ++i) labels.push_back(tables.timePerDivLabel[size_t(i)]);
        // The fastest time base samples one channel with both converters; two channels get the second
        // one's rate, so its row says so while the popup is open.
        if (r.channelMode != kChannelModeCh1 && r.channelMode != kChannelModeCompare) labels[0] = labels[1];
        const auto items = viewsOf(labels);
        // The popup index becomes the new timeBase, since rows 1 … 18 match timeBase 1 … 18.
        r.timeBase = int16_t(popupList(popupPosition(popupSlot::kTimeDiv), r.timeBase, kJustifyCentre, items, "TIME/DIV", "").index);
        if (r.timeBase != before) drawHorizontalLabels();
        break;
    }
    case DeviceKind::Spectrum: chooseFrequency(); break;
    case DeviceKind::Volt: chooseAcquireTime(); break;
    case DeviceKind::Trans: {
        r.sampleTime = askReal(" SAMPLETIME ", shortestSampleTime(r), kMaxSampleTime, 2, r.sampleTime);
        drawHorizontalLabels();
        break;
    }
    }
}

void chooseMagnification(int preset)
{
    DeviceRecord copy;
    if (!copyCurrentRecord(copy)) return;
    const DeviceKind device = currentKind();
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: break;
    case DeviceKind::Volt: return;
    }
    const auto found = std::find(kMagnificationFactors.begin(), kMagnificationFactors.end(), copy.magnification);
    // The popup opens on the current factor's row, or on row 1 when the record holds a factor that
    // is not in the list. Magnification 5 opens on row 4.
    const int start = found == kMagnificationFactors.end() ? 1 : int(found - kMagnificationFactors.begin()) + 1;
    const char* title = device == DeviceKind::Spectrum ? "FREQ-MAG." : "TIME-MAG.";
    // A preset of 0, or any value outside 1 … 6, opens the popup instead.
    const bool presetGiven = preset >= 1 && preset <= int(kMagnificationFactors.size());
    const int chosen = presetGiven ? preset
                                   : popupList(popupPosition(popupSlot::kMagnification), start, kJustifyCentre,
                                               kMagnificationLabels, title, "").index;
    // Here the chosen factor is dropped: the copy is stored unchanged and the labels are not
    // redrawn.
    if (device == DeviceKind::Live && copy.channelMode == kChannelModeXy) {
        // The X-Y plot has no time axis to magnify.
        storeCurrentRecordAndRedraw(copy);
        return;
    }
    // The marker is erased with the old factor and start before they change, then drawn with the
    // new ones.
    eraseWindowMarker(copy);
    copy.magnification = kMagnificationFactors[size_t(chosen - 1)];
    // The magnified window is 500/m samples wide, so its start may be at most 500 − 500/m. With m
    // = 4 that is 375, so a start of 420 is pulled back to 375. With m = 1 the start becomes 0.
    const auto lastStart = int16_t(std::lround(kScreenBlock - double(kScreenBlock) / copy.magnification));
    copy.magnifiedStart = std::min(copy.magnifiedStart, lastStart);
    drawWindowMarker(copy);
    storeCurrentRecordAndRedraw(copy);
    drawHorizontalLabels();
}

void chooseTimeOut()
{
    if (!deviceValid()) return;
    switch (currentKind()) {
    case DeviceKind::Live:
    case DeviceKind::Hold: {
        DeviceRecord& r = currentRecord();
        // The popup opens at the current time-out, and its index 1 … 12 is stored directly.
        r.triggerTimeOut = int16_t(popupList(popupPosition(popupSlot::kTriggerTimeOut), r.triggerTimeOut, kJustifyCentre,
                                             kTimeOutLabels, "TRIGGER TIME-OUT", "").index);
        break;
    }
    case DeviceKind::Spectrum:
    case DeviceKind::Volt:
    case DeviceKind::Trans: break;
    }
}

void chooseHysteresis()
{
    if (!deviceValid()) return;
    switch (currentKind()) {
    case DeviceKind::Live:
    case DeviceKind::Hold: {
        DeviceRecord& r = currentRecord();
        std::vector<std::string> labels;
        for (int i = 1; i <= kTriggerSettingSteps; ++i) labels.push_back(tables.hysteresisLabel[size_t(i)]);
        const auto items = viewsOf(labels);
        r.triggerHysteresis = int16_t(popupList(popupPosition(popupSlot::kTriggerHysteresis), r.triggerHysteresis,
                                                kJustifyCentre, items, "TRIGGER HYSTERESIS", "").index);
        break;
    }
    case DeviceKind::Spectrum:
    case DeviceKind::Volt:
    case DeviceKind::Trans: break;
    }
}

void toggleSlope()
{
    if (!deviceValid()) return;
    switch (currentKind()) {
    case DeviceKind::Live:
    case DeviceKind::Hold: {
        DeviceRecord& r = currentRecord();
        r.slopePositive ^= 1;
        // Key 11 shows the slope just set.
        writeKeyLabel(r, 11, r.slopePositive ? "SLOPE +   " : "SLOPE -   ");
        break;
    }
    case DeviceKind::Spectrum:
    case DeviceKind::Volt:
    case DeviceKind::Trans: break;
    }
}

void chooseTriggerSource(DeviceRecord& record)
{
    // The popup opens at the current source. Only the six listed sources can be chosen.
    record.triggerSource = int16_t(popupList(popupPosition(popupSlot::kTriggerSource), record.triggerSource, kJustifyLeft,
                                             kTriggerSourceLabels, "TRIGGER SOURCE", "").index);
    drawHorizontalLabels();
    refreshReadouts(kAllReadouts);
}

void chooseSampleCount()
{
    if (!deviceValid()) return;
    switch (currentKind()) {
    case DeviceKind::Trans: {
        DeviceRecord& r = currentRecord();
        // Whole numbers only, from 1 to kMaxSampleCount. The reply is rounded before it is
        // narrowed to int16_t.
        r.recordLength = int16_t(std::lround(askReal(" NUMBER OF SAMPLES ", 1, kMaxSampleCount, 0, r.recordLength)));
        drawHorizontalLabels();
        break;
    }
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Volt: break;
    }
}

void toggleAutoDisk(DeviceRecord& record)
{
    // Flipped with XOR. The next start request in HOLD decides whether the writing loop runs.
    record.autoDiskWriting ^= 1;
    updateStateLabels(record);
}

void runAutoDiskWriting(bool fromCommandLine)
{
    if (!deviceValid()) return;
    DeviceRecord& hold = currentRecord();
    if (fromCommandLine) {
        // The command-line name is taken as it stands, with no entry, trimming or overwrite
        // question.
        hold.dataFileName.assign(app.commandLineDataFile);
        autoDiskWritingLoop(hold);
    } else {
        const PathParts old = splitPath(hold.dataFileName.text());
        // The entry suggests the old base name in the default directory: a data file name
        // "C:\DATA\RUN" offers defaultDirectory(2) + "RUN".
        const FileNameEntry entry = enterFileName(defaultDirectory(2) + old.name, 2, kAutoDiskSyntax, NameUse::write);
        PathParts p = splitPath(entry.path);
        p.directory = trimLeft(p.directory);
        // Five characters plus a number of up to three digits fit a DOS eight-character name.
        // "MEASURE" becomes "MEASU", and the files are MEASU0 … MEASU998.
        p.name = trimLeft(p.name).substr(0, kAutoDiskBaseLength);
        std::string base = p.directory + p.name + p.extension;
        base.resize(std::min(base.size(), kPathLength));
        // A cancelled entry, or a name that is empty after trimming, leaves both file names and
        // the series alone.
        if (!p.name.empty() && !entry.cancelled) {
            // The names are stored even if the overwrite question is then answered no.
            hold.shownFileName.assign(base);
            hold.dataFileName.assign(base);
            if (mayReplaceSeries(base)) autoDiskWritingLoop(hold);
        }
    }
    // Cleared on every path, including a cancelled entry or a declined overwrite.
    app.startRequested = false;
}

void chooseDigitThickness()
{
    if (!deviceValid()) return;
    switch (currentKind()) {
    case DeviceKind::Volt: break;
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: return;
    }
    const int chosen = popupList(popupPosition(popupSlot::kDigitThickness), digitThickness() / 2, kJustifyLeft,
                                 kThicknessLabels, "DIGIT THICKNESS", "").index;
    // The cursor is hidden only if it was showing, and only then shown again afterwards.
    const bool cursorTaken = mouseCursorOnScreen();
    if (cursorTaken) {
        mouseState.cursorHidden = true;
        hideMouseCursor();
    }
    // The old digits are blanked with the stroke they were drawn with.
    blankAllDisplays();
    setDigitThickness(int16_t(2 * chosen));
    // Both displays are marked before the refresh, so all digits are drawn again with the new
    // stroke.
    invalidateDisplay(1);
    invalidateDisplay(2);
    refreshDeviceDisplay();
    if (cursorTaken) {
        mouseState.cursorHidden = false;
        showMouseCursor();
    }
}

void chooseTones(DeviceRecord& record)
{
    // Menu item n changes tones[n - 1].
    int16_t* tones[] = {&record.lowSound, &record.passSound, &record.highSound, &record.failSound};
    WindowPosition& slot = popupPosition(popupSlot::kToneMenu);
    Window w;
    openMenuWindow(w, slot, scopeCommands.toneItem, kToneMenuItems, "Set sound frequency", "Esc: Exit");
    // The menu stays open after each frequency choice until Esc. Each chosen item opens the
    // frequency popup at that tone's current value.
    for (;;) {
        const PopupChoice c = runMenuWindow(w, slot, scopeCommands.toneItem, kToneMenuItems);
        if (c.cancelled) break;
        scopeCommands.toneItem = c.index;
        int16_t& tone = *tones[c.index - 1];
        tone = int16_t(popupList(popupPosition(popupSlot::kToneFrequency), tone, kJustifyLeft, kToneLabels, "FREQUENCY", "").index);
    }
    closeMenuWindow(w);
    refreshDeviceDisplay();
}

} // namespace kv
