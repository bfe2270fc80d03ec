// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

#include <string>

#include "core/device_record.h"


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

void updateLabels() { note("updateLabels"); }
void refreshReadouts(int code) { note("refreshReadouts " + std::to_string(code)); }
void crosshairKey(int code) { note("crosshairKey " + std::to_string(code)); }
void drawMeterScreen() { note("drawMeterScreen"); }
void forceRangeHeadings() { note("forceRangeHeadings"); }
void forgetSegments() { note("forgetSegments"); }
void drawMeterHeadings() { note("drawMeterHeadings"); }

void showHelp(std::string_view topic) { note("showHelp " + std::string(topic)); }

void runAutoDiskWriting(bool) { note("runAutoDiskWriting"); }
void stepTimeBase(int key) { note("stepTimeBase " + std::to_string(key)); }
void stepRange(int key) { note("stepRange " + std::to_string(key)); }
void setCoupling(int key, bool shift, DeviceRecord&)
{
    note("setCoupling " + std::string(1, char(key)) + (shift ? " shift" : ""));
}
void toggleFreeze() { note("toggleFreeze"); }
void chooseTimeBase() { note("chooseTimeBase"); }
void chooseMagnification(int preset) { note("chooseMagnification " + std::to_string(preset)); }
void chooseTimeOut() { note("chooseTimeOut"); }
void chooseHysteresis() { note("chooseHysteresis"); }
void toggleSlope() { note("toggleSlope"); }
void chooseTriggerSource(DeviceRecord&) { note("chooseTriggerSource"); }
void chooseSampleCount() { note("chooseSampleCount"); }
void toggleAutoDisk(DeviceRecord&) { note("toggleAutoDisk"); }
void chooseDigitThickness() { note("chooseDigitThickness"); }
void chooseTones(DeviceRecord&) { note("chooseTones"); }
void channelSettings(int channel) { note("channelSettings " + std::to_string(channel)); }
void displaysMenu(DeviceRecord&) { note("displaysMenu"); }
void chooseInputRange(int channel, DeviceRecord&) { note("chooseInputRange " + std::to_string(channel)); }
void chooseUnit(int channel, DeviceRecord&) { note("chooseUnit " + std::to_string(channel)); }
void chooseMeasureType(int display, DeviceRecord&) { note("chooseMeasureType " + std::to_string(display)); }
void chooseDisplayFunction(int display, DeviceRecord&) { note("chooseDisplayFunction " + std::to_string(display)); }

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

} // namespace kv
