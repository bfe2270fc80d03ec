// KV520.DEF: the program-wide preferences, one value a line, read at start-up and rewritten at exit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/record_access.h"
#include "model/shared_state.h"
#include "screen/graphics_setup.h"
#include "display/meter_display.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "ui/dialogs.h"
#include "ui/popup.h"
#include "instrument/link.h"
#include "model/preferences.h"

namespace kv {

namespace {
constexpr std::string_view kDefinitionFile = "KV520.DEF";
constexpr uint32_t kLongestDefinitionFile = 65535; // far beyond its 115 lines; a longer file is not ours
constexpr std::array<uint16_t, 4> kPortOfCode = {0x3BC, 0x378, 0x278, 0x33C}; // line 7: codes 1 … 4
constexpr std::array<int16_t, 5> kDigitThicknesses = {2, 4, 6, 8, 10};
constexpr int16_t kLargestPaletteOffset = 48;
// What the colour lines hold on a screen without colours.
constexpr ColourTable kMonochromeColourTable{{{10, 0}, {0, 0}, {1, 16}, {4, 16}, {14, 16}}};

constexpr std::array<DeviceKind, kDevices> kKinds = {DeviceKind::Live, DeviceKind::Hold, DeviceKind::Spectrum,
                                                     DeviceKind::Volt, DeviceKind::Trans};

// The lines of a text file: ended by CR LF (a bare LF too); a 1Ah character ends the file as in DOS.
std::vector<std::string> splitLines(std::string_view text)
{
    if (size_t eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool readInt16(const std::string& line, int16_t& value)
{
    int64_t v = 0;
    if (!readWholeNumber(line, v) || v < INT16_MIN || v > INT16_MAX) return false;
    value = int16_t(v);
    return true;
}

// The colours the user chose: in force with colour display, kept aside while black and white is shown.
ColourTable& chosenColours()
{
    GraphicsState& g = graphicsState;
    return g.colourDisplay ? g.colourTable : g.savedColourTable;
}

std::string startingDirectory() { return addBackslash(currentDirectory()); }

// The program directory comes from the program's own file; without one the image's empty slot counts.
void loadProgramDirectory()
{
    std::string directory;
    if (!readProgramDirectory(pc::dos().paramStr(0), directory)) directory.clear();
    if (!directory.empty()) directory = addBackslash(directory);
    preferences.programDirectory = directory.substr(0, std::min(directory.size(), kProgramDirectoryLength));
}
} // namespace

void applyDefinitionDefaults()
{
    Preferences& s = preferences;
    for (std::string& t : s.userTexts) t.clear();
    const std::string here = startingDirectory();
    for (int d = 1; d <= 5; ++d) s.defaultDirectories[size_t(d)] = here.substr(0, std::min(here.size(), kDefaultDirectoryLength));
    preferences.dataFileFormat = 1;
    s.transDataFormat = 1;
    s.printerPort = 1;
    s.printerType = 1;
    setDigitThickness(kDefaultDigitThickness);
    instrumentLink.slowIo = true;
    s.dateFormat = 1;
    instrumentLink.port = builtInInstrumentPort();
    popups = PopupState{};
    // The colours the graphics set-up chose are on the screen from the first start, as they are after the
    // file has been written with them and read back; otherwise the screen and the settings would disagree.
    if (graphicsState.colourAvailable) applyPalette();
}

void readDefinitionFileText(std::string_view text)
{
    Preferences& s = preferences;
    std::vector<std::string> lines = splitLines(text);
    size_t next = 0;
    // Lines missing at the end of the file read as empty lines.
    const auto line = [&]() -> std::string { return next < lines.size() ? lines[next++] : (++next, std::string()); };
    const auto text50 = [&]() {
        std::string t = line();
        return t.substr(0, std::min(t.size(), kDefaultDirectoryLength));
    };

    for (int d = 1; d <= 5; ++d) s.defaultDirectories[size_t(d)] = text50();
    int16_t v = 0;
    if (readInt16(line(), v) && v >= 1 && v <= 4) s.printerPort = v;
    if (readInt16(line(), v) && v >= 1 && v <= 4) instrumentLink.port = kPortOfCode[size_t(v - 1)];
    // 3 is DESKJET, which the simple menu's print keeps after printing with it.
    if (readInt16(line(), v) && v >= 1 && v <= 3) s.printerType = v;
    for (std::string& t : s.userTexts) {
        t = line();
        t.resize(std::min(t.size(), kUserTextLength));
    }
    // Only the thicknesses the meter draws; anything else (a stroke of 0 or of 1000 pixels) gives the default.
    const bool thicknessRead = readInt16(line(), v) && std::find(kDigitThicknesses.begin(), kDigitThicknesses.end(), v) != kDigitThicknesses.end();
    setDigitThickness(thicknessRead ? v : kDefaultDigitThickness);
    preferences.dataFileFormat = readInt16(line(), v) && v >= 1 && v <= 2 ? v : 1;

    double frequency = kFallbackGeneratorFrequency;
    if (readRealNumber(line(), frequency)) frequency = std::clamp(frequency, kLowestGeneratorFrequency, kHighestGeneratorFrequency);
    for (DeviceKind kind : kKinds)
        if (DeviceRecord* r = shared.recordOf[size_t(kind)]) r->generatorFrequency = frequency;

    const bool colourWanted = line() == "1";
    GraphicsState& g = graphicsState;
    ColourTable colours = chosenColours();
    for (ColourSetting& c : colours) {
        if (readInt16(line(), v) && v >= 0 && v <= pc::getMaxColor()) c.colour = v;
        if (readInt16(line(), v) && v >= 0 && v <= kLargestPaletteOffset) c.paletteOffset = v;
    }
    instrumentLink.slowIo = line() == "1";
    for (WindowPosition& p : popups.slots) {
        p.x = readInt16(line(), v) ? v : 20;
        p.y = readInt16(line(), v) ? v : 20;
    }
    if (readInt16(line(), v)) s.dateFormat = v != 0 ? 1 : 0;

    s.transDataFormat = preferences.dataFileFormat;
    if (g.colourAvailable) {
        g.colourDisplay = colourWanted;
        g.savedColourTable = colours;
        g.colourTable = colourWanted ? colours : blackAndWhiteTable();
        applyPalette();
    }
}

void loadStartupSettings()
{
    loadProgramDirectory();
    std::vector<uint8_t> bytes;
    settingsFiles.lastIoResult = readWholeFile(preferences.programDirectory + std::string(kDefinitionFile), kLongestDefinitionFile, bytes);
    if (settingsFiles.lastIoResult != pc::kDosOk) {
        applyDefinitionDefaults();
        return;
    }
    readDefinitionFileText(std::string(bytes.begin(), bytes.end()));
}

std::string definitionFileText()
{
    const Preferences& s = preferences;
    std::string text;
    const auto put = [&text](std::string_view l) {
        text += l;
        text += "\r\n";
    };
    const auto number = [&put](int v) { put(std::to_string(v)); };
    for (int d = 1; d <= 5; ++d) put(s.defaultDirectories[size_t(d)]);
    number(s.printerPort);
    const auto port = std::find(kPortOfCode.begin(), kPortOfCode.end(), instrumentLink.port);
    number(port == kPortOfCode.end() ? 0 : int(port - kPortOfCode.begin()) + 1);
    number(s.printerType);
    for (const std::string& t : s.userTexts) put(t);
    number(digitThickness());
    number(preferences.dataFileFormat);
    const DeviceRecord* current = currentRecordIfAny();
    const double frequency = current ? double(current->generatorFrequency) : kFallbackGeneratorFrequency;
    char f[64];
    std::snprintf(f, sizeof f, "%.2f", frequency);
    put(f);
    number(graphicsState.colourDisplay ? 1 : 0);
    const ColourTable colours = graphicsState.colourAvailable ? chosenColours() : kMonochromeColourTable;
    for (const ColourSetting& c : colours) {
        number(c.colour);
        number(c.paletteOffset);
    }
    number(instrumentLink.slowIo ? 1 : 0);
    for (const WindowPosition& p : popups.slots) {
        number(p.x);
        number(p.y);
    }
    number(s.dateFormat);
    return text;
}

std::string saveStartupSettings()
{
    if (!graphicsState.colourAvailable) graphicsState.colourTable = kMonochromeColourTable;
    const std::string text = definitionFileText();
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const FileReplacement written = replaceFile(preferences.programDirectory + std::string(kDefinitionFile), bytes);
    settingsFiles.lastIoResult = written.result;
    return written.reason;
}

std::string defaultDirectory(int which)
{
    if (which < 1 || which > 5) return {};
    return preferences.defaultDirectories[size_t(which)];
}

void resetSettingsDirectory() { preferences.settingsDirectory = preferences.programDirectory; }

} // namespace kv
