// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

#include <string>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "ui/input.h"

namespace kv {

PendingState pending;

namespace {
void note(std::string_view name)
{
    if (pending.onCall) pending.onCall(name);
}
} // namespace


bool initGraphics()
{
    note("initGraphics");
    return true;
}
bool graphicsActive()
{
    note("graphicsActive");
    return pc::machine().video && pc::machine().video->graphicsActive();
}
void closeGraphics()
{
    note("closeGraphics");
    pc::closeGraph();
}
int16_t graticuleHeight() { return 256; }
void clearWholeScreen() { note("clearWholeScreen"); }
void resetDisplayGlobals() { note("resetDisplayGlobals"); }
void resetTraceBuffers() { note("resetTraceBuffers"); }
void refreshDeviceDisplay() { note("refreshDeviceDisplay"); }
void showStartupScreen() { note("showStartupScreen"); }

void initMouse() { note("initMouse"); }
void resetMouse() { note("resetMouse"); }
void showMouseCursor() { note("showMouseCursor"); }
void pollInput()
{
    // Until the real poll exists: no key, but the machine still delivers ticks and close requests.
    inputState = InputState{};
    note("pollInput");
    pc::dosCharReady();
}
void drawKeyPanel(const DeviceRecord&) { note("drawKeyPanel"); }
void writeKeyLabel(const DeviceRecord&, int key, std::string_view text)
{
    note("writeKeyLabel " + std::to_string(key) + " " + std::string(text));
}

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

} // namespace kv
