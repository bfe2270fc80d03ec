// Key and current device to command, for the advanced and the simple key layout.
#include "app/command_dispatch.h"

#include <array>

#include "model/device_record.h"
#include "app/device_switch.h"
#include "ui/panel_labels.h"
#include "app/channel_settings.h"
#include "app/scope_commands.h"
#include "app/select_settings.h"
#include "display/crosshair.h"
#include "display/meter_display.h"
#include "docview/document_viewer.h"
#include "files/settings_files.h"
#include "modes/distortion.h"
#include "modes/mode_options.h"
#include "modes/positions.h"
#include "modes/volt_logging.h"
#include "prefs/settings_menu.h"
#include "print/hard_copy.h"
#include "print/printer_port.h"
#include "ui/help_viewer.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "display/axis_labels.h"
#include "display/display_refresh.h"
#include "display/trace_render.h"
#include "modes/spectrum.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/key_panel.h"
#include "ui/popup.h"
#include "ui/window.h"
#include "app/app_state.h"

namespace kv {

// Module state shared by the dispatch paths: runPanelKey zeroes commandPreset before each panel
// command, and miscellaneousChoice is the item the MISCELLANEOUS window opens on, kept between
// calls.
DispatchState dispatch;

namespace {

// The simple layout's key count; limitSimpleSelection clamps the selection to it, and
// simpleHelpTopic's tables have this many rows.
constexpr int kSimpleKeys = 8;
// Codes compared with inputState.key only when the extended flag is set; advancedDispatch treats
// F5 to F8 as one range, so these values must stay contiguous.
constexpr uint8_t kKeyF3 = 0x3D, kKeyF4 = 0x3E, kKeyF5 = 0x3F, kKeyF8 = 0x42, kKeyF9 = 0x43;
constexpr int kCodeAbsolute = 71; // crosshair code that returns the readouts to absolute values
// The value runSimpleKey writes into the pre-trigger half of both Trans sample buffers when a
// recording restarts.
constexpr int16_t kTransMid = 2048;

// The same key byte means different keys with and without the extended flag, so each test checks
// both; plain('H') and extendedKey(kKeyF1) never match the same input.
bool plain(uint8_t key) { return !inputState.extended && inputState.key == key; }
bool extendedKey(uint8_t key) { return inputState.extended && inputState.key == key; }

// The crosshair code of a keypad character: the cursor key that shares its place on the keypad; 0 for
// any other key.
int keypadCrosshairCode(uint8_t c)
{
    // Each digit maps to the code of the cursor key sharing its keypad place, e.g. '7' gives 71,
    // the same code as kCodeAbsolute; '5' and '0' give 0, so no crosshair call follows.
    switch (c) {
    case '7': return 71;
    case '8': return 72;
    case '9': return 73;
    case '4': return 75;
    case '6': return 77;
    case '1': return 79;
    case '2': return 80;
    case '3': return 81;
    case '.': return 83;
    default: return 0;
    }
}

// Both layouts' first steps. False when the key is dropped: a mouse click above the key panel, which the
// poll reported as Enter, is only the hit test on the screen's markers, crosshair and labels.
bool commonFrontPart()
{
    // A mouse click arrives as a plain Enter with fromMouse set; the hit test runs first, whatever
    // the device.
    InputState& in = inputState;
    if (plain(kKeyEnter) && in.fromMouse) {
        mouseClick();
        const DeviceRecord* r = currentRecordIfAny();
        // With no current record there is no layout to measure the key panel from, so the click is
        // dropped.
        if (!r) return false;
        // The key panel band is 56 pixels high in the simple layout and 60 otherwise; e.g. with
        // getMaxY() 479 and the simple layout, bandTop is 423, so a click at y 400 is dropped and
        // one at y 450 is handled as Enter on the panel.
        const int bandTop = pc::getMaxY() - (r->menuLayout == kSimpleMenu ? 56 : 60);
        if (mouseState.current.y < bandTop) {
            // The key is cleared so nothing else reading inputState sees this Enter.
            in.key = kNoKey;
            return false;
        }
    }
    const auto device = DeviceKind(shared.currentDevice);
    const bool traces = isTraceDevice(device);
    // Ins or '0' switches what the digit keys do: off, they move positions; on, they drive the
    // crosshair of trace devices.
    if (extendedKey(kKeyIns) || plain('0')) app.keypadToggle = !app.keypadToggle;
    if (plain('+') || plain('-')) stepSizeKey(in.key);
    // Only while the keypad toggle is off; '1' and '5' are not position keys.
    if (!app.keypadToggle && !in.extended) {
        switch (in.key) {
        case '2':
        case '3':
        case '4':
        case '6':
        case '7':
        case '8':
        case '9': positionKey(in.key); break;
        default: break;
        }
    }
    if (extendedKey(kKeyHome) || extendedKey(kKeyPgUp) || extendedKey(kKeyEnd) || extendedKey(kKeyPgDn))
        pagingKey(in.key);
    // The toggle was already flipped above, so a '0' that turned it on is tested here against the
    // new state, but keypadCrosshairCode('0') is 0.
    if (app.keypadToggle && traces && !in.extended) {
        if (const int code = keypadCrosshairCode(in.key)) crosshairKey(code);
    }
    // For Spectrum 'S' reaches the crosshair whatever the toggle; for other trace devices only
    // with the keypad toggle on.
    if (plain('S') && (device == DeviceKind::Spectrum || (traces && app.keypadToggle))) crosshairKey('S');
    if (traces) {
        if (plain('R') || plain('r')) crosshairKey(in.key);
        // In the advanced layout the same 'A' and 'a' also reach setCoupling later in
        // advancedDispatch.
        if (plain('A') || plain('a')) crosshairKey(kCodeAbsolute);
    }
    if (extendedKey(kKeyUp) || extendedKey(kKeyDown) || extendedKey(kKeyLeft) || extendedKey(kKeyRight)) {
        // The arrow keys move the panel selection through moveKeySelection, which takes the record
        // so it can use the current layout; with no record the selection stays.
        if (const DeviceRecord* r = currentRecordIfAny())
            keyPanel.selectedItem = int16_t(moveKeySelection(*r, in.key, keyPanel.selectedItem));
    }
    return true;
}

bool helpKey() { return extendedKey(kKeyF1) || plain('H') || plain('h') || plain('?'); }

// key is the panel item number; each device's switch handles its own keys and sends the rest to
// common, so a key one device overrides (e.g. Volt's 13) never reaches common for that device.
void runAdvancedKey(int key)
{
    DeviceRecord& r = currentRecord();
    // Read once so every branch passes the same value; on the runPanelKey path it is always 0.
    const int preset = dispatch.commandPreset;
    // Keys 4, 5, 13 … 18 mean the same in most devices; the per-device switches below leave them here.
    const auto common = [&](int k) {
        switch (k) {
        case 4: channelSettings(1); break;
        case 5: channelSettings(2); break;
        case 13: printMenu(); break;
        case 14: editPrintComment(); break;
        case 15: readDisk(r.dataFileName); break;
        case 16: writeDisk(r.dataFileName); break;
        case 17:
            // The device switch draws the panel with the selection, so it is put back first.
            keyPanel.selectedItem = keyPanel.savedItem;
            deviceMenu(preset);
            break;
        case 18: settingsMenu(lastSettingsName()); break;
        default: break;
        }
    };
    // LIVE and HOLD share their trigger and time keys.
    const auto scopeKey = [&](int k) {
        switch (k) {
        case 3: chooseChannelMode(preset); break;
        case 6: chooseZoom(); break;
        case 7: chooseTimeBase(); break;
        case 8: chooseMagnification(preset); break;
        case 9: chooseTimeOut(); break;
        case 10: chooseHysteresis(); break;
        case 11: toggleSlope(); break;
        case 12: chooseTriggerSource(r); break;
        default: common(k); break;
        }
    };
    // A key outside 1 to 18 falls through to common's default and does nothing.
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
        if (key == 1) toggleFreeze();
        else if (key == 2) app.startRequested = true;
        else scopeKey(key);
        break;
    case DeviceKind::Hold:
        if (key == 1) app.startRequested = true;
        else if (key == 2) toggleAutoDisk(r);
        else scopeKey(key);
        break;
    case DeviceKind::Spectrum:
        switch (key) {
        case 1: toggleFreeze(); break;
        case 2:
            // Key 2 clears spectrumFromHold before requesting a start, then redraws the horizontal
            // labels and the other labels.
            r.spectrumFromHold = 0;
            app.startRequested = true;
            drawHorizontalLabels();
            updateLabels();
            break;
        case 3: chooseChannelMode(preset); break;
        case 6: chooseZoom(); break;
        case 7: chooseFrequency(); break;
        case 8:
            // With the log axis keys 8 and 11 do nothing; advancedHelpTopic returns no topic for
            // the same keys, so the two must change together.
            if (!r.spectrumLogAxis) chooseMagnification(preset);
            break;
        case 9: fftOptions(); break;
        case 10: toggleFrequencyAxis(); break;
        case 11:
            if (!r.spectrumLogAxis) distortion();
            break;
        case 12: holdToFft(); break;
        default: common(key); break;
        }
        break;
    case DeviceKind::Volt:
        switch (key) {
        case 1: toggleFreeze(); break;
        case 2: app.startRequested = true; break;
        case 3: displaysMenu(r); break;
        case 6: chooseDigitThickness(); break;
        case 7: chooseFrequency(); break;
        case 8: chooseTones(r); break;
        case 13: acquireTo(); break;
        case 14: chooseAcquireTime(); break;
        case 15: chooseAcquireHysteresis(); break;
        // Volt gives keys 9 to 12 and 16 no command, matching the empty rows of its help table;
        // its keys 13 to 15 replace print, text and read.
        case 9:
        case 10:
        case 11:
        case 12:
        case 16: break;
        default: common(key); break;
        }
        break;
    case DeviceKind::Trans:
        switch (key) {
        case 1: toggleFreeze(); break;
        case 2: wipeTraces(); break;
        case 3: chooseChannelMode(preset); break;
        case 6: chooseZoom(); break;
        case 7: chooseTimeBase(); break;
        case 8: chooseMagnification(preset); break;
        case 9: chooseSampleCount(); break;
        case 10: goToSample(); break;
        case 11: chooseFrequency(); break;
        case 12: chooseTransMode(); break;
        // Trans has no write command on key 16; key 15 still reads.
        case 16: break;
        default: common(key); break;
        }
        break;
    }
}

// Flips referenceShown between 0 and 1 and updates the state labels; redrawing the traces is left
// to the caller.
void toggleReference(DeviceRecord& r)
{
    r.referenceShown = r.referenceShown ? 0 : 1;
    updateStateLabels(r);
}

// key is 1 to 8 after limitSimpleSelection; in Volt, keys 3, 5, 6 and 7 do nothing.
void runSimpleKey(int key)
{
    DeviceRecord& r = currentRecord();
    const auto device = DeviceKind(shared.currentDevice);
    const bool volt = device == DeviceKind::Volt;
    switch (key) {
    case 1: selectSettings(); break;
    case 2:
        if (device == DeviceKind::Hold) {
            app.startRequested = true;
            break;
        }
        // For every device but Hold key 2 flips frozen between 0 and 1.
        r.frozen = r.frozen ? 0 : 1;
        updateStateLabels(r);
        // A restarted recording begins on an empty pre-trigger half.
        if (device == DeviceKind::Trans && !r.frozen)
            for (int c = 1; c <= 2; ++c)
                for (int k = -7500; k <= 0; ++k) transSamples(c)[k] = kTransMid;
        break;
    case 3:
        if (volt) break;
        toggleReference(r);
        // A frozen Trans display is only redrawn; a running one is wiped and its sweep restarts at
        // column 1.
        if (device == DeviceKind::Trans) {
            if (r.frozen) refreshDeviceDisplay();
            else wipeTraces();
            traceState.sweepColumn = 1;
        } else {
            refreshDeviceDisplay();
        }
        break;
    case 4:
        if (volt) {
            // Cycles the display count 1, 2, 3, 1; any stored value outside 1 to 2 becomes 1, e.g.
            // 3 gives 1 and 0 gives 1.
            r.displayCount = int16_t(r.displayCount >= 1 && r.displayCount < 3 ? r.displayCount + 1 : 1);
            drawMeterScreen();
            forgetSegments();
            refreshDeviceDisplay();
            updateStateLabels(r);
            updateLabels();
            drawMeterHeadings();
        } else {
            wipeTraces();
            traceState.sweepColumn = 1;
        }
        break;
    case 5:
        if (!volt) writeDisk(r.dataFileName);
        break;
    case 6:
        if (volt) break;
        readDisk(r.dataFileName);
        {
            // Works on currentRecord() as it stands after readDisk; every read device but Trans is
            // marked frozen before the labels are redrawn.
            DeviceRecord& read = currentRecord();
            if (device != DeviceKind::Trans) read.frozen = 1;
            updateStateLabels(read);
            updateStaticLabels(read);
        }
        break;
    case 7:
        if (!volt) printMenu();
        break;
    case 8: miscellaneousMenu(); break;
    default: break;
    }
}

// The simple layout has 8 keys; a selection left from the advanced layout counts as the nearest of them.
void limitSimpleSelection()
{
    // E.g. a selection of 12 left from the advanced layout becomes 8, and 0 becomes 1.
    if (keyPanel.selectedItem > kSimpleKeys) keyPanel.selectedItem = kSimpleKeys;
    if (keyPanel.selectedItem < 1) keyPanel.selectedItem = 1;
}

// Saves the selection, zeroes the preset, runs the command for the selected item and puts the
// selection back; key 17 reads savedItem, so it must be stored before run.
template <class Run>
void runPanelKey(Run run)
{
    keyPanel.savedItem = keyPanel.selectedItem;
    dispatch.commandPreset = 0;
    run(int(keyPanel.selectedItem));
    keyPanel.selectedItem = keyPanel.savedItem;
}

void openHelp(std::string_view topic)
{
    // An empty topic means the key has no help, so nothing opens.
    if (!topic.empty()) showHelp(topic);
}

} // namespace

// Keys 1 and 2 are decided per device; keys 3 to 18 index the device's table at key - 3, e.g. key
// 7 in Live gives index 4, "{TIMEBASE},". Keys 4 and 5 share the channel-settings topic. Live and
// Volt give key 2 a topic only while frozen.
std::string_view advancedHelpTopic(DeviceKind device, int key, uint8_t frozen, uint8_t spectrumLogAxis)
{
    // Keys 3 … 18 of the trace devices LIVE and HOLD, which share them.
    static constexpr std::array<std::string_view, 16> scopeTopics = {"{MODE},", "{CH1SET},", "{CH1SET},",
        "{ZOOM},", "{TIMEBASE},", "{TIMEMAG},", "{TRIG_TIMEOUT},", "{TRIG_HYS},", "{TRIG_SLOPE},", "{TRIG_CH},",
        "{PRINT},", "{TEXT},", "{READ},", "{WRITE},", "{DEVICE},", "{SETTINGS},"};
    static constexpr std::array<std::string_view, 16> spectrumTopics = {"{MODE},", "{CH1SET},", "{CH1SET},",
        "{ZOOM},", "{FFT_FREQ},", "{FFT_FREQMAG},", "{FFT_OPTIES},", "{FFT_LOG_LIN},", "{FFT_DIST},",
        "{FFT_FROM_HOLD},", "{PRINT},", "{TEXT},", "{READ},", "{WRITE},", "{DEVICE},", "{SETTINGS},"};
    static constexpr std::array<std::string_view, 16> voltTopics = {"{VOLT_DISPLAY},", "{VOLT_CH1SET},",
        "{VOLT_CH1SET},", "{VOLT_DISPLAY_WIDTH},", "{VOLT_FREQ},", "{VOLT_SOUND},", "", "", "", "",
        "{VOLT_ACQUIRE},", "{VOLT_ACQUIRE_TIME},", "{VOLT_HYS},", "", "{DEVICE},", "{SETTINGS},"};
    static constexpr std::array<std::string_view, 16> transTopics = {"{MODE},", "{CH1SET},", "{CH1SET},",
        "{ZOOM},", "{TRANS_SAMPLE_TIME},", "{TIMEMAG},", "{TRANS_SAMPLES},", "{TRANS_GO_TO},", "{TRANS_FREQ},",
        "{TRANS_MODE},", "{PRINT},", "{TEXT},", "{READ},", "", "{DEVICE},", "{SETTINGS},"};
    // Checked before any table lookup; keys 1 and 2 return earlier, so later only sees indices 0
    // to 15.
    if (key < 1 || key > 18) return "";
    const auto later = [&](const std::array<std::string_view, 16>& topics) { return topics[size_t(key - 3)]; };
    switch (device) {
    case DeviceKind::Live:
        if (key == 1) return "{LIFE_FREEZE},";
        if (key == 2) return frozen ? "{LIVE_SINGLE}," : "";
        return later(scopeTopics);
    case DeviceKind::Hold:
        if (key == 1) return "{HOLD_SINGLE},";
        if (key == 2) return "{AUTODISK},";
        return later(scopeTopics);
    case DeviceKind::Spectrum:
        if (key == 1) return "{FFT_FREEZE},";
        if (key == 2) return "{FFT_SINGLE},";
        if ((key == 8 || key == 11) && spectrumLogAxis) return "";
        return later(spectrumTopics);
    case DeviceKind::Volt:
        if (key == 1) return "{VOLT_MEASURE},";
        if (key == 2) return frozen ? "{VOLT_SINGLE}," : "";
        return later(voltTopics);
    case DeviceKind::Trans:
        if (key == 1) return "{TRANS_MEASURE},";
        if (key == 2) return "{TRANS_CLRSCR},";
        return later(transTopics);
    }
    return "";
}

// Indexed at key - 1, e.g. key 4 in Volt gives "{S_DISPLAY},"; the empty Volt rows match the keys
// runSimpleKey skips there.
std::string_view simpleHelpTopic(DeviceKind device, int key)
{
    static constexpr std::array<std::string_view, 8> recordTopics = {"{S_MEASURETYPE},", "{S_LIFEFREEZE},",
        "{S_DISKDATAON},", "{S_CLRSCR},", "{S_WRITEDISK},", "{S_READDISK},", "{S_PRINT},", "{S_QUITPROGRAM},"};
    static constexpr std::array<std::string_view, 8> voltTopics = {"{S_MEASURETYPE},", "{S_LIFEFREEZE},", "",
        "{S_DISPLAY},", "", "", "", "{S_QUITPROGRAM},"};
    if (key < 1 || key > 8) return "";
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: return recordTopics[size_t(key - 1)];
    case DeviceKind::Volt: return voltTopics[size_t(key - 1)];
    }
    return "";
}

void dispatchKey()
{
    DeviceRecord copy;
    // With no current record no key is handled; a menuLayout that is neither value is ignored as
    // well.
    if (!copyCurrentRecord(copy)) return;
    if (copy.menuLayout == kAdvancedMenu) advancedDispatch();
    else if (copy.menuLayout == kSimpleMenu) simpleDispatch();
}

void advancedDispatch()
{
    if (!commonFrontPart()) return;
    InputState& in = inputState;
    const auto device = DeviceKind(shared.currentDevice);
    // F3 and F4 step the time base and F5 to F8 the range, before the Enter test, so these keys
    // never run a panel command.
    if (extendedKey(kKeyF3) || extendedKey(kKeyF4)) stepTimeBase(in.key);
    if (in.extended && in.key >= kKeyF5 && in.key <= kKeyF8) stepRange(in.key);
    if (plain('A') || plain('a') || plain('D') || plain('d')) {
        // The shift state goes with the key, and the current record is changed in place.
        setCoupling(in.key, in.shift, currentRecord());
        updateLabels();
    }
    // Reached only if commonFrontPart kept the key, so a mouse Enter here is a click on the key
    // panel.
    if (plain(kKeyEnter)) runPanelKey(runAdvancedKey);
    // Help follows the panel selection, not the key pressed, and passes frozen and spectrumLogAxis
    // because some topics depend on them.
    if (helpKey()) {
        const DeviceRecord& r = currentRecord();
        openHelp(advancedHelpTopic(device, keyPanel.selectedItem, r.frozen, r.spectrumLogAxis));
    }
    // Esc opens the device menu with preset 0.
    if (plain(kKeyEsc)) deviceMenu(0);
}

void simpleDispatch()
{
    if (!commonFrontPart()) return;
    // F10, F11, F12 and Shift+F10 are taken and do nothing.
    if (extendedKey(kKeyF9)) showDocument();
    if (plain(kKeyEnter)) {
        // The selection may be left from the advanced layout, so it is clamped before both the
        // command and the help lookup.
        limitSimpleSelection();
        runPanelKey(runSimpleKey);
    }
    if (helpKey()) {
        limitSimpleSelection();
        openHelp(simpleHelpTopic(DeviceKind(shared.currentDevice), keyPanel.selectedItem));
    }
    // Esc in the simple layout opens the same settings selection as key 1.
    if (plain(kKeyEsc)) selectSettings();
}

// Loops until Esc: item 1 swaps the layout and leaves, item 2 saves the settings, and item 3 asks
// and halts the program on yes. Each chosen item becomes the window's start item.
void miscellaneousMenu()
{
    static constexpr std::array<std::string_view, 3> items = {"ADVANCED MENU", "SAVE SETTINGS", "QUIT PROGRAM"};
    WindowPosition& slot = popupPosition(popupSlot::kMiscellaneousMenu);
    Window w;
    openMenuWindow(w, slot, dispatch.miscellaneousChoice, items, "MISCELLANEOUS", "Esc: Exit");
    bool layoutChanged = false;
    for (;;) {
        const PopupChoice c = runMenuWindow(w, slot, dispatch.miscellaneousChoice, items);
        if (c.cancelled) break;
        dispatch.miscellaneousChoice = int16_t(c.index);
        if (c.index == 1) {
            DeviceRecord copy;
            // With no current record the window closes and the layout stays.
            if (!copyCurrentRecord(copy)) break;
            copy.menuLayout = int16_t(copy.menuLayout == kSimpleMenu ? kAdvancedMenu : kSimpleMenu);
            storeCurrentRecord(copy);
            layoutChanged = true;
            // Leaves the loop so the window is closed before the device switch draws the new
            // layout.
            break;
        }
        if (c.index == 2) saveSettings(lastSettingsName());
        if (c.index == 3 && askYesNo(kDialogAt30x30, " Quit the program (Y/N)")) pc::halt(0);
    }
    closeMenuWindow(w);
    if (layoutChanged) {
        // previousDevice is cleared before switchDevice runs; this happens only after
        // closeMenuWindow.
        shared.previousDevice = 0;
        switchDevice(false, false);
    }
}

} // namespace kv
