// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

#include <string>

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

void buildLabelTables() { note("buildLabelTables"); }
void resetMeasurementGlobals() { note("resetMeasurementGlobals"); }
void acquireLive() { note("acquireLive"); }
void acquireHold() { note("acquireHold"); }
void voltStep(int) { note("voltStep"); }

void resetDisplayGlobals() { note("resetDisplayGlobals"); }
void resetTraceBuffers() { note("resetTraceBuffers"); }
void refreshTraces() { note("refreshTraces"); }
void refreshMeter() { note("refreshMeter"); }
void toggleCrosshair() { note("toggleCrosshair"); }
MeterPanelBounds meterPanelBounds()
{
    // No VOLT screen yet: an empty panel, which no cursor position lies over.
    note("meterPanelBounds");
    return {};
}

void drawKeyPanel(const DeviceRecord&) { note("drawKeyPanel"); }
void writeKeyLabel(const DeviceRecord&, int key, std::string_view text)
{
    note("writeKeyLabel " + std::to_string(key) + " " + std::string(text));
}
void showHelp(std::string_view topic) { note("showHelp " + std::string(topic)); }
int panelKeyAt(const DeviceRecord&, const MouseSample&)
{
    note("panelKeyAt");
    return 0;
}
int moveKeySelection(const DeviceRecord&, int, int key)
{
    note("moveKeySelection");
    return key;
}

void dispatchKey() { note("dispatchKey"); }
void switchDevice(bool, bool) { note("switchDevice"); }
void forgetKeyPanel() { note("forgetKeyPanel"); }
void updateStateLabels(const DeviceRecord&) { note("updateStateLabels"); }

void runSpectrum(int) { note("runSpectrum"); }
void transientStep() { note("transientStep"); }

void loadStartupSettings() { note("loadStartupSettings"); }
void saveStartupSettings() { note("saveStartupSettings"); }
std::string defaultDirectory(int) { return ""; }
bool restoreSettingsFile(std::string_view)
{
    note("restoreSettingsFile");
    return false;
}
void resetSettingsDirectory() { note("resetSettingsDirectory"); }

void probePrinterPorts() { note("probePrinterPorts"); }
void printScreen() { note("printScreen"); }

std::string timePerDivLabel(int index) { return "time/div " + std::to_string(index); }
std::string hysteresisLabel(int index) { return "hysteresis " + std::to_string(index); }
std::string voltsPerDivLabel(int index) { return index == 13 ? " AUTO  " : "volts/div " + std::to_string(index); }
std::string eighthLabel(int index) { return index == 13 ? " AUTO  " : "eighth " + std::to_string(index); }
std::string ohmLabel(int index) { return index == 10 ? "AUTO " : "ohm " + std::to_string(index); }
std::string currentLabel(int index) { return index == 4 ? "AUTO " : "amp " + std::to_string(index); }
double momentalMinSampleTime() { return 0.01; }

void drawHorizontalLabels() { note("drawHorizontalLabels"); }
void updateLabels() { note("updateLabels"); }
void refreshReadouts(int code) { note("refreshReadouts " + std::to_string(code)); }
void drawMeterHeadings() { note("drawMeterHeadings"); }
void forgetSegments() { note("forgetSegments"); }
void buildMeterScreen() { note("buildMeterScreen"); }
void forceRangeHeading(int channel) { note("forceRangeHeading " + std::to_string(channel)); }
void blankAllDisplays() { note("blankAllDisplays"); }
void forceDisplayRedraw(int display) { note("forceDisplayRedraw " + std::to_string(display)); }
namespace {
int16_t standInThickness = 6; // the meter's start value, until the meter module keeps it
} // namespace
int16_t digitThickness() { return standInThickness; }
void setDigitThickness(int16_t pixels)
{
    note("setDigitThickness " + std::to_string(pixels));
    standInThickness = pixels;
}

void chooseFrequency() { note("chooseFrequency"); }
void chooseAcquireTime() { note("chooseAcquireTime"); }
void selectMarkerItem(int item) { note("selectMarkerItem " + std::to_string(item)); }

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
