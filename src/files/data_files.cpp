// Measurement data files (.DAT) with their device settings files (.GEG): the two layouts, what each device
// writes and reads, and the safe rewrite of the pair.
#include "files/data_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "analysis/fft.h"
#include "analysis/spectrum_analysis.h"
#include "display/trace_sources.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/record_checks.h"
#include "files/settings_files.h"
#include "instrument/acquisition.h"
#include "instrument/configuration.h"
#include "instrument/instrument_tables.h"
#include "model/data_file_format.h"
#include "model/preferences.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "screen/input.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace kv {

namespace {

constexpr std::string_view kDataExtension = ".DAT";
constexpr std::string_view kCompanionExtension = ".GEG";
constexpr int kTransBufferLast = 7500; // the TRANS sample buffers hold -7500 … 7500
constexpr int kSpectrumBins = 500;
// The longest data file read whole: a HOLD file in ASCII with the longest values stays far below it.
constexpr uint32_t kLargestDataFile = 4u << 20;
constexpr int kMessageWidth = 60;

int16_t zeroOf(DeviceKind device) { return device == DeviceKind::Spectrum ? 0 : kSampleCentre; }
int divOf(DeviceKind device) { return device == DeviceKind::Spectrum ? 2 : 1; }


// Full scale of the range a channel's data were taken with, kept within the ranges of its input as the
// settings file's reader keeps it, so that writer and reader scale alike.
double fullScaleOf(const DeviceRecord& r, int channel)
{
    return rangeValueOf(rangeKindOf(channel, r.ch2InputMode), clampRange(inputKindOf(r, channel), r.lastRange[channel]));
}
// Decimals of a channel's ASCII values: enough that a value read back gives the count it was written
// from (one decimal unit stays below one count), so that a text file keeps the measurement as exactly as
// a BYTE file does.
int decimalsOf(const DeviceRecord& r, int channel, double div)
{
    const double count = fullScaleOf(r, channel) / (2048 * div);
    int decimals = 0;
    while (decimals < 9 && std::pow(10.0, -decimals) >= count) ++decimals;
    return decimals;
}

// Seconds (SPECTRUM: hertz) between two indices of the file.
double stepOf(DeviceKind device, const DeviceRecord& r)
{
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold: return screenTimeAt(r.lastTimeBase) / 500;
    case DeviceKind::Spectrum:
        // A spectrum of the HOLD record has the bins of its 1024 samples.
        if (r.spectrumFromHold) return 1.0 / (1024 * screenTimeAt(r.holdTimeBase) / 500);
        return frequencyStepAt(r.lastTimeBase);
    case DeviceKind::Trans: return double(r.sampleTime);
    case DeviceKind::Volt: return 0;
    }
    return 0;
}

std::string trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The counts of every record of a data file, in the type given; ASCII values are scaled back with the
// record's ranges and the device's zero and div; a field that does not read gives the zero line.
std::vector<SamplePair> recordsOf(const std::vector<uint8_t>& bytes, int16_t format, DeviceKind device,
                                  const DeviceRecord& r, bool& wellFormed)
{
    std::vector<SamplePair> records;
    wellFormed = true;
    if (format == kByteData) {
        wellFormed = bytes.size() % kByteRecordSize == 0;
        for (size_t at = 0; at + kByteRecordSize <= bytes.size(); at += kByteRecordSize) {
            const DataCounts c = byteRecordCounts(bytes.data() + at);
            records.push_back({c.channel1, c.channel2});
        }
        return records;
    }
    const DataScale scale1{fullScaleOf(r, 1), double(divOf(device)), zeroOf(device)};
    const DataScale scale2{fullScaleOf(r, 2), double(divOf(device)), zeroOf(device)};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string_view line;
    for (size_t at = 0; nextDataLine(text, at, line);) {
        const DataCounts c = asciiLineCounts(line, scale1, scale2);
        records.push_back({c.channel1, c.channel2});
    }
    return records;
}

// The first index of a file of count records written by a device of kind fileKind.
int firstIndexOf(DeviceKind fileKind, size_t count)
{
    switch (fileKind) {
    case DeviceKind::Live: return -500;
    case DeviceKind::Hold: return -7500;
    case DeviceKind::Spectrum: return 0;
    case DeviceKind::Trans: return 1 - int(count);
    case DeviceKind::Volt: return 0;
    }
    return 0;
}

// Whether a file of count records is as long as the record it belongs to says. A TRANS record of n
// samples comes from WRITE DISK (n + 1 records, -n … 0) or from a disk recording (n records, 1 … n).
bool lengthMatches(DeviceKind fileKind, const DeviceRecord& fileRecord, size_t count)
{
    switch (fileKind) {
    case DeviceKind::Live: return count == 1001;
    case DeviceKind::Hold: return count == 15001;
    case DeviceKind::Spectrum: return count == 501;
    case DeviceKind::Trans: {
        const size_t n = uint16_t(fileRecord.recordLength);
        return count >= 1 && (count == n + 1 || count == n);
    }
    case DeviceKind::Volt: return false;
    }
    return false;
}

void clearTransBuffers()
{
    for (int c = 1; c <= 2; ++c)
        for (int k = -kTransBufferLast; k <= kTransBufferLast; ++k) transSamples(c)[k] = kSampleCentre;
}

// The values of a file that was accepted, where the current device shows them.
void placeValues(DeviceKind device, DeviceKind fileKind, DeviceRecord& r, const std::vector<SamplePair>& records,
                 bool withSettings)
{
    const int first = firstIndexOf(fileKind, records.size());
    const auto at = [&](int index, int channel) -> int16_t {
        const long p = long(index) - first;
        if (p < 0 || p >= long(records.size())) return zeroOf(device);
        return channel == 1 ? records[size_t(p)].channel1 : records[size_t(p)].channel2;
    };
    switch (device) {
    case DeviceKind::Live:
        for (int c = 1; c <= 2; ++c)
            for (int k = LiveRecord::kFirst; k <= LiveRecord::kLast; ++k)
                acquisition.liveRecord[c][k] = k >= -500 && k <= 500 ? at(k, c) : kSampleCentre;
        break;
    case DeviceKind::Hold:
        // The record read is also the HOLD display's reference, kept in the TRANS buffers.
        for (int c = 1; c <= 2; ++c)
            for (int k = SampleRecord::kFirst; k <= SampleRecord::kLast; ++k) {
                holdSamples(c)[k] = k >= -7500 && k <= 7500 ? at(k, c) : kSampleCentre;
                transSamples(c)[k] = holdSamples(c)[k];
            }
        break;
    case DeviceKind::Spectrum:
        for (int c = 1; c <= 2; ++c) {
            SpectrumArray& linear = linearSpectrum(c);
            linear.fill(0);
            for (int k = 1; k <= kSpectrumBins; ++k) linear[size_t(k)] = at(k, c);
            toDecibelScale(linear, decibelSpectrum(c));
            // The reference traces: linear bins at their index, dB bin k at k − 502.
            for (int k = 0; k <= kReferenceLast; ++k) referenceSample(c, k) = k <= kSpectrumLast ? linear[size_t(k)] : 0;
            for (int k = 1; k <= kSpectrumBins; ++k) referenceSample(c, k - 502) = decibelSpectrum(c)[size_t(k)];
        }
        break;
    case DeviceKind::Trans: {
        if (r.menuLayout != 1) break; // the advanced layout shows its file page by page from the disk
        // The record ends at index 0; the same samples from index 0 on are the simple layout's reference.
        const int n = std::min<int>(int(records.size()) - 1, kTransBufferLast);
        clearTransBuffers();
        for (int c = 1; c <= 2; ++c) {
            for (int p = 0; p <= n; ++p) transSamples(c)[p] = c == 1 ? records[size_t(p)].channel1 : records[size_t(p)].channel2;
            for (int p = 0; p <= n; ++p) transSamples(c)[p - n] = c == 1 ? records[size_t(p)].channel1 : records[size_t(p)].channel2;
        }
        if (withSettings) r.recordLength = int16_t(n);
        break;
    }
    case DeviceKind::Volt: break;
    }
}

// The message window of a write or read, above the key panel.
void openDataWindow(Window& w, std::string_view text)
{
    const int y = pc::getMaxY() - 7 * kLineHeight - 12;
    openMessageWindow(w, WindowPosition{30, int16_t(y)}, 2, kMessageWidth);
    writeField(w, 1, kJustifyLeft, text);
}

} // namespace

DataRange dataRangeOf(DeviceKind device, const DeviceRecord& record)
{
    switch (device) {
    case DeviceKind::Live: return {-500, 500};
    case DeviceKind::Hold: return {-7500, 7500};
    case DeviceKind::Spectrum: return {0, kSpectrumBins};
    case DeviceKind::Trans: return {-std::clamp<int>(uint16_t(record.recordLength), 0, kTransBufferLast), 0};
    case DeviceKind::Volt: return {};
    }
    return {};
}

std::string asciiStep(double value)
{
    if (!std::isfinite(value)) value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2E", std::fabs(value));
    // "2.00E-05" becomes " 2.00E-0005".
    const std::string_view t(text);
    const size_t e = t.find('E');
    int exponent = 0;
    std::from_chars(t.data() + e + 2, t.data() + t.size(), exponent);
    if (t[e + 1] == '-') exponent = -exponent;
    char out[32];
    std::snprintf(out, sizeof out, "%c%.*sE%c%04d", value < 0 ? '-' : ' ', int(e), text, exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return out;
}

std::vector<uint8_t> dataFileBytes(DeviceKind device, const DeviceRecord& record, DataRange range,
                                   const std::vector<SamplePair>& samples, int16_t format)
{
    std::vector<uint8_t> bytes;
    const int count = range.count();
    if (format == kByteData) {
        bytes.reserve(size_t(count) * 4);
        for (int i = 0; i < count; ++i) {
            const SamplePair& p = samples[size_t(i)];
            for (int16_t v : {p.channel1, p.channel2}) {
                bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
                bytes.push_back(uint8_t(uint16_t(v) >> 8));
            }
        }
        return bytes;
    }
    const double step = stepOf(device, record);
    const int16_t zero = zeroOf(device);
    const double div = divOf(device);
    std::array<double, 2> scale{};
    std::array<int, 2> decimals{};
    for (int c = 1; c <= 2; ++c) {
        scale[size_t(c - 1)] = fullScaleOf(record, c) / (2048 * div);
        decimals[size_t(c - 1)] = decimalsOf(record, c, div);
    }
    bytes.reserve(size_t(count) * 32);
    for (int i = 0; i < count; ++i) {
        const int index = range.first + i;
        const SamplePair& p = samples[size_t(i)];
        std::string line = std::to_string(index) + "," + asciiStep(index * step);
        line += "," + trimmed(fixedText((p.channel1 - zero) * scale[0], 1, decimals[0]));
        line += "," + trimmed(fixedText((p.channel2 - zero) * scale[1], 1, decimals[1]));
        line += "\r\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return bytes;
}

bool writeDataFile(std::string_view name)
{
    const auto device = DeviceKind(shared.currentDevice);
    DeviceRecord& r = currentRecord();
    const DataRange range = dataRangeOf(device, r);
    std::vector<SamplePair> samples(size_t(range.count()));
    for (int i = 0; i < range.count(); ++i) {
        const int k = range.first + i;
        SamplePair& p = samples[size_t(i)];
        switch (device) {
        case DeviceKind::Live: p = {liveSample(1, k), liveSample(2, k)}; break;
        case DeviceKind::Hold: p = {holdSamples(1)[k], holdSamples(2)[k]}; break;
        case DeviceKind::Spectrum: p = {linearSpectrum(1)[size_t(k)], linearSpectrum(2)[size_t(k)]}; break;
        case DeviceKind::Trans: p = {transSamples(1)[k], transSamples(2)[k]}; break;
        case DeviceKind::Volt: break;
        }
    }
    const std::string dataPath = std::string(name) + std::string(kDataExtension);
    const std::vector<uint8_t> bytes = dataFileBytes(device, r, range, samples, preferences.dataFileFormat);
    const bool withData = device != DeviceKind::Volt;
    // Room for the pair as it will be written; nothing is touched without it.
    if (!checkDiskSpace(dataPath, uint32_t(std::min<size_t>(bytes.size() + kRecordSize, UINT32_MAX)))) return false;

    Window w;
    openDataWindow(w, kWritingData);
    // The previous data file, to be put back should its companion fail.
    std::vector<uint8_t> previous;
    const bool hadPrevious = withData && readWholeFile(dataPath, kLargestDataFile, previous) == pc::kDosOk;
    std::string reason;
    if (withData) {
        const FileReplacement written = replaceFile(dataPath, bytes);
        settingsFiles.lastIoResult = written.result;
        if (written.result != pc::kDosOk) reason = written.reason;
    }
    if (reason.empty()) {
        // A TRANS companion names the samples the file holds.
        const int16_t keptLength = r.recordLength;
        if (device == DeviceKind::Trans) r.recordLength = int16_t(-range.first);
        const bool companion = writeDeviceSettings(name);
        r.recordLength = keptLength;
        if (!companion) {
            reason = upperCase(namePart(std::string(name) + std::string(kCompanionExtension))) + " can not be written";
            if (withData) {
                if (hadPrevious) replaceFile(dataPath, previous);
                else pc::dos().erase(dataPath);
            }
        }
    }
    closeWindow(w);
    if (!reason.empty()) {
        messageBox(kDialogAt30x30, kDataNotWritten, reason);
        return false;
    }
    return true;
}

DataFileRead readDataFile(std::string_view name, bool withSettings)
{
    DataFileRead result;
    const auto device = DeviceKind(shared.currentDevice);
    const std::string dataPath = std::string(name) + std::string(kDataExtension);
    if (!fileExists(dataPath)) {
        clearTransBuffers();
        return result;
    }
    result.opened = true;

    Window w;
    openDataWindow(w, kReadingData);
    DeviceRecord& r = currentRecord();
    // What the companion may change, kept so that a refused file changes nothing.
    const DeviceRecord before = r;
    const int16_t formatBefore = preferences.dataFileFormat;
    const int16_t holdTimeBaseBefore = recordOf(DeviceKind::Hold).timeBase;

    std::string refusal;
    DeviceKind fileKind = device;
    DeviceRecord fileRecord = r;
    if (device != DeviceKind::Trans || withSettings) {
        const std::string companion = upperCase(namePart(std::string(name) + std::string(kCompanionExtension)));
        std::vector<uint8_t> image;
        const std::string companionPath = std::string(name) + std::string(kCompanionExtension);
        if (readWholeFile(companionPath, kRecordSize, image) != pc::kDosOk) {
            refusal = fileLongerThan(companionPath, kRecordSize) ? companion + " is not a device settings file"
                                                                 : "the settings file " + companion + " can not be read";
        } else if (image.size() != kRecordSize) {
            refusal = companion + " is not a device settings file";
        } else {
            RecordImage bytes;
            std::copy(image.begin(), image.end(), bytes.begin());
            fileRecord = readRecordImage(bytes);
            fileKind = DeviceKind(fileRecord.storedKind);
            if (!readDeviceSettings(name).accepted) refusal = "the settings in " + companion + " are for another device";
        }
    }
    std::vector<SamplePair> records;
    if (refusal.empty()) {
        std::vector<uint8_t> bytes;
        bool wellFormed = false;
        if (readWholeFile(dataPath, kLargestDataFile, bytes) == pc::kDosOk)
            records = recordsOf(bytes, preferences.dataFileFormat, device, r, wellFormed);
        const bool lengthKnown = device != DeviceKind::Trans || withSettings;
        if (!wellFormed || (lengthKnown ? !lengthMatches(fileKind, fileRecord, records.size()) : records.empty()))
            refusal = upperCase(namePart(dataPath)) + " does not hold the values its settings name";
    }
    if (!refusal.empty()) {
        r = before;
        preferences.dataFileFormat = formatBefore;
        recordOf(DeviceKind::Hold).timeBase = holdTimeBaseBefore;
        writeField(w, 1, kJustifyLeft, kDataIncompatible);
        writeField(w, 2, kJustifyLeft, " " + refusal);
        waitKey();
        discardInput();
        closeWindow(w);
        return result;
    }
    placeValues(device, fileKind, r, records, withSettings);
    closeWindow(w);
    result.accepted = true;
    return result;
}

StoredPair readStoredPair(std::string_view name)
{
    StoredPair pair;
    const std::string companion = std::string(name) + std::string(kCompanionExtension);
    std::vector<uint8_t> image;
    if (readWholeFile(companion, kRecordSize, image) != pc::kDosOk) {
        pair.error = "the settings file " + upperCase(namePart(companion)) + " can not be read";
        return pair;
    }
    if (image.size() != kRecordSize) {
        pair.error = upperCase(namePart(companion)) + " is not a device settings file";
        return pair;
    }
    RecordImage bytes;
    std::copy(image.begin(), image.end(), bytes.begin());
    pair.record = readRecordImage(bytes);
    const int16_t kind = pair.record.storedKind;
    if (kind < int16_t(DeviceKind::Live) || kind > int16_t(DeviceKind::Trans) ||
        !checkDeviceRecord(DeviceKind(kind), pair.record)) {
        pair.error = upperCase(namePart(companion)) + " names no device";
        return pair;
    }
    pair.device = DeviceKind(kind);
    if (pair.device == DeviceKind::Volt) {
        pair.error = "a VOLT pair holds settings only, no measured values";
        return pair;
    }
    pair.format = pair.record.savedDataFormat == kAsciiData ? kAsciiData : kByteData;
    const std::string dataPath = std::string(name) + std::string(kDataExtension);
    std::vector<uint8_t> data;
    bool wellFormed = false;
    if (readWholeFile(dataPath, kLargestDataFile, data) != pc::kDosOk) {
        pair.error = upperCase(namePart(dataPath)) + " can not be read";
        return pair;
    }
    pair.samples = recordsOf(data, pair.format, pair.device, pair.record, wellFormed);
    if (!wellFormed || !lengthMatches(pair.device, pair.record, pair.samples.size())) {
        pair.error = upperCase(namePart(dataPath)) + " does not hold the values its settings name";
        pair.samples.clear();
        return pair;
    }
    // A TRANS disk recording (1 ... n) has as many records as samples; WRITE DISK ends at index 0.
    pair.firstIndex = pair.device == DeviceKind::Trans && pair.samples.size() == size_t(uint16_t(pair.record.recordLength))
                          ? 1
                          : firstIndexOf(pair.device, pair.samples.size());
    pair.step = stepOf(pair.device, pair.record);
    pair.zero = zeroOf(pair.device);
    for (int c = 1; c <= 2; ++c) {
        pair.fullScale[c - 1] = fullScaleOf(pair.record, c);
        pair.scale[c - 1] = pair.fullScale[c - 1] / (2048 * divOf(pair.device));
    }
    return pair;
}

bool OpenDataFile::nextRecord(SamplePair& pair)
{
    if (!open || format != kByteData || position + kByteRecordSize > bytes.size()) return false;
    const DataCounts c = byteRecordCounts(bytes.data() + position);
    pair = {c.channel1, c.channel2};
    position += kByteRecordSize;
    return true;
}

bool OpenDataFile::nextLine(std::string& line)
{
    if (!open || format != kAsciiData) return false;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size()), found;
    if (!nextDataLine(text, position, found)) return false;
    line = found;
    return true;
}

bool openDataFile(std::string_view name, OpenDataFile& file)
{
    file = OpenDataFile{};
    file.format = preferences.dataFileFormat;
    file.open = readWholeFile(std::string(name) + std::string(kDataExtension), kLargestDataFile, file.bytes) == pc::kDosOk;
    if (!file.open) file.bytes.clear();
    return file.open;
}

void closeDataFile(OpenDataFile& file) { file = OpenDataFile{}; }

} // namespace kv
