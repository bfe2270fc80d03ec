// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

#include <string>

#include "core/device_record.h"
#include "platform/dos.h"
#include "ui/dialogs.h"
#include "ui/window.h"


namespace kv {

PendingState pending;

namespace {
void note(std::string_view name)
{
    if (pending.onCall) pending.onCall(name);
}
} // namespace


void toggleCrosshair() { note("toggleCrosshair"); }
void refreshCursorReadouts() { note("refreshCursorReadouts"); }

void refreshReadouts(int code) { note("refreshReadouts " + std::to_string(code)); }
void crosshairKey(int code) { note("crosshairKey " + std::to_string(code)); }

void showHelp(std::string_view topic) { note("showHelp " + std::string(topic)); }


void runSpectrum(int) { note("runSpectrum"); }
void transientStep() { note("transientStep"); }
void mouseClick() { note("mouseClick"); }
void stepSizeKey(int key) { note("stepSizeKey " + std::string(1, char(key))); }
void positionKey(int key) { note("positionKey " + std::string(1, char(key))); }
void pagingKey(int key) { note("pagingKey " + std::to_string(key)); }
void limitMarkerItem(int low, int high) { note("limitMarkerItem " + std::to_string(low) + " " + std::to_string(high)); }
void chooseZoom() { note("chooseZoom"); }
void fftOptions() { note("fftOptions"); }
void toggleFrequencyAxis() { note("toggleFrequencyAxis"); }
void holdToFft() { note("holdToFft"); }
void distortion() { note("distortion"); }
void acquireTo() { note("acquireTo"); }
void chooseAcquireTime() { note("chooseAcquireTime"); }
void chooseAcquireHysteresis() { note("chooseAcquireHysteresis"); }
void chooseChannelMode(int preset) { note("chooseChannelMode " + std::to_string(preset)); }
void chooseFrequency() { note("chooseFrequency"); }
void chooseTransMode() { note("chooseTransMode"); }
void writeDisk(Str<50>& name) { note("writeDisk " + name.text()); }
void readDisk(Str<50>& name) { note("readDisk " + name.text()); }
void goToSample() { note("goToSample"); }

void loadStartupSettings() { note("loadStartupSettings"); }
void saveStartupSettings() { note("saveStartupSettings"); }
std::string defaultDirectory(int) { return ""; }
bool restoreSettingsFile(std::string_view)
{
    note("restoreSettingsFile");
    return false;
}
void resetSettingsDirectory() { note("resetSettingsDirectory"); }
void readDataFile(std::string_view name, bool withSettings)
{
    note("readDataFile " + std::string(name) + (withSettings ? " with settings" : ""));
}
void selectSettings() { note("selectSettings"); }
std::string& lastSettingsName()
{
    static std::string name; // nothing saved yet
    return name;
}
void saveSettings(std::string& settingsName) { note("saveSettings " + settingsName); }

void probePrinterPorts() { note("probePrinterPorts"); }
void printScreen() { note("printScreen"); }
void printMenu() { note("printMenu"); }
void editPrintComment() { note("editPrintComment"); }

void settingsMenu(std::string& settingsName) { note("settingsMenu " + settingsName); }

void showDocument() { note("showDocument"); }


FileNameEntry enterFileName(std::string_view preset, int, std::string_view syntaxLine)
{
    // Until the file-name entry lands: the syntax line above a plain one-line entry.
    note("enterFileName " + std::string(preset));
    Window w;
    openMessageWindow(w, kDialogAt30x30, 3, 52);
    writeField(w, 1, kJustifyLeft, syntaxLine);
    const FieldPlace f = fieldPlace(w, 2);
    const EditResult e = editLine(f.x, f.y, 50, preset);
    closeWindow(w);
    const size_t first = e.text.find_first_not_of(' ');
    return {first == std::string::npos ? std::string() : e.text.substr(first), e.cancelled};
}
bool fileExists(std::string_view path)
{
    uint16_t handle = 0;
    if (pc::dos().open(path, pc::DosOpenMode::read, handle) != pc::kDosOk) return false;
    pc::dos().close(handle);
    return true;
}
void writeDataFile(std::string_view name) { note("writeDataFile " + std::string(name)); }

} // namespace kv
