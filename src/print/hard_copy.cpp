// Hard copies of the screen and printed pages of a measurement, to an Epson 8-pin or an HP laser printer
// or to a print file.
#include "print/hard_copy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "print/page_render.h"
#include "print/page_texts.h"
#include "print/printer_port.h"
#include "screen/graphics_setup.h"
#include "screen/input.h"
#include "screen/screen_layout.h"
#include "ui/dialogs.h"
#include "ui/key_panel.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

PrintState printState;

namespace {

constexpr char kEsc = 27;
constexpr uint8_t kEscKey = 27;
constexpr std::string_view kEpsonWait = "PRINTING TO EPSON PRINTER, PLEASE WAIT... (Esc: Exit)   ";
constexpr std::string_view kHpWait = "PRINTING TO HP-LASER PRINTER, PLEASE WAIT... (Esc: Exit)";
constexpr std::string_view kDiskWait = "PRINTING TO DISK, PLEASE WAIT... (Esc: Exit)            ";
constexpr int kHpRowBytes = 82;  // a hard-copy raster row: border byte, 80 bytes of 640 pixels, border byte
constexpr int kHpPixelBytes = 80;

// A DOS device in text mode takes 1Ah for the end of the output: graphics bytes of that value go as 0Ah.
uint8_t graphicsByte(uint8_t b) { return b == 0x1A ? 0x0A : b; }

std::string esc(std::string_view command) { return std::string(1, kEsc) + std::string(command); }

bool escPressed()
{
    pollAbortKey();
    return !inputState.extended && inputState.key == kEscKey;
}

// The message window of a print at the left, above the key panel, 56 characters wide.
void openPrintWindow(Window& w, std::string_view text)
{
    const WindowPosition at{30, int16_t(pc::getMaxY() - 7 * kLineHeight - 12)};
    openMessageWindow(w, at, 3, 56);
    writeField(w, 2, kJustifyLeft, text);
}

std::string_view waitText(int stream) { return stream == kEpson ? kEpsonWait : kHpWait; }

bool writeTextLine(std::string_view text) { return writePrinter(std::string(text) + "\r\n"); }

// The screen as the hard copy prints it: ink wherever a pixel is not the background, row by row. It is
// taken before the print's message window opens, so that the window does not print over the screen.
struct ScreenInk {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;
    bool at(int x, int y) const { return x < width && y < height && ink[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

ScreenInk takeScreenInk()
{
    ScreenInk s;
    s.width = pc::getMaxX() + 1;
    s.height = pc::getMaxY() + 1;
    s.ink.resize(size_t(s.width) * size_t(s.height));
    const int background = graphicsState.backgroundIndex;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.ink[size_t(y) * size_t(s.width) + size_t(x)] = pc::getPixel(x, y) != background;
    return s;
}

bool epsonHardCopy(const ScreenInk& screen)
{
    if (!writePrinter(esc("C") + '\0' + '\x0B' + esc("3") + '\x18')) return false;
    const int bands = (screenLayout.bottom + 20) / 8;
    std::string band;
    for (int b = 1; b <= bands; ++b) {
        band = esc("L");
        band += char(screen.width & 0xFF);
        band += char(screen.width >> 8);
        for (int x = 0; x < screen.width; ++x) {
            uint8_t column = 0;
            for (int k = 0; k < 8; ++k)
                if (screen.at(x, 8 * (b - 1) + k)) column |= uint8_t(0x80 >> k);
            band += char(graphicsByte(column));
        }
        if (!writePrinter(band)) return false;
        const bool last = escPressed();
        if (!writePrinter("\r\n")) return false;
        if (last) break;
    }
    return writePrinter("\r" + esc("2"));
}

std::string hpRow(const std::array<uint8_t, kHpRowBytes>& bytes)
{
    return esc("*b82W") + std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool hpHardCopy(const ScreenInk& screen)
{
    std::array<uint8_t, kHpRowBytes> full{}, empty{};
    full.fill(0xFF);
    empty[0] = 0xC0;
    empty[kHpRowBytes - 1] = 0x03;
    std::string border;
    for (int i = 0; i < 2; ++i) border += hpRow(full);
    for (int i = 0; i < 2; ++i) border += hpRow(empty);
    if (!writePrinter(esc("*t150R") + esc("*r1A") + border)) return false;
    const int lastRow = std::min(screen.height - 1, screenLayout.bottom + 7 + kLineHeight);
    const bool twice = screen.height < 201;
    for (int y = 0; y <= lastRow; ++y) {
        std::array<uint8_t, kHpRowBytes> row = empty;
        for (int j = 0; j < kHpPixelBytes; ++j) {
            uint8_t b = 0;
            for (int k = 0; k < 8; ++k)
                if (screen.at(8 * j + k, y)) b |= uint8_t(0x80 >> k);
            row[size_t(j + 1)] = graphicsByte(b);
        }
        const std::string line = hpRow(row);
        if (!writePrinter(twice ? line + line : line)) return false;
        if (escPressed()) break;
    }
    border.clear();
    for (int i = 0; i < 8; ++i) border += hpRow(empty);
    for (int i = 0; i < 2; ++i) border += hpRow(full);
    return writePrinter(border + esc("*rB") + "\r\n");
}

// The page's start and end sequences and bands, to the open print channel. False on an output error;
// aborted tells whether Esc ended the page early.
bool sendPage(int stream, bool& aborted)
{
    aborted = false;
    setPageLayout(stream);
    preparePage();
    const int count = page.layout.lastColumn + 1;
    const std::string start = stream == kEpson ? esc("C") + '\0' + '\x0C' + esc("3") + '\x18'
                                               : esc("*p125x350Y") + esc("*t150R") + esc("*r1A");
    if (!writePrinter(start)) return false;
    for (int n = 1; n <= kPageBands && !aborted; ++n) {
        clearBand();
        renderBand(n);
        if (!writePrinter(stream == kEpson ? epsonBand(page.band.data(), count) : hpBand(page.band.data(), count)))
            return false;
        pollKeyOrMouseMove();
        aborted = !inputState.extended && inputState.key == kEscKey;
    }
    const std::string end = stream == kEpson ? std::string("\r") + (aborted ? "" : "\f") + esc("2") : esc("*rB") + esc("&l0H");
    return writePrinter(end);
}

void printToDisk()
{
    const std::string preset = addBackslash(defaultDirectory(1)) + namePart(currentRecord().dataFileName.text());
    const FileNameEntry entry = enterFileName(preset, kNameWithoutExtension, kSyntaxNoExtension, NameUse::write);
    if (entry.cancelled || entry.path.empty()) return;
    const std::string file = entry.path + ".PRN";
    const uint32_t needed = pageBytes(preferences.printerType);
    if (fileExists(file)) {
        if (!askYesNo(kDialogAt30x30, " Overwrite file " + entry.path + ".PRN" + " ? (Y/N)")) return;
        // The old file's room is given back when it is overwritten.
        uint32_t old = 0;
        uint16_t handle = 0;
        if (pc::dos().open(file, pc::DosOpenMode::read, handle) == pc::kDosOk) {
            pc::dos().fileSize(handle, old);
            pc::dos().close(handle);
        }
        if (old < needed && !checkDiskSpace(file, needed - old)) return;
    } else if (!checkDiskSpace(file, needed)) {
        return;
    }
    printPageToFile(entry.path);
}

} // namespace

std::string epsonBand(const uint8_t* columns, int count)
{
    std::string out = esc("L");
    out += char(count & 0xFF);
    out += char(count >> 8);
    for (int i = 0; i < count; ++i) out += char(graphicsByte(columns[i]));
    return out + "\r\n";
}

std::string hpBand(const uint8_t* columns, int count)
{
    const int bytes = (count - 1) / 8 + 1;
    char command[16];
    std::snprintf(command, sizeof command, "*b%3dW", bytes);
    std::string out;
    std::string row(size_t(bytes), '\0');
    for (int r = 0; r < 8; ++r) {
        const uint8_t bit = uint8_t(0x80 >> r);
        for (int j = 0; j < bytes; ++j) {
            uint8_t b = 0;
            for (int k = 0; k < 8; ++k) {
                const int col = 8 * j + k;
                if (col < count && (columns[col] & bit)) b |= uint8_t(0x80 >> k);
            }
            row[size_t(j)] = char(graphicsByte(b));
        }
        const std::string line = esc(command) + row;
        out += line + line;
    }
    return out;
}

uint32_t pageBytes(int printerType)
{
    if (printStream(printerType) == kEpson) {
        constexpr uint32_t band = 2 + 2 + 916 + 2; // ESC "L", the count, the columns, CR LF
        return 7 + kPageBands * band + 4; // start, bands, CR FF ESC "2"
    }
    constexpr uint32_t row = 7 + 130;
    return 11 + 7 + 5 + kPageBands * 16 * row + 4 + 5; // start, bands of 8 rows sent twice, end
}

void printScreen()
{
    const PrintScreenHold hold;
    if (askYesNo(kDialogAt30x30, " PRINT SCREEN ? (Y/N)") && connectPrinter()) {
        const int stream = printStream(preferences.printerType);
        const ScreenInk screen = takeScreenInk();
        Window w;
        openPrintWindow(w, waitText(stream));
        bool ok = true;
        for (const std::string& text : preferences.userTexts) ok = ok && writeTextLine(text);
        ok = ok && (stream == kEpson ? epsonHardCopy(screen) : hpHardCopy(screen));
        if (ok)
            if (const DeviceRecord* r = currentRecordIfAny())
                for (int i = 1; i <= 3; ++i) ok = ok && writeTextLine(r->commentLines[i].text());
        if (ok && stream == kHpLaser) ok = writePrinter(esc("&l0H"));
        closeWindow(w);
        connectInstrument();
        if (!ok) messageBox(kDialogAt30x30, kPrintErrorText);
    }
}

void printPage()
{
    const int stream = printStream(preferences.printerType);
    Window w;
    openPrintWindow(w, waitText(stream));
    bool aborted = false;
    const bool ok = sendPage(stream, aborted);
    closeWindow(w);
    discardInput();
    if (!ok) messageBox(kDialogAt30x30, kPrintErrorText);
}

void printPageToFile(std::string_view name)
{
    const std::string file = std::string(name) + ".PRN";
    // The page goes to a scratch file that takes the print file's place only when it is whole, so that a
    // page that fails never costs an older file of that name.
    std::string scratch;
    const bool older = fileExists(file);
    if (pc::isDeviceName(namePart(file)) || !openPrintFile(file, scratch)) {
        messageBox(kDialogAt30x30, "PRINT FILE " + file + " CANNOT BE CREATED");
        return;
    }
    Window w;
    openPrintWindow(w, kDiskWait);
    bool aborted = false;
    bool ok = sendPage(printStream(preferences.printerType), aborted);
    closeWindow(w);
    discardInput();
    closePrintChannel();
    ok = ok && !printerPorts.outputFailed;
    if (ok && !aborted && pc::dos().replace(scratch, file) == pc::kDosOk) return;
    // Half a page is no print: it goes, an older file stays as it was, and the user learns why.
    pc::dos().erase(scratch);
    const std::string outcome = file + (older ? " NOT WRITTEN" : " DELETED");
    messageBox(kDialogAt30x30, aborted ? "PRINT STOPPED, " + outcome : "WRITE ERROR, " + outcome);
}

void printMenu()
{
    DeviceRecord& r = currentRecord();
    if (r.menuLayout == kSimpleMenu) {
        constexpr std::array<std::string_view, 3> items = {"EPSON  ", "LASER  ", "DESKJET"};
        const PopupChoice c = popupList(popupPosition(popupSlot::kPrintTo), std::clamp<int>(preferences.printerType, 1, 3),
                                        kJustifyLeft, items, "PRINT TO", "");
        if (c.cancelled) return;
        preferences.printerType = int16_t(c.index);
        const PrintScreenHold hold;
        if (!openPrintFont()) return;
        takePrintDateTime();
        if (connectPrinter()) {
            printPage();
            connectInstrument();
        }
        closePrintFont();
        return;
    }
    constexpr std::array<std::string_view, 2> items = {"DISK", "PRINTER"};
    const PopupChoice c = popupList(popupPosition(popupSlot::kPrintDestination), printState.printDestination, kJustifyLeft,
                                    items, "PRINT TO",
                                    printStream(preferences.printerType) == kEpson ? "EPSON PRINTER" : "LASER PRINTER");
    if (c.cancelled) return;
    printState.printDestination = int16_t(c.index);
    const PrintScreenHold hold;
    if (!openPrintFont()) return;
    takePrintDateTime();
    if (c.index == 2) {
        if (connectPrinter()) {
            printPage();
            connectInstrument();
        }
    } else {
        printToDisk();
    }
    closePrintFont();
}

} // namespace kv
