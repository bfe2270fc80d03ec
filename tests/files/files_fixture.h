// The commands' scripted screen with the settings files' state reset and helpers for the host files
// behind drive C:, for tests of the file-name entry and the settings files.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/display/record_screen.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/record_checks.h"
#include "files/settings_files.h"
#include "instrument/link.h"
#include "model/device_record.h"

namespace kvtest {

struct FilesScreen : RecordScreen {
    FilesScreen()
    {
        kv::settingsFiles = kv::SettingsFilesState{};
        kv::preferences = kv::Preferences{};
        kv::instrumentLink = kv::LinkState{};
        // A colour VGA screen as the graphics set-up leaves it.
        kv::graphicsState.colourAvailable = true;
        kv::graphicsState.colourDisplay = true;
        kv::graphicsState.colourTable = kv::startupColourTable(true);
        kv::graphicsState.savedColourTable = kv::graphicsState.colourTable;
    }
    ~FilesScreen()
    {
        kv::settingsFiles = kv::SettingsFilesState{};
        kv::preferences = kv::Preferences{};
    }

    std::vector<uint8_t> hostFile(const std::string& relative) const
    {
        std::ifstream in(driveC / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string hostText(const std::string& relative) const
    {
        const std::vector<uint8_t> b = hostFile(relative);
        return std::string(b.begin(), b.end());
    }
    void writeHostFile(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories((driveC / relative).parent_path());
        std::ofstream(driveC / relative, std::ios::binary) << bytes;
    }
    bool hostExists(const std::string& relative) const { return std::filesystem::exists(driveC / relative); }
    void makeDirectory(const std::string& relative) const { std::filesystem::create_directories(driveC / relative); }
};

// The five devices in the order a settings file keeps their records.
inline constexpr std::array<kv::DeviceKind, 5> kKinds = {kv::DeviceKind::Live, kv::DeviceKind::Hold, kv::DeviceKind::Spectrum,
                                                  kv::DeviceKind::Volt, kv::DeviceKind::Trans};

// A record whose every byte differs from the same byte of the other devices' records.
inline kv::DeviceRecord patterned(int seed)
{
    kv::RecordImage image;
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + size_t(seed) * 31 + (i >> 8));
    image[31] = ' ';
    return kv::readRecordImage(image);
}

// A patterned record as the program could keep it for a device: the check has brought every field a
// pattern leaves outside its values back within them; reserved bytes, texts and most reals stay patterned.
inline kv::DeviceRecord keptPatterned(kv::DeviceKind kind, int seed)
{
    kv::DeviceRecord r = patterned(seed);
    r.storedKind = int16_t(kind);
    EXPECT_TRUE(kv::checkDeviceRecord(kind, r));
    return r;
}

// The bytes of a record as a file holds them.
inline std::vector<uint8_t> imageOf(const kv::DeviceRecord& r)
{
    const kv::RecordImage i = kv::writeRecordImage(r);
    return {i.begin(), i.end()};
}

} // namespace kvtest
