// Instrument configuration: the acquisition settings built from a device record and the register writes
// that put them into the instrument (input stages, time base, trigger, arming).
#pragma once
#include <array>
#include <cstdint>

#include "model/device_record.h"
#include "instrument/instrument_tables.h"

namespace kv {

// Instrument registers written or read by the configuration and the acquisition.
namespace regs {
inline constexpr uint8_t kWaveLow = 0, kWaveHigh = 1;          // generator waveform data
inline constexpr uint8_t kFreqLow = 2, kFreqMid = 3, kFreqHigh = 4; // generator frequency word
inline constexpr uint8_t kStatus = 2;                          // read: bit 7 clear = finished, bit 6 wrapped
inline constexpr uint8_t kAddressHigh = 3, kAddressLow = 4;    // read: sample-memory address counter
inline constexpr uint8_t kInputCodes = 34;                     // sum of both channels' input codes
inline constexpr uint8_t kCommand = 36;                        // command strobes
inline constexpr uint8_t kRangeCode = 37;                      // time-base range code, bit 6 during a read
inline constexpr uint8_t kDividerLow = 38, kDividerHigh = 39;  // time-base divider preload
inline constexpr uint8_t kClockRouting = 40;                   // converter clock routing
inline constexpr uint8_t kTriggerMode = 41;                    // writing 3 forces a trigger
inline constexpr uint8_t kTriggerSource = 42;
inline constexpr uint8_t kLevel1Upper = 43, kLevel1Lower = 44, kLevel1Third = 45, kLevel1Fourth = 46;
inline constexpr uint8_t kFixedFive = 47;                      // always 5
inline constexpr uint8_t kEnable1 = 48;                        // source 1 comparators: rising + 2 x falling
inline constexpr uint8_t kLevel2Upper = 54, kLevel2Lower = 55;
inline constexpr uint8_t kEnable3 = 56;                        // precise trigger enable bits
inline constexpr uint8_t kEnable2 = 57;
inline constexpr uint8_t kPostTriggerLow = 58, kPostTriggerHigh = 59;
inline constexpr uint8_t kReadSelect = 60;                     // bulk read: 1 channel 1, 0 channel 2
inline constexpr uint8_t kControl = 61;                        // acquisition control
inline constexpr uint8_t kGenDivider = 62, kGenControl = 63;   // generator divider and control
} // namespace regs

// Register 61 values.
inline constexpr uint8_t kControlStop = 0x01;
inline constexpr uint8_t kControlArm = 0xAC, kControlRun = 0xAE;
inline constexpr uint8_t kControlPositionArm = 0xA1, kControlPositionRun = 0xA3;
inline constexpr uint8_t kControlBulkRead = 0x47;
// Register 37: the read flag over the range code.
inline constexpr uint8_t kRangeCodeReading = 0x40;
// Status register bits.
inline constexpr uint8_t kStatusBusy = 0x80, kStatusWrapped = 0x40;

// Trigger source codes (triggerSource field of the settings).
inline constexpr uint8_t kSourceChannel1 = 1, kSourceChannel2 = 2, kSourcePrecise = 3, kSourceFreeRun = 12;
// Trigger mode codes.
inline constexpr uint8_t kModeNormal = 1, kModeAutomatic = 4;
// Slope codes.
inline constexpr int16_t kSlopeRising = 1, kSlopeFalling = 2, kSlopeBoth = 3;

// What one acquisition needs, built from a device record and adjusted by the acquisition routine before
// it is programmed. Held only in memory, so kept as plain fields. Arrays count from 1 like the record's:
// trigger sources 1 (channel 1), 2 (channel 2), 3 (the precise trigger); channels 1, 2.
struct AcquisitionSettings {
    double rate = 0;                          // requested samples per second; the achieved rate once programmed
    int32_t postTrigger = 0;                  // samples taken after the trigger
    int32_t readLength = 0;                   // samples read before the trigger point, per channel
    OneBased<int16_t, 3> markerPosition;      // trigger level marker row (pixels) per source
    OneBased<int16_t, 3> hysteresis;          // hysteresis index per source
    OneBased<int16_t, 2> range;               // range index per channel
    OneBased<double, 3> gain;                 // display gain per source
    OneBased<double, 3> tracePosition;        // trace position (pixels) per source
    OneBased<uint8_t, 2> overRange;           // set by the read: a sample left the converter's safe span
    OneBased<uint8_t, 2> underRange;          // set by the read: every sample would fit the next smaller range
    OneBased<int16_t, 3> slope;               // slope code per source: 1 rising, 2 falling, 3 both
    int16_t preciseExtraBits = 0;             // further enable bits of the precise trigger (always 0)
    int16_t channelMode = 1;                  // 1 CH 1 .. 7 ALTERNATE
    bool interleave = false;                  // both converters sample the one channel in use
    OneBased<double, 2> dcLevel;              // DC level per channel, volts
    OneBased<uint8_t, 2> couplingAc;          // 1 AC, 0 DC
    OneBased<uint8_t, 2> inputCode;           // register-34 input code per channel
    OneBased<std::array<int16_t, 4>, 3> enable; // per source: rising, falling, rising 2, falling 2
    OneBased<std::array<int16_t, 4>, 3> level;  // per source: upper, lower, 0, 0 (source 3: 12-bit values)
    uint8_t triggerSource = kSourceChannel1;  // 1 channel 1, 2 channel 2, 3 precise, 12 free run
    uint8_t triggerMode = kModeNormal;        // 1 normal, 4 automatic
    int16_t voltmeterRange = 1;               // channel 2 range for its voltmeter input
    int16_t currentRange = 1;                 // channel 2 range for its current input
    int16_t ohmRange = 1;                     // channel 2 range for its ohm input
    uint8_t ch2SpecialCoupling = 0;           // channel 2 AC coupling as the special inputs use it
    int16_t ch2InputMode = 1;                 // 1 scope, 2 voltmeter, 3 ohm, 4 current
};

// The module's state: what the instrument was last told.
struct ConfigurationState {
    uint8_t rangeCode = 0; // the time-base range code last written to register 37; a read sets bit 6 over it
    int16_t graticuleHeight = 256; // pixels of the graticule the trigger marker rows count in; set by the start-up
};
extern ConfigurationState configuration;

// Turns a device record into settings for one acquisition and records in it what the acquisition will
// be taken with (last ranges; outside TRANS also the time base, sample interval and time stamp).
void buildAcquisitionSettings(DeviceRecord& record, AcquisitionSettings& s);
// Input stages of both channels (channel 2's voltmeter, ohm or current input by its mode) and register 34.
void programInputs(AcquisitionSettings& s);
// The time base for s.rate; writes the achieved rate back into s.rate.
void programTimebase(int16_t channelMode, bool interleave, AcquisitionSettings& s);
// Levels and enable bits of trigger sources 1 and 2 into s and the registers; the precise trigger too
// when s.triggerSource is 3.
void programTriggerLevels(AcquisitionSettings& s);
// Post-trigger count, time base, trigger, source and mode, then arms the instrument.
void programAcquisition(AcquisitionSettings& s);
// Makes the armed instrument trigger now.
void forceTrigger();
// Ends a running acquisition.
void stopAcquisition();
// The armed acquisition has taken its post-trigger samples.
bool acquisitionFinished();

// Stamps the record with today's date and the time of day, as the record of a new measurement.
void stampMeasurement(DeviceRecord& record);

// The range table a channel's values come from: channel 2 in ohm or current mode uses its own.
RangeKind rangeKindOf(int channel, int16_t ch2InputMode);

} // namespace kv
