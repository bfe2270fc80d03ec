// Settings files and device settings files of random and mutated bytes, loaded as the program loads them
// and then shown device by device: every key of every panel gets its label, the crosshair moves and
// reads out, and every field the check looks after stays within its values.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dispatch_fixture.h"
#include "display/crosshair.h"
#include "files/record_checks.h"
#include "files/settings_files.h"

namespace {

using namespace kvtest;

constexpr std::array<kv::DeviceKind, 5> kKinds = {kv::DeviceKind::Live, kv::DeviceKind::Hold, kv::DeviceKind::Spectrum,
                                                  kv::DeviceKind::Volt, kv::DeviceKind::Trans};

struct LoadedRecordsTest : DispatchFixture {
    std::mt19937 random{520}; // a fixed seed: the same files on every run

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(pc.driveC / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<uint8_t> randomBytes(size_t n)
    {
        std::vector<uint8_t> b(n);
        for (uint8_t& v : b) v = uint8_t(random());
        return b;
    }

    // An image of the records as they are with a few bytes changed anywhere.
    std::vector<uint8_t> mutatedSettings()
    {
        std::array<const kv::DeviceRecord*, 5> r{};
        for (size_t i = 0; i < 5; ++i) r[i] = &kv::recordOf(kKinds[i]);
        const auto image = kv::settingsFileImage(r, int16_t(1 + random() % 5));
        std::vector<uint8_t> b(image.begin(), image.end());
        for (int n = int(1 + random() % 40); n > 0; --n) b[random() % b.size()] = uint8_t(random());
        return b;
    }

    // Keeps the answer to a message box at hand while a load runs, and throws away what it did not need.
    template <class F>
    void answeringMessages(F&& load)
    {
        clearLog();
        thenType(13, 0x1C);
        load();
        following.clear();
        while (pc.machine.keyboard.pending() != 0) pc.machine.keyboard.biosReadKey();
    }

    // Every key of the record's layout had its label written at its place.
    void expectEveryKeyLabelled(const kv::DeviceRecord& r)
    {
        for (int k = 1; k <= kv::keyCount(r.menuLayout); ++k) {
            const kv::KeyGeometry g = kv::keyGeometry(r.menuLayout, k);
            const int row = r.menuLayout == kv::kSimpleMenu ? g.base - 3 : g.base;
            bool labelled = false;
            for (const DrawnText& t : texts) labelled = labelled || (t.x == g.x0 + 8 && t.y == row);
            EXPECT_TRUE(labelled) << "key " << k << " of layout " << r.menuLayout;
        }
    }

    // The check finds nothing to change: every field it looks after is within its values.
    void expectWithinValues(kv::DeviceKind kind)
    {
        kv::DeviceRecord copy = kv::recordOf(kind);
        copy.storedKind = int16_t(kind);
        ASSERT_TRUE(kv::checkDeviceRecord(kind, copy));
        kv::DeviceRecord shown = kv::recordOf(kind);
        shown.storedKind = int16_t(kind);
        EXPECT_TRUE(copy == shown) << kv::deviceLabel(kind);
    }

    // Shows every device in its own layout, as the device menu would, and moves its crosshair.
    void showEveryDevice()
    {
        for (kv::DeviceKind kind : kKinds) {
            SCOPED_TRACE(kv::deviceLabel(kind));
            const kv::DeviceRecord& r = show(int16_t(kind), kv::recordOf(kind).menuLayout);
            // show() forgets what the switch drew; draw it again for the labels.
            kv::shared.previousDevice = 0;
            kv::switchDevice(false, false);
            expectEveryKeyLabelled(r);
            if (kv::isTraceDevice(kind)) {
                kv::crosshairKey(kv::kCrosshairRight);
                kv::crosshairKey(kv::kSetReferenceR);
                kv::crosshairKey(kv::kCrosshairLeft);
                const kv::ReadoutTexts t = kv::readoutTexts(kind, r);
                EXPECT_FALSE(t.horizontal.empty());
            }
            expectWithinValues(kind);
        }
    }
};

TEST_F(LoadedRecordsTest, SettingsFilesOfRandomOrMutatedBytesLeaveEveryDeviceUsable)
{
    int restored = 0, refused = 0;
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        const std::vector<uint8_t> bytes = i % 3 == 0 ? randomBytes(kv::kSettingsFileSize) : mutatedSettings();
        writeFile("R.SET", bytes);
        std::array<kv::DeviceRecord, 5> before;
        for (size_t k = 0; k < 5; ++k) before[k] = kv::recordOf(kKinds[k]);
        bool ok = false;
        answeringMessages([&] { ok = kv::restoreSettingsFile("C:\\R.SET"); });
        if (ok) {
            ++restored;
        } else {
            ++refused;
            EXPECT_TRUE(drew(" SETTINGS NOT RESTORED, SELECTED FILE NOT CORRECT "));
            for (size_t k = 0; k < 5; ++k) EXPECT_TRUE(kv::recordOf(kKinds[k]) == before[k]) << "a refused file changes nothing";
        }
        showEveryDevice();
        if (HasFailure()) return;
    }
    EXPECT_GT(restored, 0) << "the mutated files mostly keep their kinds";
    EXPECT_GT(refused, 0) << "random bytes name no device";
}

TEST_F(LoadedRecordsTest, DeviceSettingsFilesOfRandomBytesLeaveEveryDeviceUsable)
{
    int accepted = 0;
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        std::vector<uint8_t> bytes = randomBytes(kv::kRecordSize);
        // A kind every device but VOLT takes for most files, so that their values get through.
        const int16_t kind = int16_t(i % 4 == 0 ? random() : 1 + random() % 5);
        bytes[34] = uint8_t(kind), bytes[35] = uint8_t(kind >> 8);
        writeFile("R.GEG", bytes);
        const auto device = kKinds[size_t(i) % 5];
        show(int16_t(device), kv::recordOf(device).menuLayout);
        const kv::DeviceRecord before = kv::recordOf(device);
        kv::DeviceSettingsRead read;
        answeringMessages([&] { read = kv::readDeviceSettings("C:\\R"); });
        EXPECT_TRUE(read.opened);
        if (read.accepted) ++accepted;
        else EXPECT_TRUE(kv::recordOf(device) == before) << "a refused file changes nothing";
        showEveryDevice();
        if (HasFailure()) return;
    }
    EXPECT_GT(accepted, 0);
}

} // namespace
