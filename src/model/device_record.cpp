// Byte image of the device record, its template and the device labels.
#include "model/device_record.h"

namespace kv {

namespace {

// Writers and readers of one field at an offset of the image, little-endian.
void put(uint8_t* at, uint8_t v) { at[0] = v; }
// Stores the two's-complement bits low byte first, so -2 becomes 0xFE 0xFF.
void put(uint8_t* at, int16_t v)
{
    at[0] = uint8_t(uint16_t(v));
    at[1] = uint8_t(uint16_t(v) >> 8);
}
void put(uint8_t* at, int32_t v)
{
    // Byte i holds bits 8i … 8i+7 of the value.
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(uint32_t(v) >> (8 * i));
}
void put(uint8_t* at, const Real48& v)
{
    // The six bytes are copied as they are, with no conversion.
    for (int i = 0; i < 6; ++i) at[i] = v.bytes[size_t(i)];
}
template <int N>
void put(uint8_t* at, const Str<N>& v)
{
    // The length byte comes first, then all N characters, those past the length included, so
    // leftovers survive a round trip.
    at[0] = v.length;
    for (int i = 0; i < N; ++i) at[1 + i] = v.chars[size_t(i)];
}
template <class T, size_t N>
void put(uint8_t* at, const std::array<T, N>& v)
{
    // Elements lie back to back at steps of their own width, so gain[3] starts at 103 + 2 × 6 =
    // 115.
    for (size_t i = 0; i < N; ++i) put(at + i * size_t(imageSize(T{})), v[i]);
}
template <class T, int N>
void put(uint8_t* at, const OneBased<T, N>& v)
{
    // Element 1 sits at the field's own offset.
    put(at, v.at);
}

void get(const uint8_t* at, uint8_t& v) { v = at[0]; }
// The cast to int16_t restores the sign, mirroring put.
void get(const uint8_t* at, int16_t& v) { v = int16_t(uint16_t(at[0] | at[1] << 8)); }
void get(const uint8_t* at, int32_t& v)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(at[i]) << (8 * i);
    v = int32_t(u);
}
void get(const uint8_t* at, Real48& v)
{
    for (int i = 0; i < 6; ++i) v.bytes[size_t(i)] = at[i];
}
template <int N>
void get(const uint8_t* at, Str<N>& v)
{
    // The length is taken as stored, even above N; text() counts it as N.
    v.length = at[0];
    for (int i = 0; i < N; ++i) v.chars[size_t(i)] = at[1 + i];
}
template <class T, size_t N>
void get(const uint8_t* at, std::array<T, N>& v)
{
    for (size_t i = 0; i < N; ++i) get(at + i * size_t(imageSize(T{})), v[i]);
}
template <class T, int N>
void get(const uint8_t* at, OneBased<T, N>& v)
{
    get(at, v.at);
}

template <class T, int N>
void fill(OneBased<T, N>& field, T value)
{
    // Runs 1 … N to match OneBased's indexing, whose operator[] asserts on anything outside it.
    for (int i = 1; i <= N; ++i) field[i] = value;
}

DeviceRecord makeTemplate()
{
    // Value-initialised, so every field not set below, reserved areas included, is zero.
    DeviceRecord t{};
    t.signature.assign("KV520    000000");
    t.versionText.assign("version 1.0    ");
    fill<uint8_t, 2>(t.couplingAc, 1);
    t.pageStep = 1;
    t.acquireTarget = 1;
    t.channelMode = 1;
    t.recordLength = 480;
    fill<int16_t, 6>(t.reserved67, 1);
    fill<int16_t, 6>(t.measureType, 1);
    // Odd displays 1, 3 and 5 get 1; even displays 2, 4 and 6 get 2.
    for (int i = 1; i <= 6; ++i) t.displayFunction[i] = int16_t(i % 2 == 1 ? 1 : 2);
    fill<Real48, 6>(t.gain, 1.0);
    fill<Real48, 6>(t.unitsPerVolt, 1.0);
    fill<Real48, 6>(t.referenceImpedance, 600.0);
    fill<Real48, 6>(t.compareHigh, 20.0);
    fill<Real48, 6>(t.compareLow, -20.0);
    fill<int16_t, 2>(t.range, 1);
    fill<int16_t, 2>(t.lastRange, 1);
    t.magnification = 1;
    t.magnifiedStart = 1;
    t.reserved403 = 1;
    t.timeBase = 1;
    t.lastTimeBase = 1;
    t.holdTimeBase = 1;
    t.triggerSource = 1;
    t.triggerTimeOut = 10;
    t.triggerHysteresis = 3;
    t.fftWindow = 1;
    t.averagesIndex = 1;
    t.savedDataFormat = 1;
    t.ch2InputMode = 1;
    t.reserved485 = 1;
    t.transMode = 1;
    t.sampleTime = 1.0;
    t.sampleInterval = 1.0;
    t.dataFileName.assign("DATA_1");
    t.commentLineCount = 3;
    t.reserved897 = {5, 5};
    // Each unit gets length 1 and its first character set; the other four characters stay zero.
    for (int i = 1; i <= 6; ++i) t.unitText[i].assign("V");
    t.reserved1120 = 3;
    t.generatorWaveform = 2;
    t.generatorAmplitude = 2.0;
    t.generatorFrequency = 2000.0;
    t.generatorSymmetry = 50.0;
    t.displayCount = 1;
    t.menuLayout = 2;
    t.lowSound = 1;
    t.highSound = 1;
    t.passSound = 1;
    t.failSound = 1;
    return t;
}

} // namespace

RecordImage writeRecordImage(const DeviceRecord& record)
{
    RecordImage image{};
    // Names are ignored. Each field is written at its listed offset, and the compile-time layout
    // check means the 1200 bytes are covered exactly.
    forEachRecordField(record, [&](const char*, int offset, const auto& field) { put(image.data() + offset, field); });
    return image;
}

DeviceRecord readRecordImage(const RecordImage& image)
{
    DeviceRecord record{};
    forEachRecordField(record, [&](const char*, int offset, auto& field) { get(image.data() + offset, field); });
    return record;
}

// Records are compared through their images, so two records whose texts match but whose characters
// past the length differ are unequal.
bool operator==(const DeviceRecord& a, const DeviceRecord& b) { return writeRecordImage(a) == writeRecordImage(b); }

const DeviceRecord& recordTemplate()
{
    // Built on the first call and kept for the rest of the run; callers get a reference to this
    // one copy.
    static const DeviceRecord t = makeTemplate();
    return t;
}

const char* deviceLabel(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Live: return "LIVE";
    case DeviceKind::Hold: return "HOLD";
    case DeviceKind::Spectrum: return "SPECTRUM";
    case DeviceKind::Volt: return "VOLT";
    case DeviceKind::Trans: return "TRANS";
    }
    // A value outside the five kinds falls through to here.
    return "";
}

} // namespace kv
