// Logging of the voltmeter readings to a file or the printer, and the ACQUIRE TIME and HYSTERESIS settings.
#include "modes/volt_logging.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "display/crosshair.h"
#include "display/display_refresh.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "instrument/acquisition.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "modes/number_field.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "print/printer_port.h"
#include "screen/input.h"
#include "ui/dialogs.h"
#include "ui/popup.h"

namespace kv {

VoltLoggingState voltLogging;

namespace {

constexpr std::array<std::string_view, 2> kTargetLabels = {"DISK ", "PRINTER"};
constexpr int16_t kToDisk = 1, kToPrinter = 2;
// Too long for one line of a message box; it reads on as the box's second line.
constexpr std::string_view kOnlyOnePort = "NO ACQUIREMENTS TO PRINTER POSSIBLE.";
constexpr std::string_view kOnlyOnePortReason = "(only 1 printer port is available)";
constexpr std::string_view kDiskTitle = "ACQUIREMENTS TO DISK (Esc=Exit)";
constexpr std::string_view kPrinterTitle = "ACQUIREMENTS TO PRINTER (Esc=Exit)";
constexpr std::string_view kNotCreated = " ACQUIREMENTS NOT POSSIBLE, THE FILE CAN NOT BE CREATED ";
constexpr std::string_view kNotWritten = " ACQUIREMENTS STOPPED, THE FILE CAN NOT BE WRITTEN ";
constexpr std::string_view kNotPrinted = " ACQUIREMENTS STOPPED, PRINT ERROR ";
constexpr std::string_view kDiskFull = " THE DISK IS FULL ";

constexpr double kMinScheduledTime = 0.5; // seconds: shorter acquire times log only changes
constexpr double kMaxAcquireTime = 300;
constexpr double kNoPrevious = 100000000; // a previous value every reading differs from by far
constexpr int kNoticeSeconds = 5;         // the short-time notice stays this long unless a key ends it
constexpr size_t kLabelWidth = 10;
constexpr size_t kUnitWidth = 4;

bool plainEscape() { return inputState.key == kKeyEsc && !inputState.extended; }

std::string padded(std::string_view text, size_t width)
{
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

template <size_t N>
std::string_view labelOf(const std::array<std::string_view, N>& labels, int index)
{
    return labels[size_t(std::clamp<int>(index, 1, int(N)) - 1)];
}

int displaysShown(const DeviceRecord& r) { return 2 * std::clamp<int>(r.displayCount, 1, 3); }

// The DOS clock in seconds on a day count of the real calendar, so that the schedule runs on across
// midnight, month and year ends and leap days. A midnight between reading the date and the time is
// noticed by reading the date again.
double dosSeconds()
{
    pc::Dos& dos = pc::dos();
    pc::DosDate d = dos.getDate();
    pc::DosTime t = dos.getTime();
    const pc::DosDate again = dos.getDate();
    if (again.day != d.day || again.month != d.month || again.year != d.year) {
        d = again;
        t = dos.getTime();
    }
    return double(calendarDayNumber(d.year, d.month, d.day)) * 86400 + t.hour * 3600 + t.minute * 60 + t.second +
           t.hundredths / 100.0;
}

// The log's text output: the file of ACQUIRE TO DISK or the print channel.
struct LogOutput {
    bool printer = false;
    uint16_t handle = 0;   // the log file's handle
    bool diskFull = false; // a write stopped short: the disk took only part of a line
};

// Writes one line with CR LF. A line the disk could take only in part is cut off again, so the file ends
// with the last whole line. False on any failure.
bool writeLine(LogOutput& out, const std::string& line)
{
    const std::string text = line + "\r\n";
    if (out.printer) return writePrinter(text);
    pc::Dos& dos = pc::dos();
    uint32_t before = 0;
    uint16_t result = dos.seek(out.handle, 0, pc::DosSeekFrom::current, before);
    uint16_t done = 0;
    if (result == pc::kDosOk) result = dos.write(out.handle, text.data(), uint16_t(text.size()), done);
    if (result == pc::kDosOk && done == text.size()) return true;
    out.diskFull = result == pc::kDosOk;
    voltLogging.lastIoResult = result == pc::kDosOk ? uint16_t(pc::kDosWriteFault) : result;
    uint32_t at = 0;
    uint16_t none = 0;
    if (dos.seek(out.handle, int32_t(before), pc::DosSeekFrom::start, at) == pc::kDosOk) dos.write(out.handle, "", 0, none);
    return false;
}

// The lines above the readings: what each display shows, its units, impedance and limits.
std::vector<std::string> headerLines(const DeviceRecord& r)
{
    const int displays = displaysShown(r);
    std::vector<std::string> lines;
    for (int ch = 1; ch <= 2; ++ch) {
        std::string line = "DISPLAY CHANNEL " + std::to_string(ch) + "   : " +
                           padded(labelOf(kDisplayFunctionLabels, r.displayFunction[ch]), kLabelWidth);
        line += r.relativeOn[ch] ? " (REL. ON!)" + numberField(r.relativeValue[ch], 10, 4) : std::string(11, ' ');
        lines.push_back(line);
    }
    for (int n = 1; n <= displays; ++n)
        lines.push_back("MEASURING DISPLAY " + std::to_string(n) + " : " +
                        padded(labelOf(kMeasureLabels, r.measureType[n]), kLabelWidth) + " (" +
                        std::string(r.unitText[n].text()) + ")");
    for (int n = 1; n <= displays; ++n)
        lines.push_back("IMPEDANCE DISPLAY " + std::to_string(n) + " : " + numberField(r.referenceImpedance[n], 10, 4));
    lines.push_back("LOW VALUE DISPLAY 1 : " + numberField(r.compareLow[1], 10, 4));
    lines.push_back("LOW VALUE DISPLAY 2 : " + numberField(r.compareLow[2], 10, 4));
    lines.push_back("HIGH VALUE DISPLAY 1: " + numberField(r.compareHigh[1], 10, 4));
    lines.push_back("HIGH VALUE DISPLAY 2: " + numberField(r.compareHigh[2], 10, 4));
    std::string columns = "DATE     TIME     DISPLAY 1     DISPLAY 2    ";
    if (displays >= 4) columns += "   DISPLAY 3   DISPLAY 4";
    if (displays >= 6) columns += "   DISPLAY 5   DISPLAY 6";
    lines.push_back(columns);
    return lines;
}

// The value display n shows now; kNeverDrawn while it shows dashes (over range, no divisor).
double shownValue(int n) { return voltMeasurements.lastDrawn[n]; }

// The decimals display n is drawn with: the top displays take them from their source.
int shownDecimals(const DeviceRecord& r, int n)
{
    const auto& decimals = voltMeasurements.decimals;
    if (n > 2) return decimals[size_t(n)];
    switch (r.displayFunction[n]) {
    case kSourceCh1: return decimals[1];
    case kSourceCh2: return decimals[2];
    case 3:
    case 6:
    case 7:
    case 8: return decimals[0]; // products, differences and sums of both channels
    default: return decimals[size_t(n)];
    }
}

std::string valueText(const DeviceRecord& r, int n, int width)
{
    const double v = shownValue(n);
    if (v >= kNeverDrawn) return std::string(size_t(width) - 7, ' ') + "-------";
    return numberField(v, width, shownDecimals(r, n));
}

// One reading: date, time, displays 1 and 2 with their units, then displays 3 … 6 as they exist.
std::string readingLine(const DeviceRecord& r)
{
    const std::string date = currentDateText(), time = currentTimeText();
    std::string line = date.substr(7, 8) + " " + time.substr(7, 8) + " ";
    line += valueText(r, 1, 8) + " " + padded(r.unitText[1].text(), kUnitWidth) + " ";
    line += valueText(r, 2, 8) + " " + padded(r.unitText[2].text(), kUnitWidth);
    for (int n = 3; n <= displaysShown(r); ++n) line += valueText(r, n, 12);
    return line;
}

void measure()
{
    voltStep(kPollKeyOrButton);
    refreshDeviceDisplay();
}

// Reads a key or button if one came; Esc (or the right button) asks to stop, any other key is dropped.
bool escapeAsked()
{
    pollKeyOrButton();
    const bool stop = plainEscape();
    inputState.key = kNoKey;
    return stop;
}

// The logging loop on an open output, until Esc or a failed write. False when the output failed.
bool logAcquirements(std::string_view title, LogOutput& out)
{
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    Window box;
    openMessageWindow(box, WindowPosition{30, int16_t(pc::getMaxY() - 7 * kLineHeight - 12)}, 3, int(title.size()));
    writeField(box, 2, kJustifyLeft, title);

    std::array<double, kMeterDisplays + 1> previous{};
    previous.fill(kNoPrevious);
    bool failed = false;
    for (const std::string& line : headerLines(r))
        if (!failed && !writeLine(out, line)) failed = true;

    const double start = std::floor(dosSeconds()) + 0.5;
    int64_t count = 0;
    for (bool stop = failed; !stop;) {
        measure();
        const double acquireTime = r.sampleTime;
        if (acquireTime >= kMinScheduledTime) {
            const double due = start + double(++count) * acquireTime;
            do {
                measure();
                stop = escapeAsked();
            } while (!stop && dosSeconds() < due);
            // Esc during the wait ends the run without a reading off the schedule.
            if (stop) break;
            previous.fill(kNoPrevious);
        }
        bool changed = false;
        for (int n = 1; n <= displaysShown(r); ++n) {
            if (previous[size_t(n)] == 0) continue;
            const double change = std::abs(100 - 100 * shownValue(n) / previous[size_t(n)]);
            if (change > r.triggerHysteresis) changed = true;
        }
        if (changed) {
            if (!writeLine(out, readingLine(r))) {
                failed = true;
                break;
            }
            for (int n = 1; n <= kMeterDisplays; ++n) previous[size_t(n)] = shownValue(n);
        }
        stop = escapeAsked();
    }

    discardInput();
    closeWindow(box);
    if (failed) {
        if (out.printer) messageBox(kDialogAt30x30, kNotPrinted);
        else messageBox(kDialogAt30x30, kNotWritten, out.diskFull ? kDiskFull : "");
    }
    pollInput();
    return !failed;
}

// Leading blanks of the name and of its extension go; directory, name and extension are joined again.
std::string logFileName(std::string_view path)
{
    const std::string directory = directoryPart(path);
    std::string name = namePart(path);
    name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const size_t extension = name.find_first_not_of(' ', dot + 1);
        name.erase(dot + 1, (extension == std::string::npos ? name.size() : extension) - dot - 1);
    }
    const std::string joined = directory + name;
    return joined.substr(0, std::min(joined.size(), kPathLength));
}

void shortTimeNotice(const DeviceRecord& r)
{
    Window w;
    openMessageWindow(w, kDialogAt30x30, 4, 58);
    writeField(w, 2, kJustifyLeft, "ACQUIRE TIME < 0.5 sec                              ");
    char hysteresis[8];
    std::snprintf(hysteresis, sizeof hysteresis, "%2d", int(r.triggerHysteresis));
    writeField(w, 3, kJustifyLeft, std::string("ACQUIRING ONLY ON DISPLAY VALUE CHANGE GREATER THAN ") + hysteresis + " %");
    const double until = std::floor(dosSeconds()) + kNoticeSeconds;
    do {
        pollKeyOrButton();
    } while (inputState.key == kNoKey && dosSeconds() < until);
    discardInput();
    closeWindow(w);
}

} // namespace

void resetVoltLogging() { voltLogging = VoltLoggingState{}; }

void acquireTo()
{
    if (DeviceKind(shared.currentDevice) != DeviceKind::Volt) return;
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    const PopupChoice c = popupList(popupPosition(popupSlot::kAcquireTo), std::clamp<int>(r.acquireTarget, kToDisk, kToPrinter),
                                    kJustifyLeft, kTargetLabels, "ACQUIRE TO", "");
    if (c.cancelled) return;
    r.acquireTarget = int16_t(c.index);
    if (c.index == kToDisk) {
        acquireToDisk();
    } else if (printerPorts.count == 1) {
        // The instrument holds the only port.
        messageBox(kDialogAt30x30, kOnlyOnePort, kOnlyOnePortReason);
    } else {
        acquireToPrinter();
    }
}

void acquireToDisk()
{
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    const FileNameEntry e = enterFileName(r.dataFileName.text(), kNameWithOrWithoutExtension, kSyntaxFileName, NameUse::write);
    if (e.cancelled) return;
    const std::string name = logFileName(e.path);
    if (namePart(name).empty()) return;
    r.dataFileName.assign(name);
    if (fileExists(name) && !askYesNo(kDialogAt30x30, " Overwrite file " + name + " ? (Y/N)")) return;
    // A printer behind a file name would take the instrument's port without the hand-over.
    if (pc::isDeviceName(namePart(name))) {
        voltLogging.lastIoResult = pc::kDosAccessDenied;
        messageBox(kDialogAt30x30, kNotCreated, upperCase(namePart(name)) + " is a device, not a file");
        return;
    }
    LogOutput out;
    const uint16_t created = pc::dos().create(name, 0, out.handle);
    if (created != pc::kDosOk) {
        voltLogging.lastIoResult = created;
        messageBox(kDialogAt30x30, kNotCreated);
        return;
    }
    const bool logged = logAcquirements(kDiskTitle, out);
    const uint16_t closed = pc::dos().close(out.handle);
    if (closed == pc::kDosOk) return;
    voltLogging.lastIoResult = closed;
    // The lines may not all have reached the disk; a failed run has already said so.
    if (logged) messageBox(kDialogAt30x30, kNotWritten, "");
}

void acquireToPrinter()
{
    const PrintScreenHold hold;
    if (!connectPrinter()) return;
    LogOutput out;
    out.printer = true;
    logAcquirements(kPrinterTitle, out);
    connectInstrument();
}

void chooseAcquireTime()
{
    if (DeviceKind(shared.currentDevice) != DeviceKind::Volt) return;
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    r.sampleTime = askReal(" ACQUIRE TIME ", 0, kMaxAcquireTime, 3, r.sampleTime);
    if (r.sampleTime < kMinScheduledTime) shortTimeNotice(r);
}

void chooseAcquireHysteresis()
{
    if (DeviceKind(shared.currentDevice) != DeviceKind::Volt) return;
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    r.triggerHysteresis = int16_t(std::lround(askReal(" HYSTERESIS IN % ", 1, 50, 0, r.triggerHysteresis)));
}

} // namespace kv
