// The program's configuration on disk: the definition file KV520.DEF, settings files (.SET, the records
// of all five devices), device settings files (.GEG, the record of one device beside a measurement) and
// the program directory kept in the program's own file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/device_record.h"
#include "model/preferences.h"

namespace kv {

inline constexpr int kDevices = 5;
inline constexpr uint32_t kSettingsFileSize = kDevices * kRecordSize; // 6000
inline constexpr size_t kDefaultDirectoryLength = 50;
inline constexpr size_t kProgramDirectoryLength = 100;
inline constexpr size_t kUserTextLength = 70;
inline constexpr double kLowestGeneratorFrequency = 0.01;
inline constexpr double kHighestGeneratorFrequency = 25'000'000.0;
// The frequency a definition file line that is not a number gives.
inline constexpr double kFallbackGeneratorFrequency = 1000.0;

// The scratch records of the settings files, with their built-in values.
struct SettingsFilesState {
    std::array<DeviceRecord, kDevices> workingCopies{}; // the five records as a settings file holds them, LIVE first
    std::string lastSettingsName = "KV520";         // the settings name SAVE suggests
    uint16_t lastIoResult = 0;                      // DOS result of the last file operation of this module
};

extern SettingsFilesState settingsFiles;

// --- the definition file ---
// Start-up: the program directory from the program's file, then KV520.DEF from it (the defaults when it
// cannot be opened). Sets the preferences, the popup positions, the colours and the palette.
void loadStartupSettings();
// Exit: rewrites KV520.DEF in the program directory, line by line as loadStartupSettings reads it.
// Returns why it could not be written ("KV520.DEF is a directory"), empty when it was.
std::string saveStartupSettings();
// The definition file's text as saveStartupSettings writes it, and the reading of such a text; for the
// two above and their tests.
std::string definitionFileText();
void readDefinitionFileText(std::string_view text);
// The values a missing definition file gives.
void applyDefinitionDefaults();

// Default directory 1 print files, 2 LIVE/HOLD data, 3 SPECTRUM, 4 VOLT, 5 TRANS ("" = current directory).
std::string defaultDirectory(int which);
// The settings directory := the program directory (start-up).
void resetSettingsDirectory();

// --- settings files ---
// SAVE SETTINGS: asks for a name (settingsName is the suggestion and becomes the name entered) and writes
// the five device records as name + ".SET".
void saveSettings(std::string& settingsName);
std::string& lastSettingsName();
// Reads a settings file into the working copies and makes the device saved as current the current one.
// False, after the message, when the file cannot be opened or is not 6000 bytes; nothing is changed then.
bool loadSettingsFile(std::string_view path);
// The working copies replace the five device records.
void commitWorkingCopies();
// Start-up: loadSettingsFile, then the working copies replace the device records; false leaves them.
bool restoreSettingsFile(std::string_view path);
// The device records into the working copies (the settings menu opens with them).
void copyRecordsToWorkingCopies();

// The settings file image of five records, LIVE first, each with its storedKind and savedCurrentDevice.
std::array<uint8_t, kSettingsFileSize> settingsFileImage(const std::array<const DeviceRecord*, kDevices>& records, int16_t currentDevice);

// --- device settings files ---
// Writes the current device's record as name + ".GEG" (name without extension). False when nothing was
// written (no room, or the file cannot be made).
bool writeDeviceSettings(std::string_view name);
struct DeviceSettingsRead {
    bool opened = false;   // the file could be opened
    bool accepted = false; // its record suits the current device and was taken over
};
// Reads name + ".GEG" into the current device's record when the current device accepts the kind of
// record it holds.
DeviceSettingsRead readDeviceSettings(std::string_view name);

// --- the program directory ---
// The marker in the program's file behind which the program directory (length byte, 100 characters) is kept.
inline constexpr std::string_view kProgramMarker = "QK/RM_PROG";
inline constexpr size_t kProgramSlotSize = 1 + kProgramDirectoryLength;
// How far before the end of the program's file the search for the marker starts.
inline constexpr uint32_t kMarkerSearchFromEnd = 501;
// The program directory stored in the file at dosPath; false when the file or its marker is missing.
bool readProgramDirectory(std::string_view dosPath, std::string& directory);
// The program's file as an installation puts it into the program directory: the marker with an empty
// program directory, the instrument port's marker, and room behind them for the search from the end.
std::string programFileImage();
// DEFAULT DIRECTORY "KV520 EXE file": a new program directory is entered and stored in KV520.EXE there.
void setProgramDirectory();

} // namespace kv
