// The measurement data file's records and lines: one table of value fields and what every reader takes
// from them, the line splitting and the BYTE records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/data_file_format.h"

namespace {

using kv::DataScale;

TEST(DataFileFormat, EachValueFieldGivesOneCountToEveryReader)
{
    // Channel 1 of a 2.0 full-scale range (1.0 is count 3072), channel 2 of SPECTRUM's scale (zero count
    // 0, div 2, full scale 1.0: 0.25 is count 1024).
    const DataScale volts{2.0};
    const DataScale spectrum{1.0, 2, 0};
    struct Case {
        const char* field;
        const DataScale* scale;
        int count;
        bool readable;
    } cases[] = {
        {"1.0", &volts, 3072, true},
        {"+1.0", &volts, 3072, true},
        {"  1.0 ", &volts, 3072, true},
        {"-1.0", &volts, 1024, true},
        {"0", &volts, 2048, true},
        {"1e0", &volts, 3072, true},
        {"0.0005", &volts, 2049, true},    // 0.512 counts: rounded to the nearest
        {"50.0", &volts, 4095, true},      // beyond the range: the converter's largest count
        {"-50.0", &volts, 0, true},
        {"1.0x", &volts, 2048, false},     // trailing text: not a number
        {"x1.0", &volts, 2048, false},
        {"", &volts, 2048, false},
        {"+", &volts, 2048, false},
        {"1.0 2", &volts, 2048, false},
        {"inf", &volts, 2048, false},
        {"nan", &volts, 2048, false},
        {"1e999", &volts, 2048, false},
        {"0.25", &spectrum, 1024, true},
        {"junk", &spectrum, 0, false},     // SPECTRUM's zero
        {"1.0", nullptr, 2048, false},     // a range without a full-scale value gives no values
    };
    const DataScale none{0.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field \"") + c.field + "\"");
        const DataScale& scale = c.scale ? *c.scale : none;
        int16_t count = -1;
        EXPECT_EQ(kv::dataFieldCount(c.field, scale, count), c.readable);
        EXPECT_EQ(count, c.count);
        // The same field as channel 1 and as channel 2 of a line gives the same count.
        const kv::DataCounts line = kv::asciiLineCounts(std::string("7,0.07,") + c.field + "," + c.field, scale, scale);
        EXPECT_EQ(line.channel1, c.count);
        EXPECT_EQ(line.channel2, c.count);
        EXPECT_EQ(line.readable1, c.readable);
        EXPECT_EQ(line.readable2, c.readable);
    }
}

TEST(DataFileFormat, ALineGivesItsThirdAndFourthFields)
{
    const DataScale volts{2.0};
    struct Case {
        const char* line;
        int channel1, channel2;
        bool readable1, readable2;
    } cases[] = {
        {"3,1.50,2.00,0.00", 4095, 2048, true, true},      // the full scale itself is one count past the top
        {"3,1.50,1.00,-1.00\r", 3072, 1024, true, true}, // the CR of the line's end
        {"3,1.50,1.00", 3072, 2048, true, false},         // no channel 2 field
        {"3,1.50", 2048, 2048, false, false},
        {"", 2048, 2048, false, false},
        {"3,1.50,1.00,-1.00,9", 3072, 1024, true, true}, // a fifth field is not read
        {"3;1.50;1.00;-1.00", 2048, 2048, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const kv::DataCounts counts = kv::asciiLineCounts(c.line, volts, volts);
        EXPECT_EQ(counts.channel1, c.channel1);
        EXPECT_EQ(counts.channel2, c.channel2);
        EXPECT_EQ(counts.readable1, c.readable1);
        EXPECT_EQ(counts.readable2, c.readable2);
    }
}

TEST(DataFileFormat, LinesEndInCrLfOrLfAndAnEmptyEndIsNoLine)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        std::string_view line;
        for (size_t at = 0; kv::nextDataLine(c.text, at, line);) got.emplace_back(line);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(DataFileFormat, ByteRecordsAreTwoLittleEndianCountsWithinTheConverterScale)
{
    const uint8_t records[][4] = {{0x00, 0x08, 0xFF, 0x0F}, {0x88, 0x13, 0xFF, 0xFF}};
    const kv::DataCounts a = kv::byteRecordCounts(records[0]);
    EXPECT_EQ(a.channel1, 2048);
    EXPECT_EQ(a.channel2, 4095);
    const kv::DataCounts b = kv::byteRecordCounts(records[1]);
    EXPECT_EQ(b.channel1, 4095) << "5000 is beyond the scale";
    EXPECT_EQ(b.channel2, 0) << "-1 is below it";
}

} // namespace
