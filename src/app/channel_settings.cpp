// Channel settings, the VOLT display settings and the small menus of ranges, input mode, units, measured
// quantity, display function and display count.
#include "app/channel_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/panel_labels.h"
#include "display/crosshair.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "modes/positions.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "display/display_refresh.h"
#include "display/scope_markers.h"
#include "instrument/instrument_tables.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

// The item each menu last chose, kept per channel for the channel menus, so that runMenu reopens a
// menu on it; runMenu stores it before acting on the choice.
ChannelSettingsState channelMenus;

namespace {

// Values of ch2InputMode: each is its 1-based place in kInputModeLabels, because chooseInputMode
// stores the popup's index as it comes.
constexpr int16_t kScopeMode = 1, kOhmMode = 3, kAmpereMode = 4;
constexpr int kAllReadouts = 79;
// Voltage lists run from kLowestVoltageEntry to this entry. In LIVE that is entries 3 … 13, eleven
// labels. TRANS stops at kTransHighestVoltage, 3 … 12.
constexpr int kVoltageAutoEntry = 13;      // the AUTO entry of the voltage lists
constexpr std::string_view kVoltageAutoLabel = " AUTO  ";
constexpr int kOhmEntries = 10;            // ohm ranges 1 … 9 and AUTO
constexpr int kAmpereEntries = 4;          // current ranges 1 … 3 and AUTO
constexpr int kLowestVoltageEntry = 3;
constexpr int kTransHighestVoltage = 12;   // TRANS offers no AUTO entry
// In SPECTRUM, switching between dB and LINEAR sets the trace position from this row. With gain 2
// it is 128 / 2 − 128 = −64. With gain 0.5 it is 256 − 128 = 128, which the min with 0 turns into
// 0.
constexpr int kSpectrumFullScaleRow = 128; // pixels from the centre to the top of SPECTRUM's trace area
constexpr int kCompareDisplays = 2;        // displays 1 and 2 have compare limits
constexpr int kDisplays = 6;
constexpr std::string_view kEscExit = "Esc: Exit";
constexpr int kUnitEntryWidth = 25;
constexpr int kUnitWindowWidth = 27;

constexpr std::array<std::string_view, 4> kInputModeLabels{"Scope Mode", "VoltMeter Mode", "Ohm Mode", "Ampere Mode"};
constexpr std::array<std::string_view, 3> kDisplayCountLabels{"TWO DISPLAYS", "FOUR DISPLAYS", "SIX DISPLAYS"};

DeviceKind currentKind() { return DeviceKind(shared.currentDevice); }

// A record of an old or damaged file may hold input mode 0; it means Scope Mode.
void repairInputMode(DeviceRecord& record)
{
    if (record.ch2InputMode == 0) record.ch2InputMode = kScopeMode;
}

// Only channel 2 has a selectable input mode; channel 1 always reads as Scope Mode.
int16_t inputModeOf(int channel, const DeviceRecord& record) { return channel == 2 ? record.ch2InputMode : kScopeMode; }

// The highest index of a channel's range list; its last entry is AUTO.
int autoEntryOf(int16_t inputMode)
{
    // Ohm lists end at 10, current lists at 4, and voltage lists at 13. Any mode other than 3 or 4
    // counts as voltage.
    return inputMode == kOhmMode ? kOhmEntries : inputMode == kAmpereMode ? kAmpereEntries : kVoltageAutoEntry;
}

// An AUTO entry of the ohm and current lists stands for the highest range with automatic ranging on.
void limitToAutoEntry(int channel, DeviceRecord& record, int autoEntry)
{
    // A range past the last real range becomes that range with automatic ranging on. For example,
    // switching channel 2 from Scope with range 8 to Ampere Mode gives autoEntry 4, so the range
    // becomes 3 and autoRange becomes 1.
    if (record.range[channel] > autoEntry - 1) {
        record.range[channel] = int16_t(autoEntry - 1);
        record.autoRange[channel] = 1;
    }
}

double atLeastInMagnitude(double value, double smallest)
{
    // Zero becomes +smallest. Other values keep their sign, so with smallest 0.01 the value −0.001
    // becomes −0.01. Values already that large pass unchanged.
    if (value == 0) return smallest;
    return std::fabs(value) < smallest ? std::copysign(smallest, value) : value;
}

double askWithin(std::string_view prompt, const NumberLimits& limits, double current)
{
    return askReal(prompt, limits.minimum, limits.maximum, limits.decimals, current);
}

// The views point into the strings of texts, so they are valid only while that vector is neither
// changed nor replaced.
std::vector<std::string_view> viewsOf(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

// Rewrites the items of an open menu window whose text changed.
void rewriteItems(Window& w, const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    // Only indices present in both lists are compared. An item added or dropped is not drawn or
    // erased.
    for (size_t i = 0; i < after.size() && i < before.size(); ++i)
        if (before[i] != after[i]) writeField(w, int(i + 1), kJustifyLeft, after[i]);
}

std::string couplingItem(int channel, const DeviceRecord& record)
{
    return record.couplingAc[channel] ? "COUPLING AC" : "COUPLING DC";
}

std::vector<std::string> scopeChannelItems(int channel, const DeviceRecord& record)
{
    // The item order here is the numbering the scope menu's action switch uses. Item 7 is the
    // unit, or dB/LINEAR in SPECTRUM. Item 8, CH INPUT MODE, exists only for channel 2.
    const int16_t mode = inputModeOf(channel, record);
    std::vector<std::string> items{mode == kOhmMode ? "Ohm/DIV" : mode == kAmpereMode ? "Amp/DIV" : "VOLTS/DIV",
                                   couplingItem(channel, record), "DC LEVEL", "GAIN", "UNITS/VOLT", "UNITS/OFFSET"};
    switch (currentKind()) {
    case DeviceKind::Spectrum: items.emplace_back(record.spectrumDecibel[channel] ? "dB" : "LINEAR"); break;
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Volt:
    case DeviceKind::Trans: items.emplace_back("UNIT"); break;
    }
    if (channel == 2) items.emplace_back("CH INPUT MODE");
    return items;
}

std::vector<std::string> voltChannelItems(int channel, const DeviceRecord& record)
{
    // Items 1 … 4 match voltChannelMenu's switch. The fourth exists only for channel 2.
    std::vector<std::string> items{"INPUT RANGE", couplingItem(channel, record), "DISPLAY"};
    if (channel == 2) items.emplace_back("CH INPUT MODE");
    return items;
}

std::vector<std::string> displayItems(int display, const DeviceRecord& record)
{
    // The RELATIVE label carries its current state, so toggling item 6 changes the text that
    // runMenu rewrites. Only displays 1 and 2 get the compare items 7 and 8.
    std::vector<std::string> items{"MEASURING",     "UNITS/VOLT",     "UNIT", "SET IMPEDANCE",
                                   "SET REL. VALUE", std::string("RELATIVE") + (record.relativeOn[display] ? " = ON " : " = OFF")};
    if (display <= kCompareDisplays) {
        items.emplace_back("SET LOW  VALUE");
        items.emplace_back("SET HIGH VALUE");
    }
    return items;
}

// Runs a menu window until Esc: items are rebuilt after every action so that changed labels are rewritten.
template <class Items, class Act>
void runMenu(WindowPosition& slot, int& remembered, std::string_view title, Items items, Act act)
{
    std::vector<std::string> texts = items();
    Window w;
    {
        const auto views = viewsOf(texts);
        openMenuWindow(w, slot, remembered, views, title, kEscExit);
    }
    for (;;) {
        // Views are rebuilt on every pass because texts is replaced after each action; views of
        // the old vector would point into freed strings.
        const auto views = viewsOf(texts);
        const PopupChoice c = runMenuWindow(w, slot, remembered, views);
        if (c.cancelled) break;
        // The index is remembered before acting, so a menu reopened later starts on the last item
        // chosen, even when that action opened further popups.
        remembered = c.index;
        act(c.index);
        // The labels are taken again after the action, which may have toggled coupling, dB or
        // RELATIVE; only the items whose text differs are rewritten.
        std::vector<std::string> now = items();
        rewriteItems(w, texts, now);
        texts = std::move(now);
    }
    closeMenuWindow(w);
}

} // namespace

double avoidZero(double value) { return atLeastInMagnitude(value, kSmallestUnitsPerVolt); }

void channelSettings(int channel)
{
    // A channel other than 1 or 2, or no current device record, leaves everything untouched.
    if (channel < 1 || channel > 2) return;
    DeviceRecord* current = currentRecordIfAny();
    if (!current) return;
    DeviceRecord& r = *current;
    const DeviceKind device = currentKind();
    switch (device) {
    case DeviceKind::Live:
        scopeChannelMenu(channel, r);
        // LIVE redraws its display only while frozen; otherwise the running display shows the new
        // settings by itself.
        if (r.frozen == 1) refreshDeviceDisplay();
        break;
    case DeviceKind::Hold:
    case DeviceKind::Trans:
        scopeChannelMenu(channel, r);
        refreshDeviceDisplay();
        break;
    case DeviceKind::Spectrum: {
        // The dB state is saved before the menu so the trace position is recomputed only when item
        // 7 actually toggled it.
        const uint8_t decibelBefore = r.spectrumDecibel[channel];
        scopeChannelMenu(channel, r);
        if (r.spectrumDecibel[channel] != decibelBefore) {
            // The dB scale puts the spectrum's full scale at the top of the trace area.
            erasePositionMarkers(device, r);
            // The gain is forced to at least kSmallestGain in magnitude so that the division below
            // never divides by zero.
            const double gain = atLeastInMagnitude(r.gain[channel], kSmallestGain);
            // The position is capped at 0, so a gain below 1 puts full scale at the centre rather
            // than above it.
            r.tracePosition[channel] = int16_t(std::min(0L, std::lround(kSpectrumFullScaleRow / gain - kSpectrumFullScaleRow)));
            drawPositionMarkers(device, r);
            limitMarkerItem(channel + 1, channel + 1);
        }
        refreshDeviceDisplay();
        break;
    }
    case DeviceKind::Volt:
        voltChannelMenu(channel, r);
        refreshDeviceDisplay();
        drawMeterHeadings();
        updateLabels();
        // VOLT returns here and so skips the readout refresh that the scope-style devices get
        // below; instead it redraws the meter headings.
        return;
    }
    refreshReadouts(kAllReadouts);
    updateLabels();
}

void scopeChannelMenu(int channel, DeviceRecord& record)
{
    // An input mode of 0 is repaired first, so the item labels and the range lists below see a
    // valid mode.
    repairInputMode(record);
    runMenu(popupPosition(popupSlot::kScopeChannelMenu), channelMenus.scopeChannelItem[size_t(channel - 1)],
            channel == 1 ? " SETTINGS CH1" : " SETTINGS CH2", [&] { return scopeChannelItems(channel, record); },
            [&](int item) {
                switch (item) {
                case 1: chooseInputRange(channel, record); break;
                case 2: record.couplingAc[channel] ^= 1; break;
                case 3: record.dcLevel[channel] = askWithin("DC LEVEL", kDcLevelLimits, record.dcLevel[channel]); break;
                case 4:
                    record.gain[channel] =
                        atLeastInMagnitude(askWithin("GAIN", kGainLimits, record.gain[channel]), kSmallestGain);
                    break;
                case 5:
                    record.unitsPerVolt[channel] =
                        avoidZero(askWithin("UNITS/VOLT", kChannelUnitsPerVoltLimits, record.unitsPerVolt[channel]));
                    break;
                case 6:
                    record.unitsOffset[channel] = askWithin("UNITS/OFFSET", kUnitsOffsetLimits, record.unitsOffset[channel]);
                    break;
                case 7: chooseUnit(channel, record); break;
                case 8: chooseInputMode(record); break;
                default: break;
                }
            });
}

void voltChannelMenu(int channel, DeviceRecord& record)
{
    repairInputMode(record);
    // A copy of the record from before the menu, so that restartChangedDisplays can compare it
    // with what the menu left.
    const DeviceRecord before = record;
    runMenu(popupPosition(popupSlot::kVoltChannelMenu), channelMenus.voltChannelItem[size_t(channel - 1)],
            channel == 1 ? " SETTINGS CH1" : " SETTINGS CH2", [&] { return voltChannelItems(channel, record); },
            [&](int item) {
                switch (item) {
                case 1: chooseInputRange(channel, record); break;
                case 2: record.couplingAc[channel] ^= 1; break;
                case 3: chooseDisplayFunction(channel, record); break;
                case 4: chooseInputMode(record); break;
                default: break;
                }
            });
    restartChangedDisplays(before, record);
    forceRangeHeadings();
    refreshDeviceDisplay();
}

void displaysMenu(DeviceRecord& record)
{
    // Only a changed display count redraws the meter screen and forgets the drawn segments. Other
    // changes just refresh the display and labels.
    const int16_t countBefore = record.displayCount;
    runMenu(popupPosition(popupSlot::kDisplaysMenu), channelMenus.displaysItem, "MISCELLANEOUS",
            [] {
                std::vector<std::string> items{"NUMBER OF DISPLAYS"};
                for (int d = 1; d <= kDisplays; ++d) items.push_back("SET DISPLAY " + std::to_string(d));
                return items;
            },
            [&](int item) {
                // Item 1 is the display count; items 2 … 7 open displays 1 … 6.
                if (item == 1)
                    chooseDisplayCount(record);
                else
                    displayMenu(item - 1, record);
            });
    if (record.displayCount != countBefore) {
        drawMeterScreen();
        forgetSegments();
    }
    refreshDeviceDisplay();
    updateStateLabels(record);
    updateLabels();
    drawMeterHeadings();
}

void displayMenu(int display, DeviceRecord& record)
{
    // Display numbers outside 1 … 6 are ignored, as displayItems and the record arrays expect that
    // range.
    if (display < 1 || display > kDisplays) return;
    const DeviceRecord before = record;
    runMenu(popupPosition(popupSlot::kDisplayMenu), channelMenus.displayItem,
            "SET DISPLAY NUMBER " + std::to_string(display), [&] { return displayItems(display, record); },
            [&](int item) {
                switch (item) {
                case 1: chooseMeasureType(display, record); break;
                case 2:
                    record.unitsPerVolt[display] =
                        avoidZero(askWithin("UNITS/VOLT", kDisplayUnitsPerVoltLimits, record.unitsPerVolt[display]));
                    break;
                case 3: chooseUnit(display, record); break;
                case 4:
                    record.referenceImpedance[display] = askWithin(" reference impedance for dBm and POWER measuring ",
                                                                   kImpedanceLimits, record.referenceImpedance[display]);
                    break;
                case 5:
                    record.relativeValue[display] =
                        askWithin(" value for RELATIVE display ", kRelativeValueLimits, record.relativeValue[display]);
                    break;
                case 6: record.relativeOn[display] ^= 1; break;
                case 7:
                    record.compareLow[display] =
                        askWithin(" low value for COMPARE display ", kCompareLimits, record.compareLow[display]);
                    break;
                case 8:
                    record.compareHigh[display] =
                        askWithin(" high value for COMPARE display ", kCompareLimits, record.compareHigh[display]);
                    break;
                default: break;
                }
            });
    restartChangedDisplays(before, record);
}

void chooseInputRange(int channel, DeviceRecord& record)
{
    repairInputMode(record);
    const DeviceKind device = currentKind();
    const int16_t mode = inputModeOf(channel, record);
    const bool specialInput = mode == kOhmMode || mode == kAmpereMode;
    bool recorder = false;
    std::string title = "VOLTS/DIV";
    switch (device) {
    case DeviceKind::Volt: title = "INPUT RANGE"; break;
    case DeviceKind::Trans: recorder = true; break;
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum: break;
    }
    // Outside VOLT the title follows the channel's input mode, replacing the default set above.
    // VOLT keeps "INPUT RANGE" for every mode.
    if (device != DeviceKind::Volt) title = mode == kOhmMode ? "Ohm Max" : mode == kAmpereMode ? "Amp Max" : "VOLTS/DIV";

    // The list always matches the ranges of the channel's input: the ohm and current inputs show their
    // own ranges in every device, and the recorder, which does not range by itself, has no AUTO entry.
    const int autoEntry = autoEntryOf(mode);
    const int low = specialInput ? 1 : kLowestVoltageEntry;
    // The recorder's list stops one short of AUTO: 9 for ohm, 3 for current, and 12 for voltage.
    const int high = recorder ? (specialInput ? autoEntry - 1 : kTransHighestVoltage) : autoEntry;
    std::vector<std::string> labels;
    for (int i = low; i <= high; ++i) {
        // The label tables are indexed by entry number, not by list position, so list position p
        // shows entry p + low − 1.
        const size_t at = size_t(i);
        if (mode == kOhmMode)
            labels.push_back(tables.ohmLabel[at]);
        else if (mode == kAmpereMode)
            labels.push_back(tables.currentLabel[at]);
        else if (i == kVoltageAutoEntry)
            labels.emplace_back(kVoltageAutoLabel);
        else if (device == DeviceKind::Spectrum)
            labels.push_back(tables.eighthLabel[at]);
        else
            labels.push_back(tables.voltsPerDivLabel[at]);
    }

    const int16_t rangeBefore = record.range[channel];
    // An automatic range opens the list on its AUTO entry.
    if (record.autoRange[channel] && !recorder) record.range[channel] = int16_t(high);
    const auto items = viewsOf(labels);
    // The list opens at position range − low + 1. For example, voltage range 7 opens at position
    // 5, and an automatic range (set to 13 just above) opens at position 11, on AUTO.
    const PopupChoice c = popupList(popupPosition(popupSlot::kInputRange), record.range[channel] - low + 1, kJustifyCentre,
                                    items, title, "");
    record.range[channel] = int16_t(c.index + low - 1);
    // TRANS stores the chosen range and leaves autoRange as it was.
    if (recorder) return;
    // For voltage, choosing AUTO turns automatic ranging on but keeps the previous range, so range
    // 7 with AUTO chosen stays 7.
    if (record.range[channel] == kVoltageAutoEntry && !specialInput) {
        record.autoRange[channel] = 1;
        record.range[channel] = rangeBefore;
    } else {
        // Choosing ohm AUTO (entry 10) lands here with autoRange cleared, but limitToAutoEntry
        // then makes it range 9 with autoRange 1.
        record.autoRange[channel] = 0;
    }
    limitToAutoEntry(channel, record, autoEntry);
}

void chooseInputMode(DeviceRecord& record)
{
    repairInputMode(record);
    record.ch2InputMode = int16_t(popupList(popupPosition(popupSlot::kInputMode), record.ch2InputMode, kJustifyLeft,
                                            kInputModeLabels, "Measure Mode CH2", "").index);
    // A new input mode can leave a range beyond its list; it is clamped to the new mode's highest
    // range with AUTO on.
    limitToAutoEntry(2, record, autoEntryOf(record.ch2InputMode));
}

void chooseUnit(int channel, DeviceRecord& record)
{
    switch (currentKind()) {
    // In SPECTRUM the unit item only toggles between dB and LINEAR; no list is shown.
    case DeviceKind::Spectrum: record.spectrumDecibel[channel] ^= 1; return;
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Volt:
    case DeviceKind::Trans: break;
    }
    const std::string unit = record.unitText[channel].text();
    // The list opens on the row whose text equals the current unit; if several rows match, the
    // last one wins. When none matches, it opens on the typed-unit row.
    int start = kTypedUnitRow;
    for (int row = 1; row < kTypedUnitRow; ++row)
        if (kUnitTable[size_t(row - 1)].text == unit) start = row;
    std::vector<std::string_view> labels;
    for (const UnitRow& row : kUnitTable) labels.push_back(row.label);
    const PopupChoice c = popupList(popupPosition(popupSlot::kUnit), start, kJustifyLeft, labels, "UNIT", "");
    // A cancelled list leaves a typed unit as it is rather than asking for it again.
    if (c.cancelled) return;
    if (c.index == kTypedUnitRow)
        enterUnitText(record.unitText[channel]);
    else
        record.unitText[channel].assign(kUnitTable[size_t(c.index - 1)].text);
}

void enterUnitText(Str<5>& unitText)
{
    Window w;
    openMessageWindow(w, popupPosition(popupSlot::kUnitText), 3, kUnitWindowWidth);
    writeField(w, 1, kJustifyLeft, "Enter UNIT string");
    writeField(w, 3, kJustifyLeft, "F1: Help  Esc: Exit");
    const FieldPlace f = fieldPlace(w, 2);
    // The editor offers 25 columns, but only the first kUnitTextLength characters are stored. Esc
    // keeps the old text.
    const EditResult e = editLine(f.x, f.y, kUnitEntryWidth, unitText.text());
    closeWindow(w);
    if (!e.cancelled) unitText.assign(e.text.substr(0, std::min(e.text.size(), kUnitTextLength)));
}

void chooseMeasureType(int display, DeviceRecord& record)
{
    const int16_t before = record.measureType[display];
    const int16_t type = int16_t(popupList(popupPosition(popupSlot::kMeasureType), before, kJustifyLeft, kMeasureLabels,
                                           "MEASURING", "").index);
    // The popup's index is stored directly as the measure type.
    record.measureType[display] = type;
    // Power, frequency and duty cycle bring their own unit; leaving them goes back to volts.
    if (before == kMeasurePower || before == kMeasureFrequency || before == kMeasureDutyCycle)
        record.unitText[display].assign("V");
    if (type == kMeasurePower) record.unitText[display].assign("W");
    if (type == kMeasureFrequency) record.unitText[display].assign("Hz");
    if (type == kMeasureDutyCycle) record.unitText[display].assign("%");
}

void chooseDisplayFunction(int display, DeviceRecord& record)
{
    // The chosen popup index is stored directly as the display function; no other setting follows
    // from it.
    record.displayFunction[display] = int16_t(popupList(popupPosition(popupSlot::kDisplayFunction),
                                                        record.displayFunction[display], kJustifyLeft,
                                                        kDisplayFunctionLabels, "DISPLAY", "").index);
}

void chooseDisplayCount(DeviceRecord& record)
{
    // The index stored is 1, 2 or 3 for two, four or six displays. displaysMenu reacts to a change
    // only after its menu closes.
    record.displayCount = int16_t(popupList(popupPosition(popupSlot::kDisplayCount), record.displayCount, kJustifyLeft,
                                            kDisplayCountLabels, "NUMBER OF DISPLAYS", "").index);
}

} // namespace kv
