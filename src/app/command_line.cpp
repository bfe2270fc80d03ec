// Reading the start device, the START request and settings files from the command line.
#include "app/command_line.h"

#include <string>

#include "files/settings_files.h"
#include "model/shared_state.h"
#include "platform/dos.h"
#include "app/app_state.h"
#include "files/file_io.h"

namespace kv {

namespace {

std::string parameter(int index)
{
    return pc::dos().paramCount() >= index ? pc::dos().paramStr(index) : std::string();
}

// The device a word names, 0 when none.
int16_t deviceNamed(const std::string& word)
{
    std::string w = upperCase(word);
    if (w == "LIVE") return int16_t(DeviceKind::Live);
    if (w == "HOLD") return int16_t(DeviceKind::Hold);
    if (w == "SPECTRUM") return int16_t(DeviceKind::Spectrum);
    if (w == "VOLT") return int16_t(DeviceKind::Volt);
    if (w == "TRANS") return int16_t(DeviceKind::Trans);
    return 0;
}

bool isExistingFile(const std::string& path)
{
    if (path.empty()) return false;
    uint8_t attributes = 0;
    return pc::dos().getAttributes(path, attributes) == pc::kDosOk &&
           (attributes & (pc::kAttrDirectory | pc::kAttrVolume)) == 0;
}

} // namespace

void applyCommandLine()
{
    for (int index : {2, 1})
        if (int16_t device = deviceNamed(parameter(index))) shared.currentDevice = device;

    if (upperCase(parameter(3)) == "START") {
        app.startRequested = true;
        app.autoDiskOnStart = true;
        std::string file = parameter(4);
        app.commandLineDataFile = file.empty() ? defaultDirectory(2) + "DATA_1" : file;
    }
}

void loadCommandLineSettings()
{
    int16_t current = shared.currentDevice;
    // Parameter 2 first, as for the start device, so that parameter 1's file has the last word.
    for (int index : {2, 1}) {
        std::string path = parameter(index);
        if (isExistingFile(path)) restoreSettingsFile(path);
    }
    shared.currentDevice = current;
}

} // namespace kv
