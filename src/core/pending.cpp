// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

#include <cctype>
#include <string>

#include "core/device_record.h"
#include "platform/dos.h"
#include "ui/dialogs.h"
#include "ui/window.h"
#include "files/file_io.h"


namespace kv {

// The test hook that note reports each entry-point call to.
PendingState pending;

namespace {
// With onCall empty, the call is only swallowed; otherwise the name is passed along with its
// arguments.
void note(std::string_view name)
{
    if (pending.onCall) pending.onCall(name);
}
} // namespace



void transientStep() { note("transientStep"); }
void mouseClick() { note("mouseClick"); }
// The key is reported as one character, e.g. '+' gives "stepSizeKey +", while pagingKey reports
// the key code as a number.
void stepSizeKey(int key) { note("stepSizeKey " + std::string(1, char(key))); }
void positionKey(int key) { note("positionKey " + std::string(1, char(key))); }
void pagingKey(int key) { note("pagingKey " + std::to_string(key)); }
void limitMarkerItem(int low, int high) { note("limitMarkerItem " + std::to_string(low) + " " + std::to_string(high)); }
void chooseZoom() { note("chooseZoom"); }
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

void readDataFile(std::string_view name, bool withSettings)
{
    // For example, "readDataFile TEST with settings", or just "readDataFile TEST" when
    // withSettings is false.
    note("readDataFile " + std::string(name) + (withSettings ? " with settings" : ""));
}

void probePrinterPorts() { note("probePrinterPorts"); }
void printScreen() { note("printScreen"); }
void printMenu() { note("printMenu"); }
void editPrintComment() { note("editPrintComment"); }

void settingsMenu(std::string& settingsName) { note("settingsMenu " + settingsName); }

namespace {
// Until the browsers land, the file is named in the file-name entry, starting from the mask's directory;
// a name typed without extension takes the mask's.
FileChoice typedChoice(std::string_view directory, std::string_view mask)
{
    const FileNameEntry e = enterFileName(directory, kNameWithOrWithoutExtension, kSyntaxFileName);
    // A cancelled entry or an empty path returns the default FileChoice, which is cancelled with
    // an empty path.
    if (e.cancelled || e.path.empty()) return {};
    std::string path = e.path;
    const size_t dot = mask.rfind('.');
    // Only when the name part has no dot and the mask has one is the mask's extension appended in
    // upper case; for example, mask "C:\KV520\*.set" and typed "C:\KV520\TEST" give
    // "C:\KV520\TEST.SET".
    if (namePart(path).find('.') == std::string::npos && dot != std::string_view::npos)
        for (char c : mask.substr(dot)) path += char(std::toupper(static_cast<unsigned char>(c)));
    // Only an accepted name clears cancelled.
    return {path, false};
}
} // namespace
// The maskFirst flag is ignored; the entry starts in the mask's directory part.
FileChoice fileBrowser(std::string_view mask, bool)
{
    note("fileBrowser " + std::string(mask));
    return typedChoice(directoryPart(mask), mask);
}
FileChoice settingsBrowser(std::string_view directory, std::string_view mask, bool)
{
    note("settingsBrowser " + std::string(directory) + std::string(mask));
    // An empty directory stays empty; any other gets a trailing backslash before the entry starts
    // from it.
    return typedChoice(directory.empty() ? std::string() : addBackslash(directory), mask);
}

void showDocument() { note("showDocument"); }


void writeDataFile(std::string_view name) { note("writeDataFile " + std::string(name)); }

} // namespace kv
