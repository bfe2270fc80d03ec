// The measurement data file's records and lines turned into counts, for every reader of the format.
#include "model/data_file_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

// Rounds half away from zero, then clamps to 0 … 4095, so 4095.6 rounds to 4096 and is kept as
// 4095. A NaN would not clamp to a number, so it gives 0 before the clamp.
int16_t keptDataCount(double count)
{
    if (std::isnan(count)) return 0;
    return int16_t(std::clamp<double>(std::round(count), 0, kLargestDataCount));
}

DataCounts byteRecordCounts(const uint8_t* bytes)
{
    // Builds each little-endian word and reads it as signed. Bytes 0xFF 0xFF give -1 and are kept
    // as 0; bytes 0x00 0x10 give 4096 and are kept as 4095.
    const auto word = [bytes](size_t at) { return int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8)); };
    DataCounts c;
    c.channel1 = keptDataCount(word(0));
    c.channel2 = keptDataCount(word(2));
    return c;
}

bool readDataNumber(std::string_view field, double& value)
{
    // Only blanks are trimmed from both ends, not tabs.
    const char* begin = field.data();
    const char* end = begin + field.size();
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    // std::from_chars takes no leading plus, so one is skipped here.
    if (begin < end && *begin == '+') ++begin;
    double v = 0;
    const auto parsed = std::from_chars(begin, end, v);
    // The whole trimmed field must be used, so "1.5x" or an empty field fails. Text such as "inf"
    // parses but is refused as not finite. On any failure value is left unchanged.
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool dataFieldCount(std::string_view field, const DataScale& scale, int16_t& count)
{
    double v = 0;
    // Written as !(fullScale > 0) so that a NaN full scale is refused as well.
    if (!(scale.fullScale > 0) || !readDataNumber(field, v)) {
        count = scale.zero;
        return false;
    }
    // With fullScale 10, div 1 and zero 2048, the value 5 gives 5 × 2048 / 10 + 2048 = 3072, and
    // the value 10 gives 4096, kept as 4095.
    count = keptDataCount(v * 2048 * scale.div / scale.fullScale + scale.zero);
    return true;
}

DataLineFields splitDataLine(std::string_view line)
{
    DataLineFields f;
    // Stops after the fourth field, so in "1,2,3,4,5" the text after the fourth comma is dropped.
    // An empty line gives one empty field.
    for (size_t at = 0; f.count < f.field.size();) {
        const size_t comma = line.find(',', at);
        f.field[f.count++] = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return f;
}

DataCounts asciiLineCounts(std::string_view line, const DataScale& channel1, const DataScale& channel2)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const DataLineFields f = splitDataLine(line);
    DataCounts c;
    c.channel1 = channel1.zero;
    c.channel2 = channel2.zero;
    // The count test short-circuits, so for "1,0.5" neither channel is parsed. Both keep the zero
    // counts set above and are marked unreadable.
    c.readable1 = f.count > 2 && dataFieldCount(f.field[2], channel1, c.channel1);
    c.readable2 = f.count > 3 && dataFieldCount(f.field[3], channel2, c.channel2);
    return c;
}

bool nextDataLine(std::string_view text, size_t& at, std::string_view& line)
{
    // For "a\n", one line is returned and at becomes 2, so the empty end after the last LF gives
    // no line.
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    // next is taken before end is replaced, so a missing LF moves at to the text's size.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = next;
    return true;
}

} // namespace kv
