// The check of records read from files: the program's own records pass unchanged, every field outside
// its values is brought to the nearest value inside, a record of another device is refused, and both
// readers refuse or clamp through it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "files/record_checks.h"
#include "files_fixture.h"
#include "model/record_access.h"
#include "model/record_defaults.h"
#include "model/shared_state.h"

namespace {

using namespace kvtest;
using kv::DeviceKind;
using kv::DeviceRecord;

// The directory text passed to applyDeviceDefaults is the same for every record built here.
// storedKind is set to the kind's number so that the record passes the check's test of which
// device it belongs to.
DeviceRecord defaultsOf(DeviceKind kind, int16_t centreRow = 128)
{
    DeviceRecord r;
    kv::applyDeviceDefaults(kind, r, centreRow, "C:\\KV520\\");
    r.storedKind = int16_t(kind);
    return r;
}

// What a real field holds once stored.
double stored(double v) { return kv::Real48(v); }

// There are 5 kinds, 2 centre rows and 2 layouts, which makes 20 default records. Each must pass
// with its image unchanged byte for byte, so every default lies inside every limit the check
// applies.
TEST(RecordCheck, TheProgramsOwnRecordsPassUnchanged)
{
    for (DeviceKind kind : kKinds)
        for (int16_t centreRow : {int16_t(128), int16_t(60)})
            for (int16_t layout : {int16_t(1), int16_t(2)}) {
                SCOPED_TRACE(std::string(kv::deviceLabel(kind)) + " centre " + std::to_string(centreRow) + " layout " +
                             std::to_string(layout));
                DeviceRecord r = defaultsOf(kind, centreRow);
                r.menuLayout = layout;
                const std::vector<uint8_t> before = imageOf(r);
                EXPECT_TRUE(kv::checkDeviceRecord(kind, r));
                EXPECT_EQ(imageOf(r), before);
            }
}

// int16_t(kind) is the value a record of that kind holds. Each kind is tried with every listed
// value except its own, including 0, 6 and -1, which belong to no kind. Each must be refused, not
// clamped.
TEST(RecordCheck, ARecordOfAnotherDeviceIsRefused)
{
    for (DeviceKind kind : kKinds)
        for (int16_t stored : {int16_t(0), int16_t(1), int16_t(3), int16_t(5), int16_t(6), int16_t(-1)}) {
            if (stored == int16_t(kind)) continue;
            DeviceRecord r = defaultsOf(kind);
            r.storedKind = stored;
            EXPECT_FALSE(kv::checkDeviceRecord(kind, r)) << kv::deviceLabel(kind) << " holding kind " << stored;
        }
}

// The trace shows what. set damages a default record of device, and expect reads the fields after
// the check has run.
struct Clamp {
    const char* what;
    DeviceKind device;
    std::function<void(DeviceRecord&)> set;
    std::function<void(const DeviceRecord&)> expect;
};

TEST(RecordCheck, EveryFieldOutsideItsValuesGetsTheNearestValueInside)
{
    using K = DeviceKind;
    // Some limits depend on another field after that field's own clamp. With input mode 3, range
    // 12 becomes 9. Input mode 12 becomes 4, and range 12 then becomes the current range 3.
    // Magnification 7 becomes 5 and pulls the window start from 600 to 400. TRANS's view of 100
    // with 1000 samples becomes 6. Values between allowed steps go to the lower one, so 3 becomes
    // 2.
    const std::vector<Clamp> cases = {
        {"a flag other than 0 or 1", K::Live, [](DeviceRecord& r) { r.couplingAc[2] = 7, r.frozen = 200, r.spectrumDecibel[1] = 2; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.couplingAc[2], 1); EXPECT_EQ(r.frozen, 1); EXPECT_EQ(r.spectrumDecibel[1], 1); }},
        {"menu layout below 1", K::Live, [](DeviceRecord& r) { r.menuLayout = -3; }, [](const DeviceRecord& r) { EXPECT_EQ(r.menuLayout, 1); }},
        {"menu layout above 2", K::Volt, [](DeviceRecord& r) { r.menuLayout = 9; }, [](const DeviceRecord& r) { EXPECT_EQ(r.menuLayout, 2); }},
        {"page step 3: the smaller of 2 and 4", K::Hold, [](DeviceRecord& r) { r.pageStep = 3; }, [](const DeviceRecord& r) { EXPECT_EQ(r.pageStep, 2); }},
        {"page step 0 and 100", K::Hold, [](DeviceRecord& r) { r.pageStep = 0, r.reserved403 = 100; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.pageStep, 1); EXPECT_EQ(r.reserved403, 100) << "reserved fields are kept"; }},
        {"channel mode", K::Live, [](DeviceRecord& r) { r.channelMode = 0; }, [](const DeviceRecord& r) { EXPECT_EQ(r.channelMode, 1); }},
        {"channel mode", K::Trans, [](DeviceRecord& r) { r.channelMode = 300; }, [](const DeviceRecord& r) { EXPECT_EQ(r.channelMode, 7); }},
        {"number of samples", K::Trans, [](DeviceRecord& r) { r.recordLength = -20; }, [](const DeviceRecord& r) { EXPECT_EQ(r.recordLength, 1); }},
        {"number of samples", K::Trans, [](DeviceRecord& r) { r.recordLength = 32000; }, [](const DeviceRecord& r) { EXPECT_EQ(r.recordLength, 30000); }},
        {"LIVE's record length", K::Live, [](DeviceRecord& r) { r.recordLength = 123; }, [](const DeviceRecord& r) { EXPECT_EQ(r.recordLength, 500); }},
        {"HOLD's record length", K::Hold, [](DeviceRecord& r) { r.recordLength = 123; }, [](const DeviceRecord& r) { EXPECT_EQ(r.recordLength, 7500); }},
        {"LIVE's view position", K::Live, [](DeviceRecord& r) { r.viewPosition = INT32_MIN; }, [](const DeviceRecord& r) { EXPECT_EQ(r.viewPosition, -4); }},
        {"HOLD's view position", K::Hold, [](DeviceRecord& r) { r.viewPosition = INT32_MAX; }, [](const DeviceRecord& r) { EXPECT_EQ(r.viewPosition, 56); }},
        {"TRANS's view position: the last page", K::Trans, [](DeviceRecord& r) { r.recordLength = 1000, r.viewPosition = 100; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.viewPosition, 6); }},
        {"TRANS's view position below 0", K::Trans, [](DeviceRecord& r) { r.viewPosition = -1; }, [](const DeviceRecord& r) { EXPECT_EQ(r.viewPosition, 0); }},
        {"gain 0", K::Live, [](DeviceRecord& r) { r.gain[1] = 0.0; }, [](const DeviceRecord& r) { EXPECT_EQ(double(r.gain[1]), stored(0.1)); }},
        {"a gain too near 0 keeps its sign", K::Spectrum, [](DeviceRecord& r) { r.gain[2] = -0.001; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.gain[2]), stored(-0.1)); }},
        {"a gain too large", K::Trans, [](DeviceRecord& r) { r.gain[1] = 1e30, r.gain[2] = -7.0; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.gain[1]), 5.0); EXPECT_EQ(double(r.gain[2]), -5.0); }},
        {"units per volt 0", K::Volt, [](DeviceRecord& r) { r.unitsPerVolt[6] = 0.0; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.unitsPerVolt[6]), stored(0.0000001)); }},
        {"the reals of a channel and a display", K::Volt,
         [](DeviceRecord& r) {
             // For VOLT's channel reals, each field has its own bounds. dcLevel stops at 160,
             // while offsets, relative values and compare limits stop at ±99999. A zero reference
             // impedance becomes 0.001, as stored.
             r.dcLevel[1] = 1e6, r.unitsOffset[2] = -1e9, r.referenceImpedance[3] = 0.0, r.relativeValue[4] = 1e38;
             r.compareHigh[5] = 1e12, r.compareLow[6] = -1e12;
         },
         [](const DeviceRecord& r) {
             EXPECT_EQ(double(r.dcLevel[1]), 160.0); EXPECT_EQ(double(r.unitsOffset[2]), -99999.0);
             EXPECT_EQ(double(r.referenceImpedance[3]), stored(0.001)); EXPECT_EQ(double(r.relativeValue[4]), 99999.0);
             EXPECT_EQ(double(r.compareHigh[5]), 99999.0); EXPECT_EQ(double(r.compareLow[6]), -99999.0);
         }},
        {"VOLT's quantities and functions", K::Volt, [](DeviceRecord& r) { r.measureType[1] = 0, r.displayFunction[2] = 17; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.measureType[1], 1); EXPECT_EQ(r.displayFunction[2], 16); }},
        {"voltage ranges", K::Live, [](DeviceRecord& r) { r.range[1] = 40, r.range[2] = -2; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.range[1], 12); EXPECT_EQ(r.range[2], 3); }},
        {"an ohm range", K::Hold, [](DeviceRecord& r) { r.ch2InputMode = 3, r.range[2] = 12; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.range[2], 9); }},
        {"input mode 0 of old files is Scope Mode", K::Live, [](DeviceRecord& r) { r.ch2InputMode = 0; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.ch2InputMode, 1); }},
        {"input mode above Ampere Mode", K::Live, [](DeviceRecord& r) { r.ch2InputMode = 12, r.range[2] = 12; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.ch2InputMode, 4); EXPECT_EQ(r.range[2], 3) << "a current range"; }},
        {"the recorded range", K::Hold, [](DeviceRecord& r) { r.lastRange[1] = 0, r.lastRange[2] = 99; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.lastRange[1], 1); EXPECT_EQ(r.lastRange[2], 12); }},
        {"magnification 3: the smaller of 2 and 4", K::Live, [](DeviceRecord& r) { r.magnification = 3; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.magnification, 2); }},
        {"magnification 7 and its window", K::Hold, [](DeviceRecord& r) { r.magnification = 7, r.magnifiedStart = 600; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.magnification, 5); EXPECT_EQ(r.magnifiedStart, 400); }},
        {"magnification 0 and a window before the block", K::Trans, [](DeviceRecord& r) { r.magnification = 0, r.magnifiedStart = -3; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.magnification, 1); EXPECT_EQ(r.magnifiedStart, 0); }},
        {"magnification far above 20", K::Spectrum, [](DeviceRecord& r) { r.magnification = 30000; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.magnification, 20); }},
        {"time/div", K::Live, [](DeviceRecord& r) { r.timeBase = 19, r.lastTimeBase = 0; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.timeBase, 18); EXPECT_EQ(r.lastTimeBase, 1); }},
        {"VOLT's CENTER FREQ.", K::Volt, [](DeviceRecord& r) { r.timeBase = 10; }, [](const DeviceRecord& r) { EXPECT_EQ(r.timeBase, 9); }},
        {"TRANS's CENTER FREQ. with AUTO FREQ", K::Trans, [](DeviceRecord& r) { r.timeBase = 11, r.lastTimeBase = 10; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.timeBase, 10); EXPECT_EQ(r.lastTimeBase, 10); }},
        {"SPECTRUM's HOLD time base", K::Spectrum, [](DeviceRecord& r) { r.holdTimeBase = -1; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.holdTimeBase, 1); }},
        {"trigger source, time-out, hysteresis", K::Live,
         [](DeviceRecord& r) { r.triggerSource = 13, r.triggerTimeOut = 0, r.triggerHysteresis = 40; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerSource, 12); EXPECT_EQ(r.triggerTimeOut, 1); EXPECT_EQ(r.triggerHysteresis, 12); }},
        {"VOLT's hysteresis in percent", K::Volt, [](DeviceRecord& r) { r.triggerHysteresis = 40; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerHysteresis, 40); }},
        {"VOLT's hysteresis above 50 %", K::Volt, [](DeviceRecord& r) { r.triggerHysteresis = 51; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerHysteresis, 50); }},
        {"FFT window and averages", K::Spectrum, [](DeviceRecord& r) { r.fftWindow = 6, r.averagesIndex = 0; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.fftWindow, 5); EXPECT_EQ(r.averagesIndex, 1); }},
        {"positions", K::Live,
         [](DeviceRecord& r) {
             // The position limits differ per field: a trace position stops at 1408, a marker at
             // -128, the XY horizontal at 250 and the XY vertical at -128.
             r.tracePosition[1] = 30000, r.markerPosition[2] = -500, r.xyHorizontalPosition = 400, r.xyVerticalPosition = -129;
         },
         [](const DeviceRecord& r) {
             EXPECT_EQ(r.tracePosition[1], 1408); EXPECT_EQ(r.markerPosition[2], -128);
             EXPECT_EQ(r.xyHorizontalPosition, 250); EXPECT_EQ(r.xyVerticalPosition, -128);
         }},
        {"SPECTRUM's dB position at the smallest negative gain stays", K::Spectrum, [](DeviceRecord& r) { r.tracePosition[1] = -1408; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.tracePosition[1], -1408); }},
        {"measure mode", K::Trans, [](DeviceRecord& r) { r.transMode = 6; }, [](const DeviceRecord& r) { EXPECT_EQ(r.transMode, 5); }},
        {"a sample time of years", K::Trans, [](DeviceRecord& r) { r.sampleTime = 1e13, r.sampleInterval = 1e11; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.sampleTime), 300.0); EXPECT_EQ(double(r.sampleInterval), 300.0); }},
        {"MOMENTAL's shortest sample time", K::Trans, [](DeviceRecord& r) { r.transMode = 1, r.sampleTime = 0.0; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.sampleTime), stored(0.01)); }},
        {"the shortest sample time at CENTER FREQ. 1", K::Trans, [](DeviceRecord& r) { r.transMode = 2, r.timeBase = 1, r.sampleTime = 0.6; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.sampleTime), 1.5); }},
        {"the shortest sample time at the other centre frequencies", K::Trans,
         [](DeviceRecord& r) { r.transMode = 3, r.timeBase = 4, r.sampleTime = -2.0; },
         [](const DeviceRecord& r) { EXPECT_EQ(double(r.sampleTime), 0.5); }},
        {"VOLT's acquire time", K::Volt, [](DeviceRecord& r) { r.sampleTime = -1.0; }, [](const DeviceRecord& r) { EXPECT_EQ(double(r.sampleTime), 0.0); }},
        {"crosshair and reference", K::Hold,
         [](DeviceRecord& r) {
             // The crosshair column stops at 500 and its row at 0. Cursor coordinates 1 and 2 are
             // held to 0 through 500, and coordinates 3 and 4 to 0 through 256, as the
             // expectations show.
             r.crosshairColumn = 900, r.crosshairRow = -1, r.cursorCoordinates[1] = -5, r.cursorCoordinates[2] = 501;
             r.cursorCoordinates[3] = 1000, r.cursorCoordinates[4] = INT16_MIN;
         },
         [](const DeviceRecord& r) {
             EXPECT_EQ(r.crosshairColumn, 500); EXPECT_EQ(r.crosshairRow, 0); EXPECT_EQ(r.cursorCoordinates[1], 0);
             EXPECT_EQ(r.cursorCoordinates[2], 500); EXPECT_EQ(r.cursorCoordinates[3], 256); EXPECT_EQ(r.cursorCoordinates[4], 0);
         }},
        {"date and time of the record", K::Trans,
         [](DeviceRecord& r) {
             // Each part of the time and date meets its own upper bound: 24 becomes 23, 60 becomes
             // 59, 100 becomes 99, 13 becomes 12, 32 becomes 31 and 7 becomes 6. The negative
             // values become 0.
             r.measuredTime[1] = 24, r.measuredTime[2] = 60, r.measuredTime[3] = -1, r.measuredTime[4] = 100;
             r.measuredDate[1] = -5, r.measuredDate[2] = 13, r.measuredDate[3] = 32, r.measuredDate[4] = 7;
         },
         [](const DeviceRecord& r) {
             EXPECT_EQ(r.measuredTime[1], 23); EXPECT_EQ(r.measuredTime[2], 59); EXPECT_EQ(r.measuredTime[3], 0);
             EXPECT_EQ(r.measuredTime[4], 99); EXPECT_EQ(r.measuredDate[1], 0); EXPECT_EQ(r.measuredDate[2], 12);
             EXPECT_EQ(r.measuredDate[3], 31); EXPECT_EQ(r.measuredDate[4], 6);
         }},
        {"a text's length beyond its room", K::Live, [](DeviceRecord& r) { r.dataFileName.length = 200, r.unitText[1].length = 6; },
         [](const DeviceRecord& r) { EXPECT_EQ(r.dataFileName.length, 50); EXPECT_EQ(r.unitText[1].length, 5); }},
        {"comment lines", K::Hold, [](DeviceRecord& r) { r.commentLineCount = 4; }, [](const DeviceRecord& r) { EXPECT_EQ(r.commentLineCount, 3); }},
        {"the generator", K::Spectrum,
         [](DeviceRecord& r) {
             // A generator waveform of 0 becomes 1. A negative amplitude becomes 0, 1e9 Hz becomes
             // 25e6, a symmetry of 100 becomes 99, and an offset of -13 becomes -12.
             r.generatorWaveform = 0, r.generatorAmplitude = -3.0, r.generatorFrequency = 1e9, r.generatorSymmetry = 100.0;
             r.generatorOffset = -13.0;
         },
         [](const DeviceRecord& r) {
             EXPECT_EQ(r.generatorWaveform, 1); EXPECT_EQ(double(r.generatorAmplitude), 0.0);
             EXPECT_EQ(double(r.generatorFrequency), 25e6); EXPECT_EQ(double(r.generatorSymmetry), 99.0);
             EXPECT_EQ(double(r.generatorOffset), -12.0);
         }},
        {"VOLT's displays, target and tones", K::Volt,
         [](DeviceRecord& r) { r.displayCount = 0, r.acquireTarget = 3, r.lowSound = 9, r.highSound = 0, r.passSound = -1, r.failSound = 100; },
         [](const DeviceRecord& r) {
             // The display count rises to 1 and the acquire target falls to 2. Every tone is held
             // to 1 through 8.
             EXPECT_EQ(r.displayCount, 1); EXPECT_EQ(r.acquireTarget, 2); EXPECT_EQ(r.lowSound, 8);
             EXPECT_EQ(r.highSound, 1); EXPECT_EQ(r.passSound, 1); EXPECT_EQ(r.failSound, 8);
         }},
    };
    // Each case starts from the device's defaults, so only the damaged fields are out of range.
    // The check must accept the record, because clamping is not refusal.
    for (const Clamp& c : cases) {
        SCOPED_TRACE(std::string(kv::deviceLabel(c.device)) + ": " + c.what);
        DeviceRecord r = defaultsOf(c.device);
        c.set(r);
        EXPECT_TRUE(kv::checkDeviceRecord(c.device, r));
        c.expect(r);
        const std::vector<uint8_t> once = imageOf(r);
        EXPECT_TRUE(kv::checkDeviceRecord(c.device, r));
        // A second check must change nothing. This shows that every clamped value is itself inside
        // the limits, so checking a record twice gives the same image.
        EXPECT_EQ(imageOf(r), once) << "a checked record passes unchanged";
    }
}

// The records at their defaults, as the five of a settings file; record i is device i + 1.
std::array<DeviceRecord, 5> defaultRecords()
{
    // Index i holds kKinds[i], the order in which a settings file keeps its records.
    std::array<DeviceRecord, 5> r;
    for (size_t i = 0; i < 5; ++i) r[i] = defaultsOf(kKinds[i]);
    return r;
}

std::string fileOf(const std::array<DeviceRecord, 5>& r, int16_t current)
{
    // The image holds all five records plus the device to make current. It is turned into a string
    // for writeHostFile.
    const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, current);
    return std::string(image.begin(), image.end());
}

// A file with out-of-range fields loads, and each field is clamped in its own record. A file with
// one record of the wrong device is refused whole, and nothing of it is taken.
TEST(RecordCheck, ASettingsFileIsClampedOrRefusedAsAWhole)
{
    FilesScreen s;
    std::array<DeviceRecord, 5> r = defaultRecords();
    // r[4] is TRANS, r[0] is LIVE and r[2] is SPECTRUM, so three records are damaged at once.
    r[4].sampleTime = 1e13;
    r[4].viewPosition = INT32_MAX;
    r[0].menuLayout = 7;
    r[2].gain[1] = 0.0;
    s.writeHostFile("WILD.SET", fileOf(r, 5));
    ASSERT_TRUE(kv::loadSettingsFile("WILD.SET"));
    EXPECT_EQ(double(kv::settingsFiles.workingCopies[4].sampleTime), 300.0);
    // INT32_MAX is clamped to the last page of TRANS's 30000 samples, which is 238.
    EXPECT_EQ(kv::settingsFiles.workingCopies[4].viewPosition, 238) << "the last page of 30000 samples";
    EXPECT_EQ(kv::settingsFiles.workingCopies[0].menuLayout, 2);
    EXPECT_EQ(double(kv::settingsFiles.workingCopies[2].gain[1]), stored(0.1));
    // An accepted file also makes its saved device, 5, current.
    EXPECT_EQ(kv::shared.currentDevice, 5);

    // The record of SPECTRUM in VOLT's place: the file is not one the program wrote.
    const std::string good = fileOf(defaultRecords(), 2);
    std::string swapped = good;
    // This writes 3, SPECTRUM's number, into the fourth record's 1200 bytes, which is VOLT's
    // place.
    swapped[3 * 1200 + 34] = 3;
    s.writeHostFile("SWAP.SET", swapped);
    // The working copies are snapshotted to prove that a refused file leaves all five untouched.
    const auto copiesBefore = kv::settingsFiles.workingCopies;
    // The file saves device 2, so a current device of 4 would change if the refused file were
    // taken anyway.
    kv::shared.currentDevice = 4;
    bool restored = true;
    // The queued Enter is for the refusal message.
    s.drive({enter}, [&] { restored = kv::restoreSettingsFile("SWAP.SET"); });
    EXPECT_FALSE(restored);
    EXPECT_TRUE(s.drew(" SETTINGS NOT RESTORED, SELECTED FILE NOT CORRECT "));
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(kv::settingsFiles.workingCopies[i] == copiesBefore[i]) << i;
    EXPECT_EQ(kv::shared.currentDevice, 4) << "the device saved as current does not become current";
}

TEST(RecordCheck, ADeviceSettingsFileIsClampedForTheDeviceThatTakesIt)
{
    FilesScreen s;
    // All five device records start from defaults, so each read shows only what the file and the
    // clamp change.
    for (size_t i = 0; i < 5; ++i) kv::recordOf(kKinds[i]) = defaultsOf(kKinds[i]);

    // A TRANS record with a sample interval of years and a menu layout of no panel.
    DeviceRecord f = defaultsOf(DeviceKind::Trans);
    f.sampleInterval = 1e11;
    f.lastTimeBase = 40;
    f.lastRange[1] = 50;
    // A device settings file is one raw record image of 1200 bytes. It is written as T.GEG and
    // read by its name without an extension.
    s.writeHostFile("T.GEG", std::string(reinterpret_cast<const char*>(kv::writeRecordImage(f).data()), 1200));
    kv::shared.currentDevice = 5;
    // trans refers to the current record, which readDeviceSettings fills in place, so it shows the
    // result afterwards.
    kv::DeviceRecord& trans = kv::currentRecord();
    trans.menuLayout = 1;
    ASSERT_TRUE(kv::readDeviceSettings("C:\\T").accepted);
    // The sample interval of 1e11 is clamped to 300. The time base and range also come back inside
    // TRANS's limits: the lastTimeBase of 40 gives 10 and the lastRange of 50 gives 12. The layout
    // of 1 set on the device stays.
    EXPECT_EQ(double(trans.sampleTime), 300.0) << "the sample time comes from the interval";
    EXPECT_EQ(trans.timeBase, 10);
    EXPECT_EQ(trans.range[1], 12);
    EXPECT_EQ(trans.menuLayout, 1);

    // Twice a HOLD record's length is more samples than TRANS takes.
    DeviceRecord h = defaultsOf(DeviceKind::Hold);
    // Twice 20000 is 40000, more than TRANS's 30000, so the length stops at 30000.
    h.recordLength = 20000;
    s.writeHostFile("H.GEG", std::string(reinterpret_cast<const char*>(kv::writeRecordImage(h).data()), 1200));
    ASSERT_TRUE(kv::readDeviceSettings("C:\\H").accepted);
    EXPECT_EQ(trans.recordLength, 30000);

    // SPECTRUM's frequency range passed on to HOLD as its time base stays within HOLD's.
    DeviceRecord sp = defaultsOf(DeviceKind::Spectrum);
    // With spectrumFromHold set, the lastTimeBase of 25 becomes SPECTRUM's time base and HOLD's.
    // Both are clamped to 18.
    sp.spectrumFromHold = 1;
    sp.lastTimeBase = 25;
    s.writeHostFile("S.GEG", std::string(reinterpret_cast<const char*>(kv::writeRecordImage(sp).data()), 1200));
    kv::shared.currentDevice = 3;
    ASSERT_TRUE(kv::readDeviceSettings("C:\\S").accepted);
    EXPECT_EQ(kv::currentRecord().timeBase, 18);
    EXPECT_EQ(kv::recordOf(DeviceKind::Hold).timeBase, 18);
}

} // namespace
