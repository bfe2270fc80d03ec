// Measurement data files (.DAT, BYTE or ASCII) with their device settings files (.GEG): what each device
// writes and reads, the scaled text form, and the checks that keep a bad file from changing anything.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/device_record.h"

namespace kv {

inline constexpr int16_t kByteData = 1;  // dataFileFormat: 4-byte records of two 16-bit counts
inline constexpr int16_t kAsciiData = 2; // dataFileFormat: text lines "i,t,v1,v2" ended by CR LF

inline constexpr std::string_view kWritingData = " WRITING DATA ON DISK, PLEASE WAIT...";
inline constexpr std::string_view kReadingData = " READING DATA FROM DISK, PLEASE WAIT...      ";
inline constexpr std::string_view kDataIncompatible = " DATA IS INCOMPATIBLE (Press key to continue)";
inline constexpr std::string_view kDataNotWritten = " DATA NOT WRITTEN, THE FILE CAN NOT BE WRITTEN ";

// The index range a device's data file covers: LIVE -500 … 500, HOLD -7500 … 7500, SPECTRUM 0 … 500,
// TRANS -N … 0 with N its record length kept within its 7500-sample buffer; VOLT none (first > last).
struct DataRange {
    int first = 0;
    int last = -1;
    int count() const { return last >= first ? last - first + 1 : 0; }
};
DataRange dataRangeOf(DeviceKind device, const DeviceRecord& record);

// The two counts of one index of a data file (0 … 4095; 2048 the zero line, SPECTRUM 0 the zero).
struct SamplePair {
    int16_t channel1 = 2048;
    int16_t channel2 = 2048;
};

// The bytes of a data file for the counts of indices range.first … range.last, in the given type. ASCII
// lines carry the index, the index times step (seconds, SPECTRUM hertz) and each channel's value in the
// units of its range as the record holds it, with as many decimals as one count of that range needs.
std::vector<uint8_t> dataFileBytes(DeviceKind device, const DeviceRecord& record, DataRange range,
                                   const std::vector<SamplePair>& samples, int16_t format);

// The ASCII time (frequency) field: a blank or a minus, one digit, a point, two digits, "E", the exponent's
// sign and four digits ("-1.00E-0003").
std::string asciiStep(double value);

// Writes the current device's measurement as name + ".DAT" (name without extension) in the data file type
// in force, then the companion name + ".GEG". The room for both is checked before anything is touched;
// each file goes through a scratch file and a rename, and when the companion cannot be written the
// previous data file is put back, so a failure leaves the previous pair as it was and says why. VOLT
// writes only the companion. True when both files were written.
bool writeDataFile(std::string_view name);

struct DataFileRead {
    bool opened = false;   // the data file could be opened
    bool accepted = false; // its companion suited the current device and its values were taken over
};
// Reads name + ".DAT" (name without extension) with its companion into the current device (TRANS reads
// the companion only withSettings). A companion the device refuses, a missing companion or a data file
// whose length does not match the record it belongs to shows " DATA IS INCOMPATIBLE (Press key to
// continue)" and changes nothing. A data file that cannot be opened clears the TRANS sample buffers to
// 2048 and shows nothing (a device switch asks for files that need not exist).
DataFileRead readDataFile(std::string_view name, bool withSettings);

// A measurement pair as it lies on disk, for readers outside the running program (the host's export): the
// device it belongs to, its record, the counts of every index and what they mean.
struct StoredPair {
    std::string error;      // empty when the pair was read; otherwise why not
    DeviceKind device = DeviceKind::Live;
    DeviceRecord record;    // the companion's record, brought within its values
    int16_t format = kByteData; // the data file's type, as the companion names it
    int firstIndex = 0;     // the index of samples[0]
    std::vector<SamplePair> samples;
    double step = 0;        // seconds (SPECTRUM: hertz) from one index to the next
    int16_t zero = 2048;    // the count of 0 (SPECTRUM 0)
    double scale[2] = {0, 0}; // channel 1, 2: the units of its range per count
    double fullScale[2] = {0, 0}; // channel 1, 2: the full scale of the range the data were taken with
};
// Reads name + ".DAT" (name without extension) with its companion name + ".GEG" as the program's reader
// does, without a current device: the companion says whose data they are and in which type they were
// written, and the data file must hold the values it names. VOLT pairs hold no data and are refused.
// Needs the label tables (buildLabelTables).
StoredPair readStoredPair(std::string_view name);

// An open data file for readers that take its records or lines themselves: the whole file, in the type in
// force when it was opened.
struct OpenDataFile {
    bool open = false;
    int16_t format = kByteData;
    std::vector<uint8_t> bytes;
    size_t position = 0; // the next byte to read
    // The next record of a BYTE file (counts kept within 0 … 4095) or the next line of an ASCII file
    // (without CR LF); false at the end.
    bool nextRecord(SamplePair& pair);
    bool nextLine(std::string& line);
};
// Opens name + ".DAT" for reading in the data file type in force; false (nothing open) when it cannot be.
bool openDataFile(std::string_view name, OpenDataFile& file);
void closeDataFile(OpenDataFile& file);

} // namespace kv
