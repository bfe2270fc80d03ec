// The 1200-byte settings and state record of one device: its fields, its byte layout and the template.
//
// A DeviceRecord is a plain record of typed fields that the rest of the program reads and writes
// directly (rec.range[1], rec.gain[c], rec.dataFileName.text()). Its byte image is also a file format
// (a .GEG file is one record, a .SET file five), so the layout is stated once, in forEachRecordField,
// checked at compile time, and the image is produced and read field by field. Every byte of the image
// has a home in the record, reserved areas and the characters after a text's length included, so a
// record read from an image and written back reproduces the image exactly.
#pragma once
#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/real48.h"
#include "model/shared_state.h"

namespace kv {

inline constexpr int kRecordSize = 1200;
using RecordImage = std::array<uint8_t, kRecordSize>;

// N consecutive elements addressed 1..N, as the record's arrays are (element 1 is channel 1 or display 1).
template <class T, int N>
struct OneBased {
    std::array<T, N> at{};
    constexpr T& operator[](int i)
    {
        assert(i >= 1 && i <= N);
        return at[size_t(i - 1)];
    }
    constexpr const T& operator[](int i) const
    {
        assert(i >= 1 && i <= N);
        return at[size_t(i - 1)];
    }
    static constexpr int size() { return N; }
};

// str[N]: a length byte and N character bytes (code page 437). Only the first `length` characters
// count; the rest are kept as stored.
template <int N>
struct Str {
    uint8_t length = 0;
    std::array<uint8_t, N> chars{};

    static constexpr int capacity() { return N; }
    // The counted characters; a length above N counts as N.
    std::string text() const
    {
        int n = length > N ? N : length;
        return std::string(reinterpret_cast<const char*>(chars.data()), size_t(n));
    }
    // Stores text cut to N characters; characters beyond the new length stay as they were.
    void assign(std::string_view text)
    {
        size_t n = text.size() > size_t(N) ? size_t(N) : text.size();
        for (size_t i = 0; i < n; ++i) chars[i] = uint8_t(text[i]);
        length = uint8_t(n);
    }
    bool empty() const { return length == 0; }
};

struct DeviceRecord {
    Str<15> signature;                       // model name in 9 characters and a 6-digit number; never changed
    Str<15> versionText;                     // format version; a non-blank last character guards a settings file
    int16_t savedCurrentDevice = 0;          // current DeviceKind when the settings file holding this was written
    int16_t storedKind = 0;                  // DeviceKind this record belongs to, written with a .GEG file
    OneBased<uint8_t, 2> couplingAc;         // channel coupling: 1 AC, 0 DC
    uint8_t spectrumFromHold = 0;            // SPECTRUM: the shown spectrum came from the HOLD record
    uint8_t slopePositive = 0;               // trigger slope: 1 rising, 0 falling
    uint8_t autoDiskWriting = 0;             // HOLD: every captured record is written to disk
    uint8_t slopeBoth = 0;                   // trigger on both slopes (overrides slopePositive)
    uint8_t voltFrequencyMode = 0;           // VOLT: AUTO FREQ, adaptive frequency acquisition
    OneBased<uint8_t, 2> spectrumDecibel;    // SPECTRUM: 1 dB, 0 linear, per channel
    uint8_t spectrumLogAxis = 0;             // SPECTRUM: logarithmic frequency axis
    uint8_t reserved46 = 0;                  // reserved
    OneBased<uint8_t, 2> autoRange;          // automatic range selection per channel
    OneBased<uint8_t, 6> relativeOn;         // VOLT: display shows its value relative to relativeValue
    int16_t pageStep = 0;                    // paging step in quarter pages: 1, 2 or 4
    int32_t viewPosition = 0;                // first sample on screen = 125 x viewPosition
    int16_t acquireTarget = 0;               // VOLT: ACQUIRE TO 1 disk, 2 printer
    int16_t channelMode = 0;                 // 1 CH 1 .. 7 ALTERNATE
    int16_t recordLength = 0;                // samples per acquisition; TRANS: NUMBER OF SAMPLES
    OneBased<int16_t, 6> reserved67;         // reserved
    OneBased<int16_t, 6> measureType;        // VOLT: quantity of each display, 1 TRUE RMS .. 10 DUTY CYCLE
    OneBased<int16_t, 6> displayFunction;    // VOLT: signal combination of each display, 1 CH1 .. 16 log(2/1)
    OneBased<Real48, 6> gain;                // vertical magnification; the sign inverts the trace
    OneBased<Real48, 6> unitsOffset;         // UNITS/OFFSET added after scaling to user units
    OneBased<Real48, 6> unitsPerVolt;        // UNITS/VOLT
    OneBased<Real48, 6> referenceImpedance;  // VOLT: ohms for dBm and POWER
    OneBased<Real48, 6> relativeValue;       // VOLT: reference of the RELATIVE display
    OneBased<Real48, 6> compareHigh;         // VOLT: high limit of the COMPARE display
    OneBased<Real48, 6> compareLow;          // VOLT: low limit of the COMPARE display
    OneBased<Real48, 6> dcLevel;             // DC LEVEL of each channel in volts
    OneBased<int16_t, 2> range;              // input range index per channel
    OneBased<int16_t, 2> lastRange;          // range index the shown record was taken with
    int16_t magnification = 0;               // time (SPECTRUM: frequency) magnification: 1, 2, 4, 5, 10, 20
    int16_t magnifiedStart = 0;              // start of the magnified window in the screen block, in samples
    int16_t reserved403 = 0;                 // reserved
    int16_t timeBase = 0;                    // time/div, frequency range or CENTER FREQ. index
    int16_t lastTimeBase = 0;                // time-base index the shown record was taken with
    int16_t holdTimeBase = 0;                // SPECTRUM: time base of the HOLD record transformed
    int16_t triggerSource = 0;               // 1 TRIG CH1 .. 9 TV RAST
    int16_t triggerTimeOut = 0;              // time-out index 1..12; 1 free-running, 12 INFINITE
    int16_t triggerHysteresis = 0;           // hysteresis index; VOLT: acquisition hysteresis in percent
    int16_t fftWindow = 0;                   // SPECTRUM: 1 RECTANGLE .. 5 BARTLETT
    int16_t averagesIndex = 0;               // SPECTRUM: averaged passes index 1..8
    int16_t savedDataFormat = 0;             // data-file format in force when saved as a .GEG file
    int16_t xyVerticalPosition = 0;          // X-Y PLOT vertical position in pixels
    int16_t xyHorizontalPosition = 0;        // X-Y PLOT horizontal position in pixels
    OneBased<int16_t, 2> tracePosition;      // vertical trace position in pixels, positive down
    OneBased<int16_t, 2> markerPosition;     // LIVE, HOLD: trigger level row from the graticule centre
    std::array<uint8_t, 24> reserved435{};   // reserved
    int16_t ch2InputMode = 0;                // channel 2 input: 1 scope, 2 voltmeter, 3 ohm, 4 ampere
    std::array<uint8_t, 24> reserved461{};   // reserved
    int16_t reserved485 = 0;                 // reserved
    int16_t transMode = 0;                   // TRANS: 1 MOMENTAL .. 5 MIN VALUE
    Real48 sampleTime;                       // TRANS: SAMPLETIME; VOLT: ACQUIRE TIME, seconds
    Real48 sampleInterval;                   // seconds per sample of the last acquisition
    OneBased<Real48, 5> readoutOffsets;      // crosshair reference values
    int16_t crosshairColumn = 0;             // crosshair column 0..500
    int16_t crosshairRow = 0;                // crosshair row from the top of the trace area
    OneBased<int16_t, 4> cursorCoordinates;  // crosshair X-Y column; reference column, row and X-Y column
    OneBased<int16_t, 4> measuredTime;       // time of the last record: hour, minute, second, hundredths
    OneBased<int16_t, 4> measuredDate;       // date of the last record: year, month, day, day of week
    Str<50> dataFileName;                    // data file without extension for READ, WRITE and auto disk
    Str<50> shownFileName;                   // data file (with .DAT) whose contents are on screen
    Str<50> referenceFileName;               // TRANS: reference record read on entry in the simple menu
    OneBased<Str<60>, 3> commentLines;       // comment lines shown on screen and prints
    int16_t commentLineCount = 0;            // comment lines in use
    std::array<int16_t, 2> reserved897{};    // reserved
    OneBased<Str<5>, 6> unitText;            // unit per channel (VOLT: per display)
    OneBased<Str<60>, 3> settingsText;       // TEXT FOR SETTINGS, the same in all five records
    int16_t reserved1120 = 0;                // reserved
    Str<25> settingsComment;                 // COMMENT FOR SETTINGS, the same in all five records
    uint8_t frozen = 0;                      // 1: measure only on request
    OneBased<uint8_t, 2> overRange;          // last record left the range's upper limit
    OneBased<uint8_t, 2> underRange;         // last record stayed in the range's lower part
    OneBased<uint8_t, 2> spectrumMaxMode;    // SPECTRUM: keep the maximum instead of averaging
    int16_t generatorWaveform = 0;           // generator waveform 1..6
    Real48 generatorAmplitude;               // generator amplitude in volts, 0..12
    Real48 generatorFrequency;               // generator frequency in hertz
    Real48 generatorSymmetry;                // generator symmetry in percent
    Real48 generatorOffset;                  // generator DC offset in volts, -12..12
    Real48 generatorReserved;                // a further generator setting, kept with the others
    uint8_t referenceShown = 0;              // reference (disk data) traces shown
    int16_t displayCount = 0;                // VOLT: display pairs 1..3
    int16_t menuLayout = 0;                  // 1 simple menu, 2 advanced menu
    int16_t lowSound = 0;                    // VOLT: LOW tone index 1..8
    int16_t highSound = 0;                   // VOLT: HIGH tone index
    int16_t passSound = 0;                   // VOLT: PASS tone index
    int16_t failSound = 0;                   // VOLT: FAIL tone index

    friend bool operator==(const DeviceRecord& a, const DeviceRecord& b);
};

// The byte layout: calls visit(name, offset, field) for every field in offset order. This list is the
// one statement of the layout; imageSize gives each field's width in the image.
template <class Record, class Visitor>
constexpr void forEachRecordField(Record& r, Visitor&& visit)
{
    visit("signature", 0, r.signature);
    visit("versionText", 16, r.versionText);
    visit("savedCurrentDevice", 32, r.savedCurrentDevice);
    visit("storedKind", 34, r.storedKind);
    visit("couplingAc", 36, r.couplingAc);
    visit("spectrumFromHold", 38, r.spectrumFromHold);
    visit("slopePositive", 39, r.slopePositive);
    visit("autoDiskWriting", 40, r.autoDiskWriting);
    visit("slopeBoth", 41, r.slopeBoth);
    visit("voltFrequencyMode", 42, r.voltFrequencyMode);
    visit("spectrumDecibel", 43, r.spectrumDecibel);
    visit("spectrumLogAxis", 45, r.spectrumLogAxis);
    visit("reserved46", 46, r.reserved46);
    visit("autoRange", 47, r.autoRange);
    visit("relativeOn", 49, r.relativeOn);
    visit("pageStep", 55, r.pageStep);
    visit("viewPosition", 57, r.viewPosition);
    visit("acquireTarget", 61, r.acquireTarget);
    visit("channelMode", 63, r.channelMode);
    visit("recordLength", 65, r.recordLength);
    visit("reserved67", 67, r.reserved67);
    visit("measureType", 79, r.measureType);
    visit("displayFunction", 91, r.displayFunction);
    visit("gain", 103, r.gain);
    visit("unitsOffset", 139, r.unitsOffset);
    visit("unitsPerVolt", 175, r.unitsPerVolt);
    visit("referenceImpedance", 211, r.referenceImpedance);
    visit("relativeValue", 247, r.relativeValue);
    visit("compareHigh", 283, r.compareHigh);
    visit("compareLow", 319, r.compareLow);
    visit("dcLevel", 355, r.dcLevel);
    visit("range", 391, r.range);
    visit("lastRange", 395, r.lastRange);
    visit("magnification", 399, r.magnification);
    visit("magnifiedStart", 401, r.magnifiedStart);
    visit("reserved403", 403, r.reserved403);
    visit("timeBase", 405, r.timeBase);
    visit("lastTimeBase", 407, r.lastTimeBase);
    visit("holdTimeBase", 409, r.holdTimeBase);
    visit("triggerSource", 411, r.triggerSource);
    visit("triggerTimeOut", 413, r.triggerTimeOut);
    visit("triggerHysteresis", 415, r.triggerHysteresis);
    visit("fftWindow", 417, r.fftWindow);
    visit("averagesIndex", 419, r.averagesIndex);
    visit("savedDataFormat", 421, r.savedDataFormat);
    visit("xyVerticalPosition", 423, r.xyVerticalPosition);
    visit("xyHorizontalPosition", 425, r.xyHorizontalPosition);
    visit("tracePosition", 427, r.tracePosition);
    visit("markerPosition", 431, r.markerPosition);
    visit("reserved435", 435, r.reserved435);
    visit("ch2InputMode", 459, r.ch2InputMode);
    visit("reserved461", 461, r.reserved461);
    visit("reserved485", 485, r.reserved485);
    visit("transMode", 487, r.transMode);
    visit("sampleTime", 489, r.sampleTime);
    visit("sampleInterval", 495, r.sampleInterval);
    visit("readoutOffsets", 501, r.readoutOffsets);
    visit("crosshairColumn", 531, r.crosshairColumn);
    visit("crosshairRow", 533, r.crosshairRow);
    visit("cursorCoordinates", 535, r.cursorCoordinates);
    visit("measuredTime", 543, r.measuredTime);
    visit("measuredDate", 551, r.measuredDate);
    visit("dataFileName", 559, r.dataFileName);
    visit("shownFileName", 610, r.shownFileName);
    visit("referenceFileName", 661, r.referenceFileName);
    visit("commentLines", 712, r.commentLines);
    visit("commentLineCount", 895, r.commentLineCount);
    visit("reserved897", 897, r.reserved897);
    visit("unitText", 901, r.unitText);
    visit("settingsText", 937, r.settingsText);
    visit("reserved1120", 1120, r.reserved1120);
    visit("settingsComment", 1122, r.settingsComment);
    visit("frozen", 1148, r.frozen);
    visit("overRange", 1149, r.overRange);
    visit("underRange", 1151, r.underRange);
    visit("spectrumMaxMode", 1153, r.spectrumMaxMode);
    visit("generatorWaveform", 1155, r.generatorWaveform);
    visit("generatorAmplitude", 1157, r.generatorAmplitude);
    visit("generatorFrequency", 1163, r.generatorFrequency);
    visit("generatorSymmetry", 1169, r.generatorSymmetry);
    visit("generatorOffset", 1175, r.generatorOffset);
    visit("generatorReserved", 1181, r.generatorReserved);
    visit("referenceShown", 1187, r.referenceShown);
    visit("displayCount", 1188, r.displayCount);
    visit("menuLayout", 1190, r.menuLayout);
    visit("lowSound", 1192, r.lowSound);
    visit("highSound", 1194, r.highSound);
    visit("passSound", 1196, r.passSound);
    visit("failSound", 1198, r.failSound);
}

// Width of a field in the image.
constexpr int imageSize(const uint8_t&) { return 1; }
constexpr int imageSize(const int16_t&) { return 2; }
constexpr int imageSize(const int32_t&) { return 4; }
constexpr int imageSize(const Real48&) { return 6; }
template <int N>
constexpr int imageSize(const Str<N>&) { return N + 1; }
template <class T, size_t N>
constexpr int imageSize(const std::array<T, N>&) { return int(N) * imageSize(T{}); }
template <class T, int N>
constexpr int imageSize(const OneBased<T, N>&) { return N * imageSize(T{}); }

// True when the fields follow each other without gap or overlap and end at byte 1200.
constexpr bool recordLayoutIsContiguous()
{
    DeviceRecord r{};
    int next = 0;
    bool ok = true;
    forEachRecordField(r, [&](const char*, int offset, const auto& field) {
        ok = ok && offset == next;
        next = offset + imageSize(field);
    });
    return ok && next == kRecordSize;
}
static_assert(recordLayoutIsContiguous(), "the record's fields must tile its 1200 bytes exactly");

// The little-endian image of a record, and a record from an image. readRecordImage(writeRecordImage(r))
// equals r and writeRecordImage(readRecordImage(i)) equals i, byte for byte.
RecordImage writeRecordImage(const DeviceRecord& record);
DeviceRecord readRecordImage(const RecordImage& image);

// The record every device starts from before its own defaults are applied.
const DeviceRecord& recordTemplate();

// The program's label of a device kind: "LIVE", "HOLD", "SPECTRUM", "VOLT", "TRANS".
const char* deviceLabel(DeviceKind kind);

} // namespace kv
