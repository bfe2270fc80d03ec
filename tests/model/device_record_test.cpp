// The device record's byte image: exact round trips, fields at their offsets, texts and the template.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/device_record.h"

namespace {

using kv::DeviceRecord;
using kv::RecordImage;

// Linear congruential sequence: each step updates the state and keeps bits 16 to 23 as the next
// byte, so a given seed always yields the same image.
RecordImage patternImage(uint32_t seed)
{
    RecordImage image;
    for (auto& b : image) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return image;
}

TEST(DeviceRecord, AnyImageReadAndWrittenBackIsReproducedByteForByte)
{
    // Arbitrary bytes everywhere: reserved areas, text lengths above the capacity, characters after the
    // length, and reals with exponent 0 but other bytes set.
    for (uint32_t seed : {1u, 2u, 99u, 0xDEADBEEFu}) {
        RecordImage image = patternImage(seed);
        // A zero first byte makes the six-byte real read as zero while its other five bytes stay
        // random; writing back must still restore them exactly.
        image[103] = 0; // gain[1]: a zero with stray fraction bytes
        // A length byte of 200 is larger than the field can hold; the read must keep it as it is
        // rather than cut it.
        image[559] = 200; // dataFileName: length beyond its 50 characters
        EXPECT_EQ(kv::writeRecordImage(kv::readRecordImage(image)), image) << seed;
    }
    // All 0xFF as well: every length byte is then 255 and every real has the largest exponent
    // byte.
    RecordImage ones;
    ones.fill(0xFF);
    EXPECT_EQ(kv::writeRecordImage(kv::readRecordImage(ones)), ones);
}

// Little-endian helpers that read the image independently of the record's layout code.
int16_t at16(const RecordImage& i, int o) { return int16_t(i[size_t(o)] | i[size_t(o + 1)] << 8); }
// Built in uint32_t so that moving the top byte into bit 31 never shifts into the sign of an int.
int32_t at32(const RecordImage& i, int o)
{
    return int32_t(uint32_t(i[size_t(o)]) | uint32_t(i[size_t(o + 1)]) << 8 | uint32_t(i[size_t(o + 2)]) << 16 |
                   uint32_t(i[size_t(o + 3)]) << 24);
}
// Copies the six bytes at o and decodes them with the same decoder the record uses.
double atReal(const RecordImage& i, int o)
{
    kv::Real48Bytes b;
    std::memcpy(b.data(), i.data() + o, 6);
    return kv::decodeReal48(b);
}
// A value as the record stores it.
double stored(double v) { return kv::decodeReal48(kv::encodeReal48(v)); }
// A length-prefixed text: the byte at o is the length and the characters start at o + 1.
std::string atStr(const RecordImage& i, int o) { return std::string(reinterpret_cast<const char*>(&i[size_t(o + 1)]), i[size_t(o)]); }

// Odd offsets such as 55, 57 and 1155 show that fields follow each other with no alignment
// padding; array elements sit at fixed strides, for example commentLines at 61 bytes from 712, so
// commentLines[3] starts at 834.
TEST(DeviceRecord, FieldsLandAtTheirOffsetsIncludingOddOnes)
{
    DeviceRecord r{};
    r.savedCurrentDevice = 4;
    r.couplingAc[2] = 1;
    r.relativeOn[6] = 1;
    r.pageStep = -2;                  // 55, odd
    r.viewPosition = -123456789;      // 57, odd, 32-bit
    r.channelMode = 0x1234;           // 63
    r.recordLength = 30000;           // 65
    r.measureType[6] = 10;            // 89
    r.displayFunction[1] = 16;        // 91
    r.gain[1] = -2.5;                 // 103
    r.dcLevel[6] = 0.05;              // 385
    r.range[2] = 9;                   // 393
    r.magnifiedStart = 499;           // 401
    r.markerPosition[2] = -77;        // 433
    r.ch2InputMode = 3;               // 459
    r.transMode = 5;                  // 487
    r.sampleTime = 0.05;              // 489
    r.readoutOffsets[5] = 1e-6;       // 525
    r.cursorCoordinates[4] = 250;     // 541
    r.measuredDate[1] = 1995;         // 551
    r.dataFileName.assign("C:\\DATA\\DATA_1");
    r.commentLines[3].assign("third");
    r.commentLineCount = 2;           // 895
    r.unitText[6].assign("Hz");       // 931
    r.settingsText[3].assign("settings 3");
    r.settingsComment.assign("comment");
    r.frozen = 1;                     // 1148
    r.underRange[2] = 1;              // 1152
    r.spectrumMaxMode[2] = 1;         // 1154
    r.generatorWaveform = 6;          // 1155, odd
    r.generatorFrequency = 25e6;      // 1163
    r.generatorOffset = -12.0;        // 1175
    r.referenceShown = 1;             // 1187
    r.displayCount = 3;               // 1188
    r.failSound = 8;                  // 1198

    RecordImage i = kv::writeRecordImage(r);
    EXPECT_EQ(at16(i, 32), 4);
    EXPECT_EQ(i[37], 1);
    EXPECT_EQ(i[54], 1);
    EXPECT_EQ(at16(i, 55), -2);
    EXPECT_EQ(at32(i, 57), -123456789);
    // Low byte first: 0x1234 stores 0x34 at 63 and 0x12 at 64.
    EXPECT_EQ(i[63], 0x34);
    EXPECT_EQ(i[64], 0x12);
    EXPECT_EQ(at16(i, 65), 30000);
    EXPECT_EQ(at16(i, 89), 10);
    EXPECT_EQ(at16(i, 91), 16);
    // -2.5, 25e6 and -12.0 are exact in the six-byte format, so they are compared directly; 0.05
    // and 1e-6 are not, so they are compared with their stored value.
    EXPECT_EQ(atReal(i, 103), -2.5);
    EXPECT_EQ(atReal(i, 385), stored(0.05));
    EXPECT_EQ(at16(i, 393), 9);
    EXPECT_EQ(at16(i, 401), 499);
    EXPECT_EQ(at16(i, 433), -77);
    EXPECT_EQ(at16(i, 459), 3);
    EXPECT_EQ(at16(i, 487), 5);
    EXPECT_EQ(atReal(i, 489), stored(0.05));
    EXPECT_EQ(atReal(i, 525), stored(1e-6));
    EXPECT_EQ(at16(i, 541), 250);
    EXPECT_EQ(at16(i, 551), 1995);
    EXPECT_EQ(atStr(i, 559), "C:\\DATA\\DATA_1");
    EXPECT_EQ(atStr(i, 712 + 2 * 61), "third");
    EXPECT_EQ(at16(i, 895), 2);
    EXPECT_EQ(atStr(i, 901 + 5 * 6), "Hz");
    EXPECT_EQ(atStr(i, 937 + 2 * 61), "settings 3");
    EXPECT_EQ(atStr(i, 1122), "comment");
    EXPECT_EQ(i[1148], 1);
    EXPECT_EQ(i[1152], 1);
    EXPECT_EQ(i[1154], 1);
    EXPECT_EQ(at16(i, 1155), 6);
    EXPECT_EQ(atReal(i, 1163), 25e6);
    EXPECT_EQ(atReal(i, 1175), -12.0);
    EXPECT_EQ(i[1187], 1);
    EXPECT_EQ(at16(i, 1188), 3);
    EXPECT_EQ(at16(i, 1198), 8);

    // Compares the whole record, so a field the layout writes but does not read back would show
    // here.
    EXPECT_EQ(kv::readRecordImage(i), r) << "the record read back equals the one written";
    DeviceRecord back = kv::readRecordImage(i);
    EXPECT_EQ(back.viewPosition, -123456789);
    EXPECT_EQ(double(back.gain[1]), -2.5);
    EXPECT_EQ(back.dataFileName.text(), "C:\\DATA\\DATA_1");
}

// Writing a shorter text changes only the length byte and its first characters: "XY" over
// "ABCDEFGH" leaves "XYCDEFGH" with length 2, while text() returns only "XY".
TEST(DeviceRecord, ShorterTextKeepsTheCharactersAfterItsLength)
{
    RecordImage image{};
    const char* old = "ABCDEFGH";
    image[559] = 8;
    std::memcpy(&image[560], old, 8);
    DeviceRecord r = kv::readRecordImage(image);
    r.dataFileName.assign("XY");
    RecordImage out = kv::writeRecordImage(r);
    EXPECT_EQ(out[559], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[560]), 8), "XYCDEFGH");
    EXPECT_EQ(r.dataFileName.text(), "XY");

    // Assigning a text longer than the field's capacity of 5 keeps only the first 5 characters.
    r.unitText[1].assign("VOLTS/M"); // longer than str[5]: cut
    EXPECT_EQ(r.unitText[1].text(), "VOLTS");
}

// Every byte of the image is compared, so a nonzero byte where the template sets nothing is caught
// as well as a wrong value.
TEST(DeviceRecord, TemplateImageHoldsTheTemplateValuesAndZerosElsewhere)
{
    RecordImage expected{};
    auto put = [&](int offset, std::vector<uint8_t> bytes) {
        for (size_t k = 0; k < bytes.size(); ++k) expected[size_t(offset) + k] = bytes[k];
    };
    auto putStr = [&](int offset, const char* text) {
        expected[size_t(offset)] = uint8_t(std::strlen(text));
        std::memcpy(&expected[size_t(offset + 1)], text, std::strlen(text));
    };
    // Low byte first; a negative value's high byte comes from its uint16_t form.
    auto put16 = [&](int offset, int16_t v) { put(offset, {uint8_t(v), uint8_t(uint16_t(v) >> 8)}); };
    const std::vector<uint8_t> one{0x81, 0, 0, 0, 0, 0};
    putStr(0, "KV520    000000");
    putStr(16, "version 1.0    ");
    put(36, {1, 1});
    put16(55, 1);
    put16(61, 1);
    put16(63, 1);
    put16(65, 480);
    // Six per-device entries: 16-bit values are 2 bytes apart, reals and unit texts 6 bytes apart,
    // and displayFunction alternates 1 for even k and 2 for odd k.
    for (int k = 0; k < 6; ++k) {
        put16(67 + 2 * k, 1);
        put16(79 + 2 * k, 1);
        put16(91 + 2 * k, k % 2 == 0 ? 1 : 2);
        put(103 + 6 * k, one);                        // gain
        put(175 + 6 * k, one);                        // unitsPerVolt
        put(211 + 6 * k, {0x8A, 0, 0, 0, 0, 0x16});   // referenceImpedance 600
        put(283 + 6 * k, {0x85, 0, 0, 0, 0, 0x20});   // compareHigh 20
        put(319 + 6 * k, {0x85, 0, 0, 0, 0, 0xA0});   // compareLow -20
        putStr(901 + 6 * k, "V");
    }
    for (int o : {391, 393, 395, 397, 399, 401, 403, 405, 407, 409, 411}) put16(o, 1);
    put16(413, 10);
    put16(415, 3);
    put16(417, 1);
    put16(419, 1);
    put16(421, 1);
    put16(459, 1);
    put16(485, 1);
    put16(487, 1);
    put(489, one);
    put(495, one);
    putStr(559, "DATA_1");
    put16(895, 3);
    put16(897, 5);
    put16(899, 5);
    put16(1120, 3);
    put16(1155, 2);
    put(1157, {0x82, 0, 0, 0, 0, 0});    // amplitude 2.0
    put(1163, {0x8B, 0, 0, 0, 0, 0x7A}); // frequency 2000.0
    put(1169, {0x86, 0, 0, 0, 0, 0x48}); // symmetry 50.0
    put16(1188, 1);
    put16(1190, 2);
    for (int o : {1192, 1194, 1196, 1198}) put16(o, 1);

    RecordImage actual = kv::writeRecordImage(kv::recordTemplate());
    // Each of the kRecordSize offsets is checked separately, so a failure names the exact offset.
    for (int o = 0; o < kv::kRecordSize; ++o) EXPECT_EQ(actual[size_t(o)], expected[size_t(o)]) << "offset " << o;
}

} // namespace
