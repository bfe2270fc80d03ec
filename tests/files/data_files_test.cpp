// Measurement data files: every device's measurement written in both types and read back unchanged, the
// ASCII form read by a plain numeric reader, and bad files and failed writes that change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/spectrum_analysis.h"
#include "display/trace_sources.h"
#include "files/data_files.h"
#include "files_fixture.h"
#include "instrument/acquisition.h"
#include "instrument/instrument_tables.h"
#include "model/preferences.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "support/test_pc.h"

namespace {

using kvtest::FilesScreen;
using kvtest::Key;

// A count for index k of a channel that differs from its neighbours and covers 0 … 4095.
int16_t pattern(int k, int channel) { return int16_t(((k + 8000) * 37 + channel * 1000) % 4096); }

// The current device's measurement set to the pattern (TRANS: n samples ending at index 0).
void fillMeasurement(kv::DeviceKind device, int n = 0)
{
    // Each device keeps its measurement in its own buffer, so only the buffer of the device passed
    // is written; VOLT has none and is left alone.
    for (int c = 1; c <= 2; ++c) {
        switch (device) {
        case kv::DeviceKind::Live:
            // LIVE fills indices −500 … 500, which is 1001 samples a channel.
            for (int k = -500; k <= 500; ++k) kv::acquisition.liveRecord[c][k] = pattern(k, c);
            break;
        case kv::DeviceKind::Hold:
            for (int k = -7500; k <= 7500; ++k) kv::holdSamples(c)[k] = pattern(k, c);
            break;
        case kv::DeviceKind::Spectrum:
            // Bin 0 is not filled, so it keeps the 0 that clearMeasurements gives it; the ASCII
            // table test expects 0 there.
            for (int k = 1; k <= 500; ++k) kv::linearSpectrum(c)[size_t(k)] = pattern(k, c);
            break;
        case kv::DeviceKind::Trans:
            // TRANS fills n + 1 samples, −n … 0. With n = 1000 that is −1000 … 0, the range the
            // round trip compares.
            for (int k = -n; k <= 0; ++k) kv::transSamples(c)[k] = pattern(k, c);
            break;
        case kv::DeviceKind::Volt: break;
        }
    }
}

// Every buffer a data file can fill back at the zero line.
void clearMeasurements()
{
    // 2048 is the zero count of the sample buffers (the ASCII table test subtracts it). Both
    // spectra are zeroed, so a read that did not refill the dB form would leave it at 0.
    for (int c = 1; c <= 2; ++c) {
        kv::acquisition.liveRecord[c].samples.fill(2048);
        kv::holdSamples(c).samples.fill(2048);
        kv::transSamples(c).samples.fill(2048);
        kv::linearSpectrum(c).fill(0);
        kv::decibelSpectrum(c).fill(0);
    }
}

// The record a measurement was taken with: its own ranges (channel 2 in ohms) and time base.
kv::DeviceRecord& measuredRecord(FilesScreen& s, kv::DeviceKind device)
{
    // Range and time base are set in both the working and the last-used field. The ASCII table
    // test reads channel 1 in volts of range 4, channel 2 in ohms of range 6, and the line step
    // from time base 9.
    kv::DeviceRecord& r = s.device(int(device));
    r.range[1] = r.lastRange[1] = 4;
    r.ch2InputMode = 3;
    r.range[2] = r.lastRange[2] = 6;
    r.timeBase = r.lastTimeBase = 9;
    return r;
}

TEST(DataFiles, EveryDeviceReadsBackWhatItWroteInBothTypes)
{
    struct Case {
        kv::DeviceKind device;
        int first, last;  // the indices compared
        // Four bytes per index (two channels of two bytes): LIVE 1001 × 4 = 4004, HOLD 15001 × 4 =
        // 60004, SPECTRUM 501 × 4 = 2004 (bins 0 … 500, though only 1 … 500 are compared), TRANS
        // 1001 × 4 = 4004.
        uint32_t bytes;   // size of the BYTE file
    } cases[] = {
        {kv::DeviceKind::Live, -500, 500, 4004},
        {kv::DeviceKind::Hold, -7500, 7500, 60004},
        {kv::DeviceKind::Spectrum, 1, 500, 2004},
        {kv::DeviceKind::Trans, -1000, 0, 4004},
    };
    // Every device is run in both types, each time on a fresh FilesScreen, so no file or setting
    // carries over from the previous pass.
    for (const Case& c : cases)
        for (int16_t format : {kv::kByteData, kv::kAsciiData}) {
            SCOPED_TRACE(std::to_string(int(c.device)) + (format == kv::kByteData ? " BYTE" : " ASCII"));
            FilesScreen s;
            s.makeDirectory("DATA");
            kv::preferences.dataFileFormat = format;
            kv::DeviceRecord& r = measuredRecord(s, c.device);
            r.menuLayout = 1;
            // With recordLength 1000 and fillMeasurement(…, 1000), TRANS holds −1000 … 0, its
            // first and last index in the table above.
            r.recordLength = 1000;
            clearMeasurements();
            fillMeasurement(c.device, 1000);
            bool written = false;
            // No keys are given here; the tests below whose write or read fails pass Enter.
            s.drive({}, [&] { written = kv::writeDataFile("C:\\DATA\\M"); });
            ASSERT_TRUE(written);
            EXPECT_TRUE(s.drew(kv::kWritingData));
            if (format == kv::kByteData) {
                // Only the BYTE size is fixed, at four bytes per index; the ASCII size depends on
                // the text of each number.
                EXPECT_EQ(std::filesystem::file_size(s.driveC / "DATA/M.DAT"), c.bytes);
            }
            // The settings file is 1200 bytes in both types.
            EXPECT_EQ(std::filesystem::file_size(s.driveC / "DATA/M.GEG"), 1200u);
            // A successful write leaves no scratch file behind in the target directory.
            EXPECT_EQ(kvtest::scratchFilesIn(s.driveC / "DATA"), std::vector<std::string>{});

            // Another measurement and other settings meanwhile; the settings file brings back the type too.
            const kv::DeviceRecord written1 = r;
            // Measurement, range, input mode and the type in force are all changed before reading,
            // so each value checked afterwards can only have come from the pair on disk.
            clearMeasurements();
            r.lastRange[1] = 12;
            r.ch2InputMode = 1;
            kv::preferences.dataFileFormat = format == kv::kByteData ? kv::kAsciiData : kv::kByteData;
            kv::DataFileRead read;
            s.drive({}, [&] { read = kv::readDataFile("C:\\DATA\\M", true); });
            EXPECT_TRUE(read.opened);
            ASSERT_TRUE(read.accepted);
            EXPECT_TRUE(s.drew(kv::kReadingData));
            // The type comes back from the settings file, not from the preference set just before
            // the read.
            EXPECT_EQ(kv::preferences.dataFileFormat, format);
            EXPECT_EQ(r.lastRange[1], 4);
            EXPECT_EQ(r.ch2InputMode, 3);
            EXPECT_EQ(r.lastTimeBase, written1.lastTimeBase);
            EXPECT_EQ(r.dataFileName.text(), "C:\\DATA\\M");
            // Mismatches are counted over both channels and every compared index, so one
            // expectation reports them all instead of one failure per sample.
            int wrong = 0;
            for (int ch = 1; ch <= 2; ++ch)
                for (int k = c.first; k <= c.last; ++k) {
                    int16_t v = 0;
                    switch (c.device) {
                    case kv::DeviceKind::Live: v = kv::acquisition.liveRecord[ch][k]; break;
                    case kv::DeviceKind::Hold:
                        v = kv::holdSamples(ch)[k];
                        // The record read is also HOLD's reference.
                        if (kv::transSamples(ch)[k] != v) ++wrong;
                        break;
                    case kv::DeviceKind::Spectrum:
                        v = kv::linearSpectrum(ch)[size_t(k)];
                        // The reference keeps the linear bin at its index and the dB bin at k − 502.
                        if (kv::referenceSample(ch, k) != v || kv::referenceSample(ch, k - 502) != kv::decibelSpectrum(ch)[size_t(k)])
                            ++wrong;
                        break;
                    case kv::DeviceKind::Trans:
                        v = kv::transSamples(ch)[k];
                        // The simple layout's reference: the same samples from index 0 on.
                        if (k > -1000 && kv::transSamples(ch)[k + 1000] != v) ++wrong;
                        break;
                    case kv::DeviceKind::Volt: break;
                    }
                    // Whatever the device, its own buffer must hold the written pattern at every
                    // compared index.
                    if (v != pattern(k, ch)) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "the first sample of a recording (-1000) is restored as well";
            if (c.device == kv::DeviceKind::Spectrum) {
                kv::SpectrumArray decibel{};
                // decibelSpectrum was zeroed by clearMeasurements, so this matches only if reading
                // recomputes the dB form from the linear spectrum it loaded.
                kv::toDecibelScale(kv::linearSpectrum(1), decibel);
                EXPECT_EQ(decibel, kv::decibelSpectrum(1)) << "the dB form follows the spectrum read";
            }
        }
}

// A small reader in the manner of a numeric table loader: every line splits at "," into the same number of
// fields, each a number with at most blanks around it. Returns the rows, or fails the test.
std::vector<std::vector<double>> loadNumericTable(const std::string& text)
{
    // Lines end at CR LF. A last line without it is reported but still read up to the end of the
    // text.
    std::vector<std::vector<double>> rows;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // When no CR LF was found, end is the text size, so at passes it and the loop ends.
        at = end + 2;
        std::vector<double> row;
        size_t from = 0;
        for (;;) {
            const size_t comma = line.find(',', from);
            // The last field runs to the end of the line, so a line without commas is a single
            // field.
            const std::string field = line.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            char* stop = nullptr;
            // strtod skips leading blanks and trailing blanks are skipped below; after that
            // nothing else may follow. An empty field fails because stop stays at its start.
            const double v = std::strtod(field.c_str(), &stop);
            while (*stop == ' ') ++stop;
            EXPECT_TRUE(stop != field.c_str() && *stop == '\0') << "not a number: \"" << field << "\" in " << line;
            row.push_back(v);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // Every row must have as many fields as the first, so a ragged table fails.
        if (!rows.empty()) {
            EXPECT_EQ(row.size(), rows.front().size()) << line;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(DataFiles, AnAsciiFileIsATableOfNumbersInSecondsHertzAndTheRangesUnits)
{
    struct Case {
        kv::DeviceKind device;
        int first, last;
        double step; // seconds (SPECTRUM: hertz) from one line to the next
        // zero is the count read as 0 and div a divisor: a value is (count − zero) × range / (2048
        // × div). For SPECTRUM, zero 0 and div 2 give count × range / 4096.
        double zero, div;
    };
    // measuredRecord sets time base 9, so a LIVE or HOLD line advances by a 500th of that screen
    // time.
    const double screen = kv::screenTimeOf(9);
    const Case cases[] = {
        {kv::DeviceKind::Live, -500, 500, screen / 500, 2048, 1},
        {kv::DeviceKind::Hold, -7500, 7500, screen / 500, 2048, 1},
        {kv::DeviceKind::Spectrum, 0, 500, 0, 0, 2}, // the bin width of range 9, once the tables are built
        {kv::DeviceKind::Trans, -300, 0, 0.25, 2048, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.device));
        FilesScreen s;
        kv::preferences.dataFileFormat = kv::kAsciiData;
        kv::DeviceRecord& r = measuredRecord(s, c.device);
        r.recordLength = 300;
        // TRANS lines are spaced by this sample time of 0.25 s, and with recordLength 300 they run
        // from −300 to 0, which is 301 lines.
        r.sampleTime = 0.25;
        clearMeasurements();
        fillMeasurement(c.device, 300);
        // The file is written at the drive's root, where hostText reads M.DAT.
        s.drive({}, [] { kv::writeDataFile("C:\\M"); });
        // The SPECTRUM step is read only after the write, once the tables it comes from are built.
        const double step = c.device == kv::DeviceKind::Spectrum ? kv::tables.spectrumDeltaF[9] : c.step;
        const auto rows = loadNumericTable(s.hostText("M.DAT"));
        ASSERT_EQ(rows.size(), size_t(c.last - c.first + 1)) << "one line per index, no header";
        // Example: a LIVE count of 3072 on channel 1 reads (3072 − 2048) × volts / 2048 = volts /
        // 2, while the same count on SPECTRUM reads 3072 × volts / 4096 = 0.75 × volts.
        const double volts = kv::rangeValueOf(kv::RangeKind::volts, 4), ohms = kv::rangeValueOf(kv::RangeKind::ohm, 6);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int k = c.first + int(i);
            // Each line holds four numbers: the index, its time (SPECTRUM: frequency), channel 1
            // and channel 2.
            ASSERT_EQ(rows[i].size(), 4u);
            EXPECT_EQ(rows[i][0], k);
            // The tolerance is 0.5 % of the expected value plus 1e-12, so index 0 must give a time
            // of practically exactly 0.
            EXPECT_NEAR(rows[i][1], k * step, std::abs(k * step) * 0.005 + 1e-12) << k;
            // SPECTRUM bin 0 was never filled and stays at the 0 that clearMeasurements left.
            const int16_t s1 = c.device == kv::DeviceKind::Spectrum && k == 0 ? 0 : pattern(k, 1);
            const int16_t s2 = c.device == kv::DeviceKind::Spectrum && k == 0 ? 0 : pattern(k, 2);
            // Channel 1 in volts of its range, channel 2 in ohms of its ohm range, to half a count.
            EXPECT_NEAR(rows[i][2], (s1 - c.zero) * volts / (2048 * c.div), 0.5 * volts / 2048) << k;
            EXPECT_NEAR(rows[i][3], (s2 - c.zero) * ohms / (2048 * c.div), 0.5 * ohms / 2048) << k;
        }
    }
}

TEST(DataFiles, TheAsciiFieldsOfTheLimitsOfARange)
{
    FilesScreen s;
    kv::preferences.dataFileFormat = kv::kAsciiData;
    // With channel 2 in input mode 1 and both last ranges at 7, the channel 2 field below is in
    // the same 2 V as channel 1's.
    kv::DeviceRecord& r = s.device(1);
    r.ch2InputMode = 1;
    r.lastRange[1] = r.lastRange[2] = 7; // 2 V
    int tb = 1;
    while (tb < 18 && std::abs(kv::screenTimeOf(tb) - 1e-3) > 1e-12) ++tb;
    ASSERT_LT(tb, 18) << "a time base of 1 ms per screen";
    r.lastTimeBase = int16_t(tb);
    // Trace of the first and last lines: count 2048 gives 0.0000; 4095 gives (4095 − 2048) × 2 /
    // 2048 = 1.99902, written as 1.9990; 0 gives −2.0000. Index −500 is at −500 × 2 µs = −1 ms.
    kv::acquisition.liveRecord[1][-500] = 2048;
    kv::acquisition.liveRecord[2][-500] = 4095;
    kv::acquisition.liveRecord[1][500] = 0;
    kv::acquisition.liveRecord[2][500] = 2048;
    s.drive({}, [] { kv::writeDataFile("C:\\L"); });
    const std::string text = s.hostText("L.DAT");
    // A positive time has a blank where a negative one has its minus sign, so the time field keeps
    // one width.
    EXPECT_TRUE(text.starts_with("-500,-1.00E-0003,0.0000,1.9990\r\n")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with("\r\n500, 1.00E-0003,-2.0000,0.0000\r\n")) << text.substr(text.size() - 40);
    // asciiStep writes a sign or blank, three significant digits and a signed four-digit exponent.
    // −9.996e7 rounds up to 10.0e7 and so becomes −1.00E+0008, and 0 is written with E+0000.
    EXPECT_EQ(kv::asciiStep(0.00002), " 2.00E-0005");
    EXPECT_EQ(kv::asciiStep(0), " 0.00E+0000");
    EXPECT_EQ(kv::asciiStep(-9.996e7), "-1.00E+0008");
}

TEST(DataFiles, ABadFileShowsWhyAndChangesNothing)
{
    // A LIVE pair written as it should be, then spoiled one way or another.
    struct Case {
        const char* what;
        int device;                                          // the device current when reading
        std::function<void(FilesScreen&)> spoil;
        const char* reason;
    };
    // The pair written below is a LIVE BYTE file of 1001 × 4 = 4004 bytes, so 4000 is one index
    // short and 4008 one index too many.
    const auto resize = [](uint32_t size) {
        return [size](FilesScreen& s) { std::filesystem::resize_file(s.driveC / "M.DAT", size); };
    };
    const Case cases[] = {
        {"a truncated file", 1, resize(4000), "M.DAT does not hold the values its settings name"},
        {"an oversized file", 1, resize(4008), "M.DAT does not hold the values its settings name"},
        {"a companion of another device", 1,
         [](FilesScreen& s) {
             kv::DeviceRecord spectrum = kv::recordOf(kv::DeviceKind::Spectrum);
             // A SPECTRUM record with storedKind 3 is read while device 1 is current; the ASCII
             // case below uses storedKind 1 for LIVE.
             spectrum.storedKind = 3;
             const auto image = kvtest::imageOf(spectrum);
             s.writeHostFile("M.GEG", std::string(image.begin(), image.end()));
         },
         "the settings in M.GEG are for another device"},
        {"a missing companion", 1, [](FilesScreen& s) { std::filesystem::remove(s.driveC / "M.GEG"); },
         "the settings file M.GEG can not be read"},
        {"a companion of garbage", 1, [](FilesScreen& s) { s.writeHostFile("M.GEG", "garbage"); },
         "M.GEG is not a device settings file"},
        {"a companion one byte too long", 1,
         [](FilesScreen& s) { std::filesystem::resize_file(s.driveC / "M.GEG", kv::kRecordSize + 1); },
         "M.GEG is not a device settings file"},
        {"garbage for data", 1, [](FilesScreen& s) { s.writeHostFile("M.DAT", std::string(1001, '\x7f')); },
         "M.DAT does not hold the values its settings name"},
        {"an ASCII file with a line missing", 1,
         [](FilesScreen& s) {
             std::string text;
             // Only −500 … 499 are written, 1000 lines where the settings name 1001; each line on
             // its own is well formed.
             for (int i = -500; i < 500; ++i) text += std::to_string(i) + ", 0.00E+0000,0.5,0.5\r\n";
             s.writeHostFile("M.DAT", text);
             kv::DeviceRecord ascii = kv::recordOf(kv::DeviceKind::Live);
             // The companion says LIVE and ASCII, so the only fault left is the line count.
             ascii.storedKind = 1;
             ascii.savedDataFormat = kv::kAsciiData;
             const auto image = kvtest::imageOf(ascii);
             s.writeHostFile("M.GEG", std::string(image.begin(), image.end()));
         },
         "M.DAT does not hold the values its settings name"},
        {"VOLT reads no data file", 4, [](FilesScreen&) {}, "the settings in M.GEG are for another device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        // Every case starts from the same LIVE pair, written in the type a fresh screen starts
        // with; the check below expects that type to be BYTE.
        kv::DeviceRecord& live = measuredRecord(s, kv::DeviceKind::Live);
        clearMeasurements();
        fillMeasurement(kv::DeviceKind::Live);
        s.drive({}, [] { kv::writeDataFile("C:\\M"); });
        c.spoil(s);
        // Both files are captured after spoiling, so the checks at the end show that the failed
        // read wrote to neither.
        const std::string dat = s.hostText("M.DAT"), geg = s.hostText("M.GEG");
        // The device as it stands: another measurement and another range.
        for (int k = -505; k <= 505; ++k) kv::acquisition.liveRecord[1][k] = 100;
        // Range 9 differs from the 4 in the file, so a record restored from M.GEG would not equal
        // the snapshot.
        live.lastRange[1] = live.range[1] = 9;
        // The record checked is the current device's: LIVE, except in the VOLT case, where device
        // 4 is current.
        kv::DeviceRecord& r = s.device(c.device);
        const kv::DeviceRecord before = r;
        kv::DataFileRead read;
        s.drive({kvtest::enter}, [&] { read = kv::readDataFile("C:\\M", true); });
        EXPECT_TRUE(read.opened);
        EXPECT_FALSE(read.accepted);
        EXPECT_TRUE(s.drew(kv::kDataIncompatible));
        // The reason is drawn after a single blank.
        EXPECT_TRUE(s.drew(std::string(" ") + c.reason));
        EXPECT_TRUE(r == before) << "the record is as it was";
        // The type in force stays BYTE, even where the rejected settings file names ASCII.
        EXPECT_EQ(kv::preferences.dataFileFormat, kv::kByteData);
        EXPECT_EQ(kv::acquisition.liveRecord[1][0], 100) << "the measurement is as it was";
        EXPECT_EQ(s.hostText("M.DAT"), dat);
        EXPECT_EQ(s.hostText("M.GEG"), geg);
    }
}

TEST(DataFiles, AMissingDataFileClearsTheRecorderAndSaysNothing)
{
    FilesScreen s;
    s.device(5);
    kv::transSamples(1)[-3] = 100;
    kv::DataFileRead read;
    s.drive({}, [&] { read = kv::readDataFile("C:\\NONE", false); });
    EXPECT_FALSE(read.opened);
    EXPECT_FALSE(read.accepted);
    // With device 5 current, a missing file still resets transSamples to the 2048 zero count and
    // draws no message.
    EXPECT_EQ(kv::transSamples(1)[-3], 2048);
    EXPECT_FALSE(s.drew(kv::kDataIncompatible));
}

TEST(DataFiles, AFailedWriteKeepsThePreviousPairAndSaysWhy)
{
    struct Case {
        const char* what;
        const char* locked; // the file made read-only
        bool previousData;  // a data file of the previous pair exists
        const char* reason;
    } cases[] = {
        {"a read-only data file", "M.DAT", true, "M.DAT is read-only"},
        {"a read-only settings file puts the data file back", "M.GEG", true, "M.GEG can not be written"},
        {"a read-only settings file and no data file before", "M.GEG", false, "M.GEG can not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        measuredRecord(s, kv::DeviceKind::Live);
        if (c.previousData) s.writeHostFile("M.DAT", "previous data");
        s.writeHostFile("M.GEG", "previous settings");
        // Only the owner's write permission is removed, so the locked file stays readable and its
        // contents can be compared afterwards.
        std::filesystem::permissions(s.driveC / c.locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
        fillMeasurement(kv::DeviceKind::Live);
        // written starts true, so the false checked below must come from the call.
        bool written = true;
        s.drive({kvtest::enter}, [&] { written = kv::writeDataFile("C:\\M"); });
        EXPECT_FALSE(written);
        EXPECT_TRUE(s.drew(kv::kDataNotWritten));
        EXPECT_TRUE(s.drew(c.reason));
        // M.DAT exists afterwards only if it existed before: when there was no previous data file,
        // the new one is not left behind once the settings file fails.
        EXPECT_EQ(s.hostExists("M.DAT"), c.previousData);
        if (c.previousData) {
            EXPECT_EQ(s.hostText("M.DAT"), "previous data");
        }
        EXPECT_EQ(s.hostText("M.GEG"), "previous settings");
        // No scratch file is left in the drive root after any of the failures.
        EXPECT_EQ(kvtest::scratchFilesIn(s.driveC), std::vector<std::string>{});
    }
}

TEST(DataFiles, ARecordingLongerThanTheBufferIsWrittenAsFarAsTheBufferHoldsIt)
{
    FilesScreen s;
    // Device 5 gets a recording length of 30000 samples, while only −7500 … 0 are filled and
    // written.
    kv::DeviceRecord& r = s.device(5);
    r.menuLayout = 1;
    r.recordLength = 30000;
    fillMeasurement(kv::DeviceKind::Trans, 7500);
    s.drive({}, [] { kv::writeDataFile("C:\\T"); });
    // 7501 samples × 4 bytes = 30004.
    EXPECT_EQ(std::filesystem::file_size(s.driveC / "T.DAT"), 7501u * 4);
    const std::vector<uint8_t> geg = s.hostFile("T.GEG");
    ASSERT_EQ(geg.size(), 1200u);
    kv::RecordImage image;
    // The ASSERT above ensures exactly 1200 bytes are copied into the record image.
    std::copy(geg.begin(), geg.end(), image.begin());
    EXPECT_EQ(kv::readRecordImage(image).recordLength, 7500) << "the settings name the samples the file holds";
    EXPECT_EQ(r.recordLength, 30000) << "the recorder keeps its own count";
}

TEST(DataFiles, AnOpenedFileGivesItsRecordsOrLinesInTheTypeInForce)
{
    for (int16_t format : {kv::kByteData, kv::kAsciiData}) {
        SCOPED_TRACE(format);
        FilesScreen s;
        kv::preferences.dataFileFormat = format;
        kv::DeviceRecord& r = s.device(5);
        // recordLength 2 with fillMeasurement(…, 2) gives the three samples −2, −1 and 0, so item
        // n of the file is index n − 2.
        r.recordLength = 2;
        fillMeasurement(kv::DeviceKind::Trans, 2);
        s.drive({}, [] { kv::writeDataFile("C:\\T"); });
        kv::OpenDataFile file;
        ASSERT_TRUE(kv::openDataFile("C:\\T", file));
        int n = 0;
        kv::SamplePair pair;
        std::string line;
        // The reader used follows the type in force: nextRecord for BYTE, nextLine for ASCII.
        while (format == kv::kByteData ? file.nextRecord(pair) : file.nextLine(line)) {
            if (format == kv::kByteData) {
                EXPECT_EQ(pair.channel1, pattern(n - 2, 1));
                EXPECT_EQ(pair.channel2, pattern(n - 2, 2));
            } else {
                EXPECT_TRUE(line.starts_with(std::to_string(n - 2) + ",")) << line;
            }
            ++n;
        }
        EXPECT_EQ(n, 3) << "samples -2 … 0";
        kv::closeDataFile(file);
        // After closeDataFile, neither reader yields anything.
        EXPECT_FALSE(file.nextRecord(pair) || file.nextLine(line));
        EXPECT_FALSE(kv::openDataFile("C:\\NONE", file));
    }
}

TEST(DataFiles, TheVoltmeterWritesItsSettingsOnly)
{
    FilesScreen s;
    s.device(4);
    bool written = false;
    // VOLT reports success and writes V.GEG, though no V.DAT is made.
    s.drive({}, [&] { written = kv::writeDataFile("C:\\V"); });
    EXPECT_TRUE(written);
    EXPECT_TRUE(s.hostExists("V.GEG"));
    EXPECT_FALSE(s.hostExists("V.DAT"));
}

} // namespace
