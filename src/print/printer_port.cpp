// The printer ports: the probe, the hand-over of the instrument's port to the printer and back, the print
// channel, the date and time texts of a print-out and the COMMENT key.
#include "print/printer_port.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "files/file_io.h"
#include "files/settings_files.h"
#include "instrument/link.h"
#include "model/device_record.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "screen/input.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace kv {

PrinterPortState printerPorts;

namespace {

constexpr uint16_t kProbedPorts[3] = {0x3BC, 0x378, 0x278};
constexpr uint8_t kPrinterIdle = 0x0C;  // control register: initialise high, select-in, no strobe
constexpr uint8_t kReadyMask = 0xB0;    // status: not busy, paper out, selected
constexpr uint8_t kReadyStatus = 0x90;  // not busy, paper present, selected
constexpr uint32_t kSettleMs = 300;     // before the status of a port is read
constexpr uint32_t kPollMs = 20;        // between two rounds of the ready loop
constexpr uint8_t kEsc = 27;

// The comment bytes of a record image: the three comment lines and their count.
constexpr size_t kCommentOffset = 712;
constexpr size_t kCommentBytes = 185;

bool anyPortReady()
{
    bool ready = false;
    for (int i = 0; i < 3; ++i) {
        if (!printerPorts.present[i]) continue;
        const uint16_t base = kProbedPorts[i];
        pc::portOut(uint16_t(base + 2), kPrinterIdle);
        pc::delayMs(kSettleMs);
        pc::portIn(uint16_t(base + 1));
        const uint8_t status = pc::portIn(uint16_t(base + 1));
        if ((status & kReadyMask) == kReadyStatus) ready = true;
    }
    return ready;
}

const char* printerDevice(int port)
{
    switch (port) {
    case 2: return "LPT1";
    case 3: return "LPT2";
    case 4: return "LPT3";
    default: return "PRN";
    }
}

bool openPrinterDevice()
{
    closePrintChannel();
    uint16_t handle = 0;
    if (pc::dos().create(printerDevice(preferences.printerPort), 0, handle) != pc::kDosOk) return false;
    printerPorts.channel = handle;
    printerPorts.channelOpen = true;
    printerPorts.outputFailed = false;
    return writePrinter("\r\n");
}

} // namespace

// A port is there when its data latch keeps what was written: 55h, then AAh. The ports of the virtual PC
// latch at once, so the probe makes no settling pauses between the accesses; it would only lengthen the
// start-up.
void probePrinterPorts()
{
    printerPorts.count = 0;
    for (int i = 0; i < 3; ++i) {
        const uint16_t base = kProbedPorts[i];
        pc::portOut(base, 0x55);
        pc::portIn(base);
        pc::portOut(base, 0xAA);
        printerPorts.present[i] = pc::portIn(base) == 0xAA;
        if (printerPorts.present[i]) ++printerPorts.count;
    }
}

bool connectPrinter()
{
    pc::portOut(uint16_t(instrumentLink.port + 2), kPrinterIdle);
    if (printerPorts.count == 1) messageBox(kDialogAt30x30, kConnectPrinterText);
    printerPorts.printerReady = false;
    Window offLine;
    bool decided = false;
    while (!decided) {
        if (anyPortReady()) {
            printerPorts.printerReady = true;
            break;
        }
        if (!offLine.open) {
            openMessageWindow(offLine, kDialogAt30x30, 3, int(kOffLineText.size()));
            writeField(offLine, 2, kJustifyLeft, kOffLineText);
        }
        pc::delayMs(kPollMs);
        pollKeyOrMouseMove();
        const uint8_t key = inputState.extended ? 0 : inputState.key;
        if (key == kEsc || key == 'A' || key == 'a') {
            decided = true;
        } else if (key == 'I' || key == 'i' || key == 'D' || key == 'd') {
            printerPorts.printerReady = true;
            decided = true;
        }
    }
    if (offLine.open) closeWindow(offLine);
    if (printerPorts.printerReady && !openPrinterDevice()) {
        printerPorts.printerReady = false;
        messageBox(kDialogAt30x30, kPrintErrorText);
    }
    if (!printerPorts.printerReady) connectInstrument();
    discardInput();
    return printerPorts.printerReady;
}

void connectInstrument()
{
    // A channel left open by a failed opening is closed too, so that no handle is lost.
    closePrintChannel();
    printerPorts.printerReady = false;
    if (printerPorts.count == 1) messageBox(kDialogAt30x30, kConnectInstrumentText);
}

bool writePrinter(std::string_view bytes)
{
    if (!printerPorts.channelOpen || printerPorts.outputFailed) return false;
    pc::Dos& dos = pc::dos();
    size_t at = 0;
    while (at < bytes.size()) {
        const uint16_t chunk = uint16_t(std::min<size_t>(bytes.size() - at, 0x8000));
        uint16_t done = 0;
        // A device in text mode stops at 1Ah and a full disk takes fewer bytes: both are output errors.
        if (dos.write(printerPorts.channel, bytes.data() + at, chunk, done) != pc::kDosOk || done != chunk) {
            printerPorts.outputFailed = true;
            return false;
        }
        at += chunk;
    }
    return true;
}

bool openPrintFile(std::string_view path, std::string& scratch)
{
    closePrintChannel();
    uint16_t handle = 0;
    if (createScratchFile(path, handle, scratch) != pc::kDosOk) return false;
    printerPorts.channel = handle;
    printerPorts.channelOpen = true;
    printerPorts.outputFailed = false;
    return true;
}

void closePrintChannel()
{
    if (!printerPorts.channelOpen) return;
    if (pc::dos().close(printerPorts.channel) != pc::kDosOk) printerPorts.outputFailed = true;
    printerPorts.channelOpen = false;
}

std::string currentDateText()
{
    const pc::DosDate d = pc::dos().getDate();
    const int first = preferences.dateFormat == 0 ? d.day : d.month;
    const int second = preferences.dateFormat == 0 ? d.month : d.day;
    char text[32];
    std::snprintf(text, sizeof text, "Date : %02d-%02d-%02d", first, second, d.year % 100);
    return text;
}

std::string currentTimeText()
{
    const pc::DosTime t = pc::dos().getTime();
    char text[32];
    std::snprintf(text, sizeof text, "Time : %02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

void editPrintComment()
{
    const DeviceRecord kept = currentRecord();
    const std::string name = kept.dataFileName.text();
    const std::string file = name + ".GEG";
    // The measurement's own settings bring its comment; the file's bytes are kept to be written back
    // with nothing but the comment changed.
    const DeviceSettingsRead read = readDeviceSettings(name);
    std::vector<uint8_t> image;
    const bool fileUsable = read.opened && read.accepted &&
                            readWholeFile(file, kRecordSize, image) == pc::kDosOk && image.size() == kRecordSize;

    Window w;
    layoutWindow(w, kDialogAt30x30.x, kDialogAt30x30.y, 5, 1, 58, WindowStyle{1, 0, 0, 0});
    addTitleArea(w, 1, kDefaultAreaStyle);
    addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyLeft, kCommentTitle);
    writeFooter(w, 1, kJustifyRight, "F1: Help  Esc: Exit");
    DeviceRecord& record = currentRecord();
    std::vector<std::string> lines;
    for (int i = 1; i <= 3; ++i) lines.push_back(record.commentLines[i].text());
    const FieldPlace first = fieldPlace(w, 2);
    editText(first.x, first.y, 56, lines);
    closeWindow(w);
    for (int i = 1; i <= 3; ++i) record.commentLines[i].assign(lines[size_t(i - 1)]);
    const RecordImage comment = writeRecordImage(record);

    // Back to the record as it was, with the new comment.
    const OneBased<Str<60>, 3> commentLines = record.commentLines;
    const int16_t commentLineCount = record.commentLineCount;
    record = kept;
    record.commentLines = commentLines;
    record.commentLineCount = commentLineCount;

    if (!fileUsable) {
        messageBox(kDialogAt30x30, "Comment kept for printing; not stored in " + (name.empty() ? std::string("a file") : file),
                   read.opened ? "The file holds no settings of this device." : "The file does not exist.");
        return;
    }
    std::copy(comment.begin() + kCommentOffset, comment.begin() + kCommentOffset + kCommentBytes, image.begin() + kCommentOffset);
    const FileReplacement written = replaceFile(file, image);
    if (written.result != pc::kDosOk)
        messageBox(kDialogAt30x30, "Comment kept for printing; " + file + " not written", written.reason);
}

} // namespace kv
