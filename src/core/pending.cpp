// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

#include <string>


namespace kv {

PendingState pending;

namespace {
void note(std::string_view name)
{
    if (pending.onCall) pending.onCall(name);
}
} // namespace


void refreshMeter() { note("refreshMeter"); }
void toggleCrosshair() { note("toggleCrosshair"); }
void refreshCursorReadouts() { note("refreshCursorReadouts"); }
MeterPanelBounds meterPanelBounds()
{
    // No VOLT screen yet: an empty panel, which no cursor position lies over.
    note("meterPanelBounds");
    return {};
}

void showHelp(std::string_view topic) { note("showHelp " + std::string(topic)); }

void dispatchKey() { note("dispatchKey"); }
void switchDevice(bool, bool) { note("switchDevice"); }
void forgetKeyPanel() { note("forgetKeyPanel"); }
void updateStateLabels(const DeviceRecord&) { note("updateStateLabels"); }
void runAutoDiskWriting(bool) { note("runAutoDiskWriting"); }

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

} // namespace kv
