// The transient recorder TRANS: rolling recordings on the screen and recordings into a data file, timed by
// the interval timer set to 100 Hz for the length of a recording.
#include "modes/transient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "display/axis_labels.h"
#include "display/display_refresh.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "display/volt_measurements.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "instrument/acquisition.h"
#include "instrument/configuration.h"
#include "instrument/instrument_tables.h"
#include "model/data_file_format.h"
#include "model/preferences.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "screen/input.h"
#include "screen/screen_layout.h"
#include "screen/video_draw.h"
#include "ui/dialogs.h"
#include "ui/key_panel.h"
#include "ui/panel_labels.h"
#include "ui/window.h"

namespace kv {

TransientState transient;
TransientHooks transientHooks;

namespace {

constexpr uint16_t kTimerControlPort = 0x43, kTimerChannel0Port = 0x40;
constexpr uint8_t kTimerMode = 0x36;
constexpr int kPageTextX = 474;
constexpr int kQuietTicks = 5;         // the readouts wait for a sample when no more ticks than this remain before the next
constexpr int kStatusWidth = 40;       // characters of the disk recording's status window
constexpr int16_t kMid = 2048;
constexpr int32_t kLongestSampleTicks = 30000; // 300 s
constexpr std::string_view kMeasuring = "MEASURING...,  Esc: Interrupt measuring ";
constexpr std::string_view kWriting = "WRITING DATA TO DISK, PLEASE WAIT...    ";
constexpr std::string_view kNoMemory = "ERROR : not enough memory, decrease number of samples";
constexpr std::string_view kWriteFailed = " ERROR WRITING DATA FILE ";

bool plainKey(uint8_t key) { return inputState.key == key && !inputState.extended; }

// --- the time base ---

void programTimer(uint16_t divisor)
{
    pc::portOut(kTimerControlPort, kTimerMode);
    pc::portOut(kTimerChannel0Port, uint8_t(divisor & 0xFF));
    pc::portOut(kTimerChannel0Port, uint8_t(divisor >> 8));
}

int32_t ticksNow()
{
    pc::InterruptsOff off;
    return shared.tickCount;
}

// Puts the tick counter at value; the ticks it held stay counted for the clock correction.
void setTicks(int32_t value)
{
    pc::InterruptsOff off;
    transient.ticksBefore += int64_t(shared.tickCount) - value;
    shared.tickCount = value;
}

DateTime dosNow()
{
    const pc::DosDate d = pc::dos().getDate();
    const pc::DosTime t = pc::dos().getTime();
    return DateTime{d.year, d.month, d.day, t.hour, t.minute, t.second, t.hundredths};
}

// The tick at which a time of so many hundredths after the start has come. The timer's ticks come a little
// faster than 100 a second (1193182 / 11930 Hz); counted as hundredths, an hour of samples would end
// more than half a second early.
int64_t tickAt(int64_t hundredths)
{
    const int64_t perHundredTicks = 100 * int64_t(kRecorderDivisor);
    return (hundredths * int64_t(pc::kPitHz) + perHundredTicks / 2) / perHundredTicks;
}

// The timer at 100 Hz for a recording.
void startTiming()
{
    programTimer(kRecorderDivisor);
    transient.fastTimer = true;
}

// The DOS date and time just after the DOS clock has stepped: it counts in steps of about 5.5
// hundredths, so only at a step is the time it gives the time it is (to within one tick of the timer).
DateTime dosNowAtStep()
{
    const pc::DosTime before = pc::dos().getTime();
    for (;;) {
        const pc::DosTime now = pc::dos().getTime();
        if (now.hundredths != before.hundredths || now.second != before.second || now.minute != before.minute ||
            now.hour != before.hour)
            return dosNow();
        pc::waitForTick();
    }
}

// The timer back at its normal rate and the DOS clock put right: the time noted at the start plus the
// time the 100 Hz ticks of the recording have counted. The host's clock is never touched; only the DOS
// clock's own offset moves.
void stopTiming()
{
    const int64_t ticks = transient.ticksBefore + ticksNow();
    restoreTimerRate();
    const double hundredthsPerTick = double(kRecorderDivisor) * 100.0 / double(pc::kPitHz);
    const DateTime t = addHundredths(transient.clockAtStart, roundHalfAwayWide(double(ticks) * hundredthsPerTick));
    pc::dos().setDate(pc::DosDate{uint16_t(t.year), uint8_t(t.month), uint8_t(t.day), 0});
    pc::dos().setTime(pc::DosTime{uint8_t(t.hour), uint8_t(t.minute), uint8_t(t.second), uint8_t(t.hundredths)});
}

// --- the start of a recording and what it shows ---

void stamp(DeviceRecord& r, const DateTime& t, int dayOfWeek)
{
    r.measuredTime[1] = int16_t(t.hour), r.measuredTime[2] = int16_t(t.minute);
    r.measuredTime[3] = int16_t(t.second), r.measuredTime[4] = int16_t(t.hundredths);
    r.measuredDate[1] = int16_t(t.year), r.measuredDate[2] = int16_t(t.month);
    r.measuredDate[3] = int16_t(t.day), r.measuredDate[4] = int16_t(dayOfWeek);
}

DateTime stampOf(const DeviceRecord& r)
{
    return DateTime{r.measuredDate[1], r.measuredDate[2], r.measuredDate[3], r.measuredTime[1],
                    r.measuredTime[2],  r.measuredTime[3], r.measuredTime[4]};
}

// The ranges and the time base the samples are taken with go into the record, with the time of the first
// sample; the view goes to the start. The tick counter starts again at 0 at that time; the first start
// of a run also notes it for the clock correction.
void startRecording(DeviceRecord& r, bool first)
{
    switch (r.channelMode) {
    case 1:
    case 5: r.lastRange[1] = r.range[1]; break;
    case 2: r.lastRange[2] = r.range[2]; break;
    default:
        r.lastRange[1] = r.range[1];
        r.lastRange[2] = r.range[2];
        break;
    }
    r.lastTimeBase = r.timeBase;
    r.sampleInterval = double(r.sampleTime);
    const DateTime now = dosNowAtStep();
    stamp(r, now, pc::dos().getDate().dayOfWeek);
    r.viewPosition = 0;
    setTicks(0);
    if (first) {
        transient.clockAtStart = now;
        transient.ticksBefore = 0;
    }
}

void writePageLine(const char* format, double page)
{
    char text[24];
    std::snprintf(text, sizeof text, format, page);
    writeLabel(pc::leftText, pc::bottomText, kPageTextX, screenLayout.upperLabelRow, text);
}

// The page line and the readouts as a recording begins.
void showRecordingStart(const DeviceRecord& r)
{
    writePageLine("Page %5.2f", double(r.viewPosition) / 4.0 + 1.0);
    blankSampleValues();
}

// The readouts of the sample just taken: its number, the page it lies on, the channels' values.
struct Readouts {
    int32_t drawnPage = -1; // the page line shows this quarter page; -1: not since the start
    void show(DeviceRecord& r, int32_t number, int16_t count1, int16_t count2)
    {
        showSampleNumber(number);
        if (number / 125 != r.viewPosition || drawnPage < 0) {
            r.viewPosition = number / 125;
            drawnPage = r.viewPosition;
            writePageLine("Page %6.2f", double(r.viewPosition) / 4.0);
        }
        if (r.channelMode != 2) showSampleValue(1, count1);
        if (r.channelMode != 1) showSampleValue(2, count2);
    }
};

// The recorded record on the screen: its traces, the page it is seen from and the readouts of the
// crosshair, whose date and time now count from the record's start.
void showRecord(const DeviceRecord& r)
{
    refreshDeviceDisplay();
    writePageLine("Page %6.2f", double(r.viewPosition) / 4.0);
    refreshReadouts(79);
}

// Draws the newest point of the four traces at the sweep column; the first point of a sweep also sets
// where the traces start.
void drawPoint(bool first, const std::array<int16_t, 4>& values)
{
    TraceState& ts = traceState;
    if (first) {
        for (int t = 0; t < 4; ++t) ts.columns[size_t(t)][1] = values[size_t(t)];
        prepareRoll();
    }
    const int c = std::clamp<int>(ts.sweepColumn, 1, kTraceTableSize - 2);
    for (int t = 0; t < 4; ++t) ts.columns[size_t(t)][size_t(c + 1)] = values[size_t(t)];
    rollStep(true);
}

// Waits until the tick counter reaches due. Keys are looked at on every tick (poll), and the readouts
// written once while more than kQuietTicks remain. False as soon as poll says the wait should end.
template <class Poll>
bool waitUntil(int64_t due, Readouts& readouts, DeviceRecord& r, int32_t number, int16_t c1, int16_t c2, Poll poll)
{
    bool shown = false;
    // Keys are looked at even when the sample took its whole time: a short sample time can still be ended.
    for (;;) {
        if (!shown && due - ticksNow() > kQuietTicks) {
            readouts.show(r, number, c1, c2);
            shown = true;
        }
        if (!poll()) return false;
        if (due - ticksNow() <= 0) return true;
        pc::waitForTick();
    }
}

// --- the rolling recorder ---

// What a recording depends on: a command that changes it starts the recording again.
struct RollSettings {
    double sampleTime = 0;
    std::array<int16_t, 2> range{};
    std::array<uint8_t, 2> couplingAc{};
    int16_t recordLength = 0;
    bool operator==(const RollSettings&) const = default;
};

RollSettings rollSettingsOf(const DeviceRecord& r)
{
    return RollSettings{double(r.sampleTime), r.range.at, r.couplingAc.at, r.recordLength};
}

enum class RollEnd { running, stopped, handBack, left };

// Puts a wrapped record in order: the oldest of the n samples (the one after last) to number 1 − n, the
// newest to 0; the reference (numbers 1 … n) turns with it.
void putInOrder(int n, int last)
{
    for (int c = 1; c <= 2; ++c) {
        SampleRecord& s = transSamples(c);
        const auto old = std::make_unique<SampleRecord>(s);
        for (int k = 1; k <= n; ++k) {
            int j = last + k;
            if (j > n) j -= n;
            s[k - n] = (*old)[j - n];
            s[k] = (*old)[j];
        }
    }
}

} // namespace

void resetTransient()
{
    transient = TransientState{};
    transientHooks = TransientHooks{};
}

int32_t sampleTicks(double sampleTime)
{
    if (!std::isfinite(sampleTime)) return kLongestSampleTicks;
    return std::clamp<int32_t>(roundHalfAway(sampleTime * 100.0), 1, kLongestSampleTicks);
}

void restoreTimerRate()
{
    if (!transient.fastTimer) return;
    programTimer(kNormalDivisor);
    transient.fastTimer = false;
}

std::string transAsciiLine(const DeviceRecord& r, int32_t k, int16_t count1, int16_t count2)
{
    const auto value = [&r](int channel, int16_t count) {
        const double fullScale = channelFullScale(r, channel);
        const int decimals = rangeDecimals(rangeKindOf(channel, r.ch2InputMode), r.range[channel]);
        return fixedText((count - kMid) * fullScale / 2048.0, 0, decimals);
    };
    return std::to_string(k) + "," + fixedText(k * double(r.sampleInterval), 0, 2) + "," + value(1, count1) + "," +
           value(2, count2);
}

void rollingRecording()
{
    DeviceRecord& r = recordOf(DeviceKind::Trans);
    wipeTraces();
    traceState.sweepColumn = 1;
    transient.handBack = false;

    int n = 1;
    int32_t t = 1;
    int64_t taken = -1; // samples since the (re)start (-1: not started); sample k is due (k − 1) · t hundredths after it
    int last = 0;      // the number (1 … n) the newest sample went to
    bool restart = true;
    Readouts readouts;
    RollEnd end = RollEnd::running;
    DateTime started;
    startTiming();
    while (end == RollEnd::running) {
        if (restart) {
            restart = false;
            n = std::clamp<int>(r.recordLength, 1, kRollingLimit);
            t = sampleTicks(double(r.sampleTime));
            startRecording(r, taken < 0);
            started = stampOf(r);
            showRecordingStart(r);
            readouts = Readouts{};
            taken = 0;
        }
        // One sample: measured, stored at its number, drawn with the reference of the same number.
        const int at = int(taken % n) + 1;
        transMeasure(r.transMode);
        const int16_t c1 = acquisition.transCount[1], c2 = acquisition.transCount[2];
        transSamples(1)[at - n] = c1;
        transSamples(2)[at - n] = c2;
        drawPoint(taken == 0, {c1, c2, transSamples(1)[at], transSamples(2)[at]});
        ++taken;
        last = at;

        const auto poll = [&] {
            if (r.frozen) {
                end = RollEnd::stopped;
                return false;
            }
            pollInput();
            if (inputState.key == kNoKey) return true;
            if (plainKey(kKeyEsc)) {
                end = RollEnd::handBack;
                return false;
            }
            const int panelKey = std::clamp<int>(keyPanel.selectedItem, 1, 8);
            const bool onPanel = plainKey(kKeyEnter) &&
                                 (!inputState.fromMouse || panelKeyAt(r, mouseState.current) > 0);
            if (onPanel && panelKey == 1) {
                end = RollEnd::handBack;
                return false;
            }
            // The command runs while the recording waits; its time does not count as the samples' time.
            const RollSettings before = rollSettingsOf(r);
            const int32_t saved = ticksNow();
            if (transientHooks.dispatchKey) transientHooks.dispatchKey();
            setTicks(saved);
            if (DeviceKind(shared.currentDevice) != DeviceKind::Trans || r.menuLayout != kSimpleMenu) {
                end = RollEnd::left;
                return false;
            }
            if (r.frozen) {
                end = RollEnd::stopped;
                return false;
            }
            if ((onPanel && (panelKey == 3 || panelKey == 4)) || !(rollSettingsOf(r) == before)) {
                restart = true;
                return false;
            }
            return true;
        };
        waitUntil(tickAt(taken * t), readouts, r, at, c1, c2, poll);
        if (restart) {
            wipeTraces();
            traceState.sweepColumn = 1;
        }
    }
    stopTiming();
    discardInput();
    if (end == RollEnd::handBack) transient.handBack = true;

    // The record is in order with the newest sample at number 0; sample s on the screen was taken s − 1
    // sample times after the oldest, so the stamp is set one sample time before it.
    const bool wrapped = taken > n;
    if (wrapped) putInOrder(n, last);
    const int64_t oldest = wrapped ? taken - n + 1 : 1;
    stamp(r, addHundredths(started, (oldest - 2) * t), r.measuredDate[4]);
    if (DeviceKind(shared.currentDevice) == DeviceKind::Trans && r.menuLayout == kSimpleMenu) showRecord(r);
}

namespace {

// --- the disk recording ---

// The reference for COMPARE: channel 2 of samples 1 … n of the existing data file, in counts within the
// converter's scale.
void readReference(const std::string& file, const DeviceRecord& r, int16_t* reference, int n)
{
    pc::Dos& dos = pc::dos();
    uint16_t handle = 0;
    if (dos.open(file, pc::DosOpenMode::read, handle) != pc::kDosOk) return;
    if (preferences.dataFileFormat == 1) {
        std::array<uint8_t, kByteRecordSize> record{};
        uint16_t done = 0;
        for (int k = 1; k <= n; ++k) {
            if (dos.read(handle, record.data(), uint16_t(record.size()), done) != pc::kDosOk || done < record.size()) break;
            reference[k] = byteRecordCounts(record.data()).channel2;
        }
    } else {
        const DataScale scale{channelFullScale(r, 2)};
        const auto countOf = [&scale](std::string_view line) { return asciiLineCounts(line, scale, scale).channel2; };
        std::array<char, 512> chunk{};
        std::string line;
        int k = 1;
        uint16_t done = 0;
        while (k <= n && dos.read(handle, chunk.data(), uint16_t(chunk.size()), done) == pc::kDosOk && done > 0) {
            for (size_t i = 0; i < done && k <= n; ++i) {
                if (chunk[i] == '\n') {
                    reference[k++] = countOf(line);
                    line.clear();
                } else {
                    line.push_back(chunk[i]);
                }
            }
        }
        if (k <= n && !line.empty()) reference[k] = countOf(line);
    }
    dos.close(handle);
}

// Appends sample k to the open data file in the data file type in force; false when it did not all go.
bool writeSample(uint16_t handle, const DeviceRecord& r, int32_t k, int16_t c1, int16_t c2)
{
    std::string bytes;
    if (preferences.dataFileFormat == 1) {
        const auto word = [&bytes](int16_t v) {
            bytes.push_back(char(uint16_t(v) & 0xFF));
            bytes.push_back(char(uint16_t(v) >> 8));
        };
        word(c1);
        word(c2);
    } else {
        bytes = transAsciiLine(r, k, c1, c2) + "\r\n";
    }
    uint16_t done = 0;
    return pc::dos().write(handle, bytes.data(), uint16_t(bytes.size()), done) == pc::kDosOk && done == bytes.size();
}

enum class RecordingPlaced { notKept, noCompanion, notPlaced, placed };

// The end of a disk recording: the scratch file closed, the companion that counts its samples written
// first (the old one kept in memory), then the scratch put in the data file's place; when a step fails the
// old pair comes back whole and the scratch goes. At the program's end nothing is asked: the companion
// is written without the disk-space question.
RecordingPlaced placeRecording(DeviceRecord& r, bool atEnd)
{
    TransientState& t = transient;
    t.diskRecordingOpen = false;
    pc::Dos& dos = pc::dos();
    const std::string file = t.diskName + ".DAT", companionFile = t.diskName + ".GEG";
    const bool closed = dos.close(t.diskHandle) == pc::kDosOk;
    std::vector<uint8_t> oldCompanion;
    const bool hadCompanion = readWholeFile(companionFile, kRecordSize, oldCompanion) == pc::kDosOk;
    const bool kept = closed && t.diskTaken > 0;
    bool companion = false;
    if (kept) {
        const int16_t length = r.recordLength;
        r.recordLength = int16_t(t.diskTaken);
        if (atEnd) {
            DeviceRecord copy = r;
            copy.savedDataFormat = preferences.dataFileFormat;
            copy.storedKind = int16_t(DeviceKind::Trans);
            companion = replaceFile(companionFile, writeRecordImage(copy)).result == pc::kDosOk;
        } else {
            companion = writeDeviceSettings(t.diskName);
        }
        r.recordLength = length;
    }
    const bool placed = companion && dos.replace(t.diskScratch, file) == pc::kDosOk;
    if (companion && !placed) {
        if (hadCompanion) replaceFile(companionFile, oldCompanion);
        else dos.erase(companionFile);
    }
    if (!placed) dos.erase(t.diskScratch);
    return !kept ? RecordingPlaced::notKept : !companion ? RecordingPlaced::noCompanion : !placed ? RecordingPlaced::notPlaced : RecordingPlaced::placed;
}

} // namespace

void endDiskRecording()
{
    if (transient.diskRecordingOpen) placeRecording(recordOf(DeviceKind::Trans), true);
}

void diskRecording()
{
    DeviceRecord& r = recordOf(DeviceKind::Trans);
    // The name, without extension, in the TRANS data directory unless the user names another.
    const FileNameEntry entry = enterFileName(defaultDirectory(5) + withoutExtension(namePart(r.dataFileName.text())),
                                              kNameWithoutExtension, kSyntaxNoExtension, NameUse::write);
    discardInput();
    if (entry.cancelled || entry.path.empty()) return;
    const std::string entered = withoutExtension(entry.path);
    std::string base = namePart(entered);
    base.erase(0, std::min(base.find_first_not_of(' '), base.size()));
    if (base.empty()) return;
    const std::string name = (directoryPart(entered) + base).substr(0, kPathLength);
    r.dataFileName.assign(name);
    r.shownFileName.assign(name);
    const std::string file = name + ".DAT";

    const bool exists = fileExists(file);
    if (exists && !askYesNo(kDialogAt30x30, " Overwrite file " + file + " ? (Y/N)")) return;

    // Each sample goes to the file as it is taken; only COMPARE keeps samples in memory: channel 2
    // of the file it is about to replace, as the reference.
    const int n = std::clamp<int>(r.recordLength, 1, kMaxDiskSamples);
    const bool compare = r.channelMode == 5;
    std::unique_ptr<int16_t[]> reference;
    if (compare) {
        reference.reset(new (std::nothrow) int16_t[size_t(n) + 5]);
        if (!reference) {
            messageBox(kDialogAt30x30, kNoMemory);
            return;
        }
        std::fill_n(reference.get(), size_t(n) + 5, kMid);
        if (exists) {
            preferences.dataFileFormat = preferences.transDataFormat;
            readReference(file, r, reference.get(), n);
        }
    }

    // The samples go to a scratch file beside the old one, which stays until the new pair is whole: the
    // room is checked for both at once.
    const uint32_t needed = uint32_t(n) * (preferences.transDataFormat == 1 ? 4 : 30) + 2048;
    if (!checkDiskSpace(file, needed)) return;
    preferences.dataFileFormat = preferences.transDataFormat;
    std::string scratch;
    // A file that cannot be replaced (a device, read-only, a directory) is refused before anything is measured.
    uint8_t attributes = 0;
    const bool replaceable = !pc::isDeviceName(namePart(file)) &&
                             !(exists && pc::dos().getAttributes(file, attributes) == pc::kDosOk && (attributes & (pc::kAttrReadOnly | pc::kAttrDirectory)));
    uint16_t handle = 0;
    const uint16_t created = replaceable ? createScratchFile(file, handle, scratch) : uint16_t(pc::kDosAccessDenied);
    if (created != pc::kDosOk) {
        messageBox(kDialogAt30x30, kWriteFailed, file);
        return;
    }

    transient.diskRecordingOpen = true;
    transient.diskHandle = handle;
    transient.diskScratch = scratch;
    transient.diskName = name;
    transient.diskTaken = 0;

    showRecordingStart(r);
    startTiming();
    startRecording(r, true);
    Window status;
    openMessageWindow(status, WindowPosition{20, int16_t(pc::getMaxY() - 7 * kLineHeight - 12)}, 3, kStatusWidth);
    writeField(status, 2, kJustifyLeft, kMeasuring);

    // Samples 1 … n, each written as it is taken, until Esc or a write that fails.
    const int32_t t = sampleTicks(double(r.sampleTime));
    Readouts readouts;
    int32_t taken = 0;
    bool writeFailed = false;
    bool escape = false;
    for (int32_t k = 1; k <= n && !escape; ++k) {
        transMeasure(r.transMode);
        const int16_t c1 = r.channelMode == 2 ? kMid : acquisition.transCount[1];
        int16_t c2 = r.channelMode == 1 ? kMid : acquisition.transCount[2];
        if (compare) c2 = reference[size_t(k)];
        drawPoint(k == 1, {c1, c2, kMid, kMid});
        if (!writeSample(handle, r, k, c1, c2)) {
            writeFailed = true;
            break;
        }
        taken = k;
        transient.diskTaken = k;
        if (k == n) break;
        escape = !waitUntil(tickAt(int64_t(k) * t), readouts, r, k, c1, c2, [] {
            pollKeyOrButton();
            return !plainKey(kKeyEsc);
        });
    }

    stopTiming();
    discardInput();

    writeField(status, 2, kJustifyLeft, kWriting);
    const RecordingPlaced outcome = placeRecording(r, false);
    const bool kept = outcome != RecordingPlaced::notKept;
    const bool companion = kept && outcome != RecordingPlaced::noCompanion;
    const bool placed = outcome == RecordingPlaced::placed;
    const std::string companionFile = name + ".GEG";

    closeWindow(status);
    if (!kept)
        messageBox(kDialogAt30x30, kWriteFailed, exists ? file + " is as it was" : file + " was not made");
    else if (!companion)
        messageBox(kDialogAt30x30, kWriteFailed, companionFile + "; " + file + " is as it was");
    else if (!placed)
        messageBox(kDialogAt30x30, kWriteFailed, file + " is as it was");
    else if (writeFailed)
        messageBox(kDialogAt30x30, kWriteFailed, "The file holds samples 1 ... " + std::to_string(taken));
    r.viewPosition = 0;
    if (DeviceKind(shared.currentDevice) != DeviceKind::Trans) return;
    showRecord(r);
    if (transientHooks.drawFileLine) transientHooks.drawFileLine();
}

void keepSampleTimeHeld(DeviceRecord& r)
{
    const double shortest = shortestSampleTime(r);
    // Two decimals are what the entry and the files keep: a time that rounds to the shortest holds.
    if (std::round(double(r.sampleTime) * 100) >= std::round(shortest * 100)) return;
    messageBox(kDialogAt30x30, "SAMPLETIME " + fixedText(double(r.sampleTime), 0, 2) + " s CAN NOT BE HELD, " +
                                   fixedText(shortest, 0, 2) + " s IS USED");
    r.sampleTime = shortest;
    if (DeviceKind(shared.currentDevice) == DeviceKind::Trans) drawHorizontalLabels();
}

void transientStep()
{
    DeviceRecord& r = recordOf(DeviceKind::Trans);
    keepSampleTimeHeld(r);
    if (r.menuLayout == kSimpleMenu) rollingRecording();
    else diskRecording();
    if (!transient.handBack) return;
    inputState = InputState{};
    inputState.key = kKeyEsc;
    if (transientHooks.dispatchKey) transientHooks.dispatchKey();
    if (DeviceKind(shared.currentDevice) == DeviceKind::Trans) {
        const DeviceRecord& now = recordOf(DeviceKind::Trans);
        updateStaticLabels(now);
        updateStateLabels(now);
    }
    transient.handBack = false;
}

} // namespace kv
