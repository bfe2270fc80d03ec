// Settings files (.SET, five device records) and device settings files (.GEG, one record): saving,
// reading, accepting, and the three ways a settings file is restored.
#include "files/settings_files.h"

#include <algorithm>
#include <vector>

#include "model/record_access.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/record_checks.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "model/preferences.h"

namespace kv {

// Holds the last I/O result, the last settings name and the five working copies; resetFilesLayer
// replaces it with a fresh value.
SettingsFilesState settingsFiles;

namespace {
// Record order in a settings file: record i sits at offset i * kRecordSize and must be of kind
// kKinds[i].
constexpr std::array<DeviceKind, kDevices> kKinds = {DeviceKind::Live, DeviceKind::Hold, DeviceKind::Spectrum,
                                                     DeviceKind::Volt, DeviceKind::Trans};
constexpr std::string_view kSettingsExtension = ".SET";
constexpr std::string_view kDeviceSettingsExtension = ".GEG";
constexpr std::string_view kNotRestored = " SETTINGS NOT RESTORED, SELECTED FILE NOT CORRECT ";
constexpr std::string_view kProtected = "This SET file can not be overwrite !";
constexpr std::string_view kNotSaved = " SETTINGS NOT SAVED, THE FILE CAN NOT BE WRITTEN ";
constexpr size_t kGuardOffset = 31; // last character of versionText: not blank = the file may not be overwritten
constexpr int16_t kLiveRecordLength = 500, kHoldRecordLength = 7500, kSpectrumRecordLength = 500;
// Channel modes: HOLD takes no X-Y plot, so such a record is moved to chop.
constexpr int16_t kXyPlot = 6, kChop = 3;

std::string withoutLeadingBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// A settings file the system did not write itself carries a mark in its first record's version text.
bool protectedSettingsFile(const std::string& path)
{
    // A file that cannot be read whole, or has another size, counts as not protected.
    std::vector<uint8_t> bytes;
    if (readWholeFile(path, kSettingsFileSize, bytes) != pc::kDosOk || bytes.size() != kSettingsFileSize) return false;
    return bytes[kGuardOffset] != ' ';
}

// Clamped into int16: 2 * 20000 = 40000 gives 32767.
int16_t saturated(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }
} // namespace

std::string& lastSettingsName() { return settingsFiles.lastSettingsName; }

std::array<uint8_t, kSettingsFileSize> settingsFileImage(const std::array<const DeviceRecord*, kDevices>& records, int16_t currentDevice)
{
    std::array<uint8_t, kSettingsFileSize> image{};
    for (size_t i = 0; i < kDevices; ++i) {
        // Kind and current device are stamped on a copy, so the caller's records stay as they are.
        DeviceRecord copy = *records[i];
        copy.storedKind = int16_t(kKinds[i]);
        copy.savedCurrentDevice = currentDevice;
        const RecordImage r = writeRecordImage(copy);
        std::copy(r.begin(), r.end(), image.begin() + std::ptrdiff_t(i * kRecordSize));
    }
    return image;
}

void saveSettings(std::string& settingsName)
{
    const FileNameEntry e = enterFileName(settingsName.empty() ? "KV520" : settingsName, kNameWithoutExtension, kSyntaxNoExtension, NameUse::write);
    if (e.cancelled) return;
    // An empty entry arrives not cancelled with an empty path, and its empty name part ends the
    // save. The name is cut to 50 before ".SET" is added.
    const std::string name = (directoryPart(e.path) + withoutLeadingBlanks(namePart(e.path))).substr(0, kPathLength);
    if (namePart(name).empty()) return;
    // Remembered before writing, so it stays the default even when the save stops later.
    settingsName = name;
    const std::string file = name + std::string(kSettingsExtension);
    // Only an existing file is asked about and tested for its guard byte.
    if (fileExists(file)) {
        if (!askYesNo(kDialogAt30x30, " Overwrite file " + file + " ? (Y/N)")) return;
        if (protectedSettingsFile(file)) {
            messageBox(kDialogAt30x30, kProtected);
            return;
        }
    }
    // Room for the whole file is checked before anything is written.
    if (!checkDiskSpace(file, kSettingsFileSize)) return;
    std::array<const DeviceRecord*, kDevices> records{};
    for (size_t i = 0; i < kDevices; ++i) {
        DeviceRecord& r = recordOf(kKinds[i]);
        // Set on the records in use as well as in the image.
        r.savedCurrentDevice = shared.currentDevice;
        records[i] = &r;
    }
    const auto image = settingsFileImage(records, shared.currentDevice);
    const FileReplacement written = replaceFile(file, image);
    settingsFiles.lastIoResult = written.result;
    if (written.result != pc::kDosOk) messageBox(kDialogAt30x30, kNotSaved, written.reason);
}

bool loadSettingsFile(std::string_view path)
{
    std::vector<uint8_t> bytes;
    settingsFiles.lastIoResult = readWholeFile(path, kSettingsFileSize, bytes);
    if (settingsFiles.lastIoResult != pc::kDosOk || bytes.size() != kSettingsFileSize) {
        messageBox(kDialogAt30x30, kNotRestored);
        return false;
    }
    std::array<DeviceRecord, kDevices> read;
    for (size_t i = 0; i < kDevices; ++i) {
        RecordImage r;
        std::copy_n(bytes.begin() + std::ptrdiff_t(i * kRecordSize), kRecordSize, r.begin());
        read[i] = readRecordImage(r);
        // Each record is checked against the kind of its position. One refusal abandons the load
        // with the working copies unchanged.
        if (!checkDeviceRecord(kKinds[i], read[i])) {
            messageBox(kDialogAt30x30, kNotRestored);
            return false;
        }
    }
    settingsFiles.workingCopies = read;
    // Only a device that exists can become current.
    const int16_t saved = settingsFiles.workingCopies[0].savedCurrentDevice;
    // The current device comes from the first record. The records in use change only through
    // commitWorkingCopies.
    if (saved >= 1 && saved <= kDevices) shared.currentDevice = saved;
    return true;
}

void commitWorkingCopies()
{
    for (size_t i = 0; i < kDevices; ++i) recordOf(kKinds[i]) = settingsFiles.workingCopies[i];
}

void copyRecordsToWorkingCopies()
{
    for (size_t i = 0; i < kDevices; ++i) settingsFiles.workingCopies[i] = recordOf(kKinds[i]);
}

bool restoreSettingsFile(std::string_view path)
{
    // A refused file changes neither the working copies nor the records in use.
    if (!loadSettingsFile(path)) return false;
    commitWorkingCopies();
    return true;
}

bool writeDeviceSettings(std::string_view name)
{
    const std::string file = std::string(name) + std::string(kDeviceSettingsExtension);
    DeviceRecord& current = currentRecord();
    // Stamped on the record in use itself, not only on the written copy.
    current.savedDataFormat = preferences.dataFileFormat;
    DeviceRecord copy = current;
    copy.storedKind = shared.currentDevice;
    if (DeviceKind(shared.currentDevice) == DeviceKind::Spectrum && copy.spectrumFromHold != 0)
        copy.timeBase = recordOf(DeviceKind::Hold).timeBase;
    // The room is checked before the old file is touched, so a full disk keeps the previous companion.
    if (!checkDiskSpace(file, kRecordSize)) return false;
    const RecordImage image = writeRecordImage(copy);
    settingsFiles.lastIoResult = replaceFile(file, image).result;
    return settingsFiles.lastIoResult == pc::kDosOk;
}

DeviceSettingsRead readDeviceSettings(std::string_view name)
{
    DeviceSettingsRead result;
    const std::string file = std::string(name) + std::string(kDeviceSettingsExtension);
    pc::Dos& dos = pc::dos();
    uint16_t handle = 0;
    settingsFiles.lastIoResult = dos.open(file, pc::DosOpenMode::read, handle);
    if (settingsFiles.lastIoResult != pc::kDosOk) return result;
    result.opened = true;
    uint32_t size = 0;
    RecordImage image = writeRecordImage(recordTemplate()); // an empty file gives the built-in record
    bool readable = dos.fileSize(handle, size) == pc::kDosOk;
    if (readable && size > 0) {
        uint16_t done = 0;
        // A file shorter than one record is refused; from a longer one only the first kRecordSize
        // bytes are read.
        readable = dos.read(handle, image.data(), kRecordSize, done) == pc::kDosOk && done == kRecordSize;
    }
    dos.close(handle);
    // opened stays true while accepted stays false, so the caller can tell a refused file from a
    // missing one.
    if (!readable) return result; // a cut record is not taken over
    const DeviceRecord f = readRecordImage(image);

    // The record is put together on a copy, so that a record refused by the check changes nothing.
    DeviceRecord& current = currentRecord();
    DeviceRecord r = current;
    // The menu layout is kept from the record in use and put back after the file's record is taken
    // over.
    const int16_t keptLayout = r.menuLayout;
    const DeviceKind device = DeviceKind(shared.currentDevice);
    const int16_t fk = f.storedKind;
    // Stored kinds 1, 2 and 5 are those LIVE, HOLD and TRANS take. SPECTRUM takes only 3, and VOLT
    // takes none.
    const bool scopeKind = fk == 1 || fk == 2 || fk == 5;
    switch (device) {
    case DeviceKind::Live:
        if (!scopeKind) return result;
        // From kind 5, LIVE and HOLD keep their own record and take over only the ranges and data
        // file name set after the switch.
        if (fk != 5) r = f;
        r.recordLength = kLiveRecordLength;
        r.viewPosition = std::clamp<int32_t>(r.viewPosition, -4, 0);
        break;
    case DeviceKind::Hold:
        if (!scopeKind) return result;
        if (fk != 5) r = f;
        r.recordLength = kHoldRecordLength;
        if (r.channelMode == kXyPlot) r.channelMode = kChop;
        r.autoRange[1] = r.autoRange[2] = 0;
        break;
    case DeviceKind::Spectrum:
        if (fk != 3) return result;
        r = f;
        r.recordLength = kSpectrumRecordLength;
        r.autoRange[1] = r.autoRange[2] = 0;
        break;
    case DeviceKind::Volt: return result;
    case DeviceKind::Trans: {
        if (!scopeKind) return result;
        if (fk == 5) {
            r = f;
        } else {
            r.measuredDate = f.measuredDate;
            r.measuredTime = f.measuredTime;
            // Another scope kind lends only its date, time and twice its length. Example: 7500
            // becomes 15000, and the check brings it within TRANS's limit.
            r.recordLength = saturated(2 * int32_t(f.recordLength));
        }
        r.autoRange[1] = r.autoRange[2] = 0;
        r.sampleTime = r.sampleInterval;
        break;
    }
    }
    // Set to the current device so that the check accepts a record that came from another scope
    // kind.
    r.storedKind = shared.currentDevice;
    r.dataFileName.assign(withoutExtension(name));
    for (int c = 1; c <= 2; ++c) {
        // Ranges come from the file's lastRange, limited to what each channel's input kind allows,
        // whichever record r holds.
        r.range[c] = clampRange(inputKindOf(r, c), f.lastRange[c]);
        r.lastRange[c] = r.range[c];
    }
    r.timeBase = r.lastTimeBase;
    r.menuLayout = keptLayout;
    // A refused record leaves the one in use untouched, since everything was built on r.
    if (!checkDeviceRecord(device, r)) return result;
    current = r;
    // Matches writeDeviceSettings, which saves HOLD's time base for a SPECTRUM record taken from
    // HOLD.
    if (device == DeviceKind::Spectrum && r.spectrumFromHold != 0) recordOf(DeviceKind::Hold).timeBase = r.timeBase;
    // Only formats 1 and 2 replace the preference; any other value leaves it.
    if (f.savedDataFormat == 1 || f.savedDataFormat == 2) preferences.dataFileFormat = f.savedDataFormat;
    result.accepted = true;
    return result;
}

} // namespace kv
