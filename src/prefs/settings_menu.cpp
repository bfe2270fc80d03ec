// The settings menu DEFAULT SETTINGS: key layout, generator, settings files, data file type, directories,
// device information, printer, texts, date format, port speed and colours.
#include "prefs/settings_menu.h"

#include <algorithm>
#include <span>
#include <vector>

#include "display/axis_labels.h"
#include "display/crosshair.h"
#include "display/display_refresh.h"
#include "display/volt_measurements.h"
#include "filemgr/file_browser.h"
#include "files/data_files.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "instrument/link.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "prefs/generator_dialog.h"
#include "screen/graphics_setup.h"
#include "ui/device_info.h"
#include "ui/dialogs.h"
#include "ui/key_panel.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

SettingsMenuState settingsMenuState;

namespace {

// "Use :" with the arrows up and down (code page 437 characters 24 and 25).
constexpr std::string_view kMenuInfo = "Use :\x18 \x19, Enter or Esc";
// "Use:" with the four arrows up, down, right and left.
constexpr std::string_view kColourInfo = "Use:\x18, \x19, \x1A, \x1B";

constexpr int kTextWindowWidth = 58;
constexpr int kTextEntryWidth = 56;
constexpr int kCommentWindowWidth = 41;
constexpr size_t kCommentLength = 25;
constexpr size_t kEditedUserText = 60; // user texts are offered for editing cut to this length

enum Entry {
    kLayoutEntry = 1, kGeneratorEntry, kSelectEntry, kSaveEntry, kRestoreEntry, kDataFileEntry, kDirectoryEntry,
    kDeviceInfoEntry, kPrinterPortEntry, kPrinterTypeEntry, kUserTextEntry, kCommentEntry, kTextEntry,
    kDateFormatEntry, kSpeedEntry, kColoursEntry, kColourDisplayEntry
};

// What the menu noted at opening and what its entries changed, for the steps of leaving.
struct MenuRun {
    int16_t notedDevice = 0;
    int16_t notedLayout = 0;
    int16_t pendingLayout = 0;
    bool notedColourDisplay = false;
    bool restoreAccepted = false;
};

std::vector<std::string> menuItems(const MenuRun& run)
{
    std::vector<std::string> items = {run.pendingLayout == kSimpleMenu ? "ADVANCED MENU" : "SIMPLE MENU",
                                      "GENERATOR",
                                      "SELECT SETTINGS",
                                      "SAVE",
                                      "RESTORE",
                                      "SET DATA FILE TYPE",
                                      "DEFAULT DIRECTORY",
                                      "DEVICE INFO",
                                      "DEFAULT PRINTER PORT",
                                      "SET PRINTER TYPE",
                                      "SET USER TEXT",
                                      "COMMENT FOR SETTINGS",
                                      "TEXT FOR SETTINGS",
                                      preferences.dateFormat ? "DATE FORMAT MM-DD-YY" : "DATE FORMAT DD-MM-YY",
                                      instrumentLink.slowIo ? "SLOW IO" : "FAST IO"};
    if (graphicsState.colourAvailable) {
        items.emplace_back("SET COLOURS");
        items.emplace_back(graphicsState.colourDisplay ? "COLOUR DISPLAY         " : "BLACK AND WHITE DISPLAY");
    }
    return items;
}

std::vector<std::string_view> viewsOf(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

// Runs a menu window until Esc or until act asks to close: the items are built again after every action
// and those whose text changed are rewritten (the selection bar goes back on the entry at the next run).
template <class Items, class Act>
void runMenu(int slotNumber, int& remembered, std::string_view title, Items items, Act act)
{
    WindowPosition& slot = popupPosition(slotNumber);
    std::vector<std::string> texts = items();
    Window w;
    openMenuWindow(w, slot, remembered, viewsOf(texts), title, kMenuInfo);
    for (;;) {
        const PopupChoice c = runMenuWindow(w, slot, remembered, viewsOf(texts));
        if (c.cancelled) break;
        remembered = c.index;
        if (act(c.index)) break;
        std::vector<std::string> now = items();
        for (size_t i = 0; i < now.size() && i < texts.size(); ++i)
            if (now[i] != texts[i]) writeField(w, int(i + 1), kJustifyLeft, now[i]);
        texts = std::move(now);
    }
    closeMenuWindow(w);
}

// A 1-based choice of a popup list over a preference.
int16_t chooseFromList(int slotNumber, int16_t current, std::span<const std::string_view> items, std::string_view title)
{
    return int16_t(popupList(popupPosition(slotNumber), current, kJustifyLeft, items, title, "").index);
}

void chooseDataFileType()
{
    static constexpr std::array<std::string_view, 2> items = {"BYTE", "ASCII"};
    Preferences& p = preferences;
    if (DeviceKind(shared.currentDevice) == DeviceKind::Trans) {
        p.transDataFormat = chooseFromList(popupSlot::kDataFileType, p.transDataFormat, items, "SET DATAFILE TYPE");
        p.dataFileFormat = p.transDataFormat;
    } else {
        p.dataFileFormat = chooseFromList(popupSlot::kDataFileType, p.dataFileFormat, items, "SET DATAFILE TYPE");
    }
}

void directoryMenu()
{
    static const std::vector<std::string> items = {"KV520 EXE file",       "Print files",      "Data files: LIVE, HOLD",
                                                   "Data files: SPECTRUM", "Data files: VOLT", "Data files: TRANS"};
    runMenu(popupSlot::kDefaultDirectory, settingsMenuState.directoryChoice, "DEFAULT DIRECTORY", [] { return items; },
            [](int choice) {
                if (choice == 1) {
                    setProgramDirectory();
                    return false;
                }
                std::string& directory = preferences.defaultDirectories[size_t(choice - 1)];
                bool cancelled = false;
                const std::string entered = enterDirectory(directory, cancelled, NameUse::write);
                if (!cancelled && !entered.empty()) directory = entered.substr(0, kDefaultDirectoryLength);
                return false;
            });
}

// The framed text window of the user text, comment and settings text dialogs: rows fields of width
// characters at (30, 30) under a title, with its footer right-justified.
void openTextWindow(Window& w, int rows, int width, std::string_view title, std::string_view footer)
{
    WindowStyle style = kDefaultWindowStyle;
    style.colourChoice = 0;
    const int titleHeight = areaHeight(1, kDefaultAreaStyle.rowSpacing);
    layoutWindow(w, kDialogAt30x30.x, kDialogAt30x30.y + titleHeight, rows, 1, width, style);
    addTitleArea(w, 1, kDefaultAreaStyle);
    addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyCentre, title);
    writeFooter(w, 1, kJustifyRight, footer);
}

// Three lines edited in a text window, the first on the grid's second row.
void editThreeLines(std::string_view title, std::vector<std::string>& lines)
{
    Window w;
    openTextWindow(w, 5, kTextWindowWidth, title, "F1: Help  Esc: Exit");
    const FieldPlace f = fieldPlace(w, 2);
    editText(f.x, f.y, kTextEntryWidth, lines);
    closeWindow(w);
}

void editUserTexts()
{
    std::vector<std::string> original, lines;
    for (const std::string& t : preferences.userTexts) {
        original.push_back(t.substr(0, std::min(t.size(), kEditedUserText)));
        lines.push_back(original.back());
    }
    editThreeLines("User's text placed on the left corner of the print out", lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The entry is narrower than a user text: a line left as it was keeps the part it could not show.
        if (original[i].substr(0, std::min(original[i].size(), size_t(kTextEntryWidth))) == lines[i]) continue;
        preferences.userTexts[i] = lines[i].substr(0, std::min(lines[i].size(), kUserTextLength));
    }
}

void editSettingsComment()
{
    DeviceRecord& first = settingsFiles.workingCopies[0];
    Window w;
    openTextWindow(w, 3, kCommentWindowWidth, "Comment line display by select settings", "F1: Help  Enter: Exit");
    const FieldPlace f = fieldPlace(w, 2);
    const EditResult e = editLine(f.x, f.y, int(kCommentLength), first.settingsComment.text());
    first.settingsComment.assign(e.text);
    closeWindow(w);
    const std::string comment = first.settingsComment.text();
    for (int d = 1; d <= kDevices; ++d) {
        settingsFiles.workingCopies[size_t(d - 1)].settingsComment.assign(comment);
        recordOf(DeviceKind(d)).settingsComment.assign(comment);
    }
}

void editSettingsText()
{
    DeviceRecord& first = settingsFiles.workingCopies[0];
    std::vector<std::string> lines;
    for (int i = 1; i <= 3; ++i) lines.push_back(first.settingsText[i].text());
    // Lines longer than the entry keep their end unless the user changed them.
    const std::vector<std::string> original = lines;
    editThreeLines("Comment text display by select settings", lines);
    for (int d = 1; d <= kDevices; ++d) {
        for (int i = 1; i <= 3; ++i) {
            const std::string& before = original[size_t(i - 1)];
            const std::string& after = lines[size_t(i - 1)];
            const bool unchanged = before.substr(0, std::min(before.size(), size_t(kTextEntryWidth))) == after;
            const std::string text = unchanged ? before : after;
            settingsFiles.workingCopies[size_t(d - 1)].settingsText[i].assign(text);
            recordOf(DeviceKind(d)).settingsText[i].assign(text);
        }
    }
}

// One role of the colour table chosen from the colour list with its live preview. FOREGROUND and
// BACKGROUND never take the same colour: such a choice is refused and the role's palette is set back.
void chooseColour(int role)
{
    ColourTable& table = graphicsState.colourTable;
    ColourSetting& setting = table[size_t(role)];
    const int16_t kept = setting.colour;
    const int paletteRegister = kRolePaletteRegister[size_t(role)];
    const PopupChoice c = colourPopup(popupPosition(popupSlot::kColourChoice), kept, kColourNames, "SELECT COLOUR",
                                      kColourInfo, paletteRegister, setting.paletteOffset);
    setting.colour = int16_t(c.index);
    const auto background = size_t(ColourRole::background), foreground = size_t(ColourRole::foreground);
    const bool clash = (size_t(role) == foreground && setting.colour == table[background].colour) ||
                       (size_t(role) == background && setting.colour == table[foreground].colour);
    if (clash) {
        setting.colour = kept;
        pc::setPalette(paletteRegister, kept + setting.paletteOffset);
    }
}

void colourMenu()
{
    static const std::vector<std::string> items = {"BACKGROUND", "FOREGROUND", "CHANNEL 1", "CHANNEL 2", "CURSOR"};
    runMenu(popupSlot::kColourMenu, settingsMenuState.colourChoice, "COLOURS", [] { return items; }, [](int choice) {
        chooseColour(choice - 1);
        return false;
    });
}

// GENERATOR: the dialog edits the record the menu will leave in force: the working copy once a RESTORE
// was accepted (the device records are replaced by the working copies when the menu closes), otherwise
// the current device's record.
void editGenerator(const MenuRun& run)
{
    if (run.restoreAccepted) {
        generatorDialog(settingsFiles.workingCopies[size_t(shared.currentDevice - 1)]);
        return;
    }
    DeviceRecord copy;
    if (!copyCurrentRecord(copy)) return;
    generatorDialog(copy);
    storeCurrentRecord(copy);
}

// An entry of DEFAULT SETTINGS; true when it ends the menu.
bool actOn(int entry, MenuRun& run, std::string& settingsName)
{
    static constexpr std::array<std::string_view, 4> ports = {"PRN", "LPT1", "LPT2", "LPT3"};
    static constexpr std::array<std::string_view, 2> printers = {"EPSON", "HP-LASER"};
    Preferences& p = preferences;
    switch (Entry(entry)) {
    case kLayoutEntry:
        run.pendingLayout = run.pendingLayout == kSimpleMenu ? kAdvancedMenu : kSimpleMenu;
        return true;
    case kGeneratorEntry: editGenerator(run); break;
    case kSelectEntry:
        if (loadSelectedSettings()) {
            // The selected file is in force now; an earlier RESTORE has nothing left to commit.
            run.restoreAccepted = false;
            shared.previousDevice = 0;
            return true;
        }
        break;
    case kSaveEntry: saveSettings(settingsName); break;
    case kRestoreEntry:
        if (restoreSettings()) {
            run.restoreAccepted = true;
            run.notedLayout = settingsFiles.workingCopies[size_t(shared.currentDevice - 1)].menuLayout;
        }
        break;
    case kDataFileEntry: chooseDataFileType(); break;
    case kDirectoryEntry: directoryMenu(); break;
    case kDeviceInfoEntry: showDeviceInfo(); break;
    case kPrinterPortEntry: p.printerPort = chooseFromList(popupSlot::kPrinterPort, p.printerPort, ports, "PRINTER PORT"); break;
    case kPrinterTypeEntry: p.printerType = chooseFromList(popupSlot::kPrinterType, p.printerType, printers, "PRINTER TYPE"); break;
    case kUserTextEntry: editUserTexts(); break;
    case kCommentEntry: editSettingsComment(); break;
    case kTextEntry: editSettingsText(); break;
    case kDateFormatEntry: p.dateFormat = p.dateFormat ? 0 : 1; break;
    case kSpeedEntry: instrumentLink.slowIo = !instrumentLink.slowIo; break;
    case kColoursEntry: colourMenu(); break;
    case kColourDisplayEntry: graphicsState.colourDisplay = !graphicsState.colourDisplay; break;
    }
    return false;
}

// The steps after the menu window has closed: the restored records, the colour display, the key layout,
// then the current device's screen built anew.
void leaveMenu(const MenuRun& run)
{
    const auto device = DeviceKind(shared.currentDevice);
    if (run.restoreAccepted) {
        const DeviceRecord voltBefore = recordOf(DeviceKind::Volt);
        // The crosshair of the screen shown goes before its record does (the rebuild below clears the rest).
        if (isTraceDevice(DeviceKind(run.notedDevice)) && run.notedDevice == shared.previousDevice) {
            shared.currentDevice = run.notedDevice;
            toggleCrosshair();
            shared.currentDevice = int16_t(device);
        }
        commitWorkingCopies();
        restartChangedDisplays(voltBefore, recordOf(DeviceKind::Volt));
        updateLabels();
    }
    if (graphicsState.colourDisplay != run.notedColourDisplay) {
        const bool wanted = graphicsState.colourDisplay;
        graphicsState.colourDisplay = run.notedColourDisplay;
        // setColourDisplay blanks VOLT's displays itself and draws the crosshair again afterwards.
        if (isTraceDevice(device)) toggleCrosshair();
        setColourDisplay(wanted);
    }
    if (shared.currentDevice != run.notedDevice || run.pendingLayout != run.notedLayout) resetLabelState();
    if (run.pendingLayout != run.notedLayout) currentRecord().menuLayout = run.pendingLayout;
    shared.previousDevice = 0;
    if (settingsMenuHooks.switchDevice) settingsMenuHooks.switchDevice(true, true);
    refreshReadouts(79);
}

} // namespace

void settingsMenu(std::string& settingsName)
{
    DeviceRecord* current = currentRecordIfAny();
    if (!current) return;
    MenuRun run;
    run.notedDevice = shared.currentDevice;
    run.notedLayout = current->menuLayout;
    run.pendingLayout = run.notedLayout;
    run.notedColourDisplay = graphicsState.colourDisplay;
    copyRecordsToWorkingCopies();
    runMenu(popupSlot::kSettingsMenu, settingsMenuState.settingsChoice, "DEFAULT SETTINGS",
            [&run] { return menuItems(run); }, [&](int entry) { return actOn(entry, run, settingsName); });
    leaveMenu(run);
}

bool restoreSettings()
{
    const FileChoice choice = fileBrowser(addBackslash(preferences.settingsDirectory.empty() ? currentDirectory() : preferences.settingsDirectory) + "*.set", false);
    if (choice.cancelled || choice.path.empty()) return false;
    if (!askYesNo(kDialogAt30x30, " Reading data from file: " + choice.path + " ? (Y/N)")) return false;
    if (!loadSettingsFile(choice.path)) return false;
    preferences.settingsDirectory = directoryPart(choice.path);
    return true;
}

bool loadSelectedSettings()
{
    const FileChoice choice = settingsBrowser(preferences.settingsDirectory, "*.set", false);
    if (choice.cancelled || choice.path.empty()) return false;
    if (!loadSettingsFile(choice.path)) return false;
    readDataFile(withoutExtension(choice.path), false);
    commitWorkingCopies();
    resetLabelState();
    return true;
}

} // namespace kv
