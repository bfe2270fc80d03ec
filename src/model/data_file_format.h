// The measurement data file (.DAT) record by record: a BYTE record of two 16-bit counts, an ASCII line
// "index,time,value1,value2" whose values are scaled by the range the data were taken with. Every reader
// of the format (READ DISK, the recorder's page display, the COMPARE reference) takes its counts here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr size_t kByteRecordSize = 4;  // channel 1 count, channel 2 count, 16-bit little-endian each
inline constexpr int16_t kLargestDataCount = 4095; // counts are kept within the converter's scale 0 … 4095

// How a channel's ASCII values map onto counts: count = value × 2048 × div / fullScale + zero.
struct DataScale {
    double fullScale = 0; // the full-scale value of the range the data were taken with (0: no values)
    double div = 1;       // SPECTRUM's values are half as large as its counts mean: 2; else 1
    int16_t zero = 2048;  // the count of the value 0 (SPECTRUM 0)
};

// The two counts of one record or line, and whether each came from a readable value.
struct DataCounts {
    int16_t channel1 = 2048;
    int16_t channel2 = 2048;
    bool readable1 = true;
    bool readable2 = true;
};

// A count rounded and kept within 0 … 4095, as every reader stores it.
int16_t keptDataCount(double count);

// The counts of the BYTE record at bytes[0 … 3], each kept within the converter's scale.
DataCounts byteRecordCounts(const uint8_t* bytes);

// A number field of an ASCII line: blanks around it and a leading "+" are allowed; anything else (another
// character, nothing at all, a value that is not finite) makes it unreadable.
bool readDataNumber(std::string_view field, double& value);

// The count of a value field; an unreadable field, or a scale without a full-scale value, gives the zero
// count and false.
bool dataFieldCount(std::string_view field, const DataScale& scale, int16_t& count);

// The fields of an ASCII line split at its commas, at most four; count tells how many there were.
struct DataLineFields {
    std::array<std::string_view, 4> field{};
    size_t count = 0;
};
DataLineFields splitDataLine(std::string_view line);

// The counts of an ASCII line (its LF taken off; a CR before it goes here): the third field through channel 1's scale, the fourth
// through channel 2's; a missing or unreadable value gives that channel's zero count, marked unreadable.
DataCounts asciiLineCounts(std::string_view line, const DataScale& channel1, const DataScale& channel2);

// The next line of an ASCII text from at (the line without CR LF, at moved past its end); false when at
// is at the end. A last line without an end counts, an empty end does not.
bool nextDataLine(std::string_view text, size_t& at, std::string_view& line);

} // namespace kv
