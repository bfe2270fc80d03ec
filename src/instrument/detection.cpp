// Finding the instrument on a parallel port, its calibration tables and the DEVICE INFO texts.
#include "instrument/detection.h"

#include <algorithm>
#include <cstdio>

#include "model/shared_state.h"
#include "instrument/link.h"
#include "platform/clock.h"
#include "platform/machine.h"

namespace kv {

// Shared by the start-up, DEVICE INFO and the acquisition. The calibration starts at the header's
// defaults until loadCalibration fills it, and missing is rewritten by every start-up and DEVICE
// INFO detection.
DetectionState detection;

namespace {

// Lets the platform clock run for ms while the port settles.
void waitMs(uint32_t ms)
{
    pc::Clock& clock = pc::machine().clock;
    const uint64_t end = clock.nowUs() + uint64_t(ms) * 1000;
    // The end time is taken once. Each pass idles the clock for what remains and then services the
    // platform, so the wait ends at the first clock reading at or past the end, even when idle
    // returns early.
    for (uint64_t now = clock.nowUs(); now < end; now = clock.nowUs()) {
        clock.idle(end - now);
        pc::service();
    }
}

// The link's port is set first because readSerialMemory talks through instrumentLink.port. The
// control register is put idle and left to settle for kSettleMs before the byte at address 1 is
// compared with AAh.
bool tryPort(uint16_t base)
{
    instrumentLink.port = base;
    pc::portOut(static_cast<uint16_t>(base + kControlRegister), kControlIdle);
    waitMs(kSettleMs);
    return readSerialMemory(serialMap::kPresence) == serialMap::kPresenceValue;
}

int16_t readByte(uint16_t address) { return readSerialMemory(address); }

// Words are stored high byte first: 12h at address and 34h at address + 1 give 1234h. The cast to
// int16_t makes words from 8000h up negative.
int16_t readWord(uint16_t address)
{
    const uint8_t high = readSerialMemory(address);
    const uint8_t low = readSerialMemory(static_cast<uint16_t>(address + 1));
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
}

// Blank-pads on the left to width. A longer number is not cut, so 12345 in width 4 keeps all five
// digits.
std::string rightAligned(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%*d", width, value);
    return text;
}

} // namespace

// The four candidate bases get fixed names, one of them in upper case. Any other base is printed
// in lower-case hex behind a dollar sign, so 0x2BC gives "$2bc".
std::string portName(uint16_t base)
{
    switch (base) {
    case 0x3BC: return "$3bc";
    case 0x378: return "$378";
    case 0x278: return "$278";
    case 0x33C: return "$33C";
    }
    char text[8];
    std::snprintf(text, sizeof text, "$%x", base);
    return text;
}

bool detectInstrument()
{
    const auto& bases = kCandidatePorts;
    // The port in use comes first, unless it is one no instrument can be on.
    if (std::find(bases.begin(), bases.end() - 1, instrumentLink.port) == bases.end() - 1)
        instrumentLink.port = bases.front();
    // The current port is tried first, then every candidate in order, so one port may be tried
    // twice at kSettleMs each. When none answers, the loop leaves the link on the last candidate,
    // 0x33C.
    bool found = tryPort(instrumentLink.port);
    for (size_t i = 0; !found && i < bases.size(); ++i) found = tryPort(bases[i]);
    // The presence read leaves the control register as the link left it, so the found port is put
    // back to idle.
    if (found) pc::portOut(static_cast<uint16_t>(instrumentLink.port + kControlRegister), kControlIdle);
    return found;
}

// Runs a full detection first, so each call costs at least one settle period and can move
// instrumentLink.port.
int readInstrumentId()
{
    if (!detectInstrument()) return -1;
    return readSerialMemory(serialMap::kIdentification);
}

int32_t readSerialNumber()
{
    if (!detectInstrument()) return -1;
    int32_t number = 0;
    // Three bytes from address 501 up, low byte first: 01h, 02h, 03h give 030201h = 197121. The
    // result is at most FFFFFFh, so it cannot equal the -1 of a failed detection.
    for (int i = 0; i < 3; ++i)
        number |= int32_t(readSerialMemory(static_cast<uint16_t>(serialMap::kSerialNumber + i))) << (8 * i);
    return number;
}

// Reads without detecting first, so instrumentLink.port must already be on the instrument. Entry r
// sits at base + stride x (r - 1): channel 2 range 3 has its gain word at 68 + 4 x 2 = 76 and its
// trims at 78 and 79.
void loadCalibration()
{
    using namespace serialMap;
    CalibrationTables& cal = detection.calibration;
    // Slot 0 is a placeholder so that channel numbers 1 and 2 index directly.
    const uint16_t rangeBase[3] = {0, kRangeChannel1, kRangeChannel2};
    for (int channel = 1; channel <= 2; ++channel) {
        for (int range = 1; range <= 12; ++range) {
            const uint16_t at = static_cast<uint16_t>(rangeBase[channel] + kRangeStride * (range - 1));
            cal.rangeGain[channel][range] = readWord(at);
            cal.rangeTrimB[channel][range] = readByte(at + 2);
            cal.rangeTrimC[channel][range] = readByte(at + 3);
        }
    }
    // An input entry is trim B, trim C, then the offset word at +2. A current entry adds the AC
    // offset word at +4.
    auto readInput = [](uint16_t at) { return InputCal{readByte(at), readByte(at + 1), readWord(at + 2)}; };
    for (int range = 1; range <= 12; ++range)
        cal.voltModeCal[range] = readInput(static_cast<uint16_t>(kVoltInput + kInputStride * (range - 1)));
    for (int range = 1; range <= 9; ++range)
        cal.ohmModeCal[range] = readInput(static_cast<uint16_t>(kOhmInput + kInputStride * (range - 1)));
    for (int range = 1; range <= 3; ++range) {
        const uint16_t at = static_cast<uint16_t>(kCurrentInput + kCurrentStride * (range - 1));
        cal.ampereModeCal[range] = CurrentCal{readByte(at), readByte(at + 1), readWord(at + 2), readWord(at + 4)};
    }
    for (int range = 1; range <= 3; ++range)
        for (int k = 0; k <= 2; ++k)
            cal.generatorCal[k][range] = readWord(static_cast<uint16_t>(kGenerator + kGeneratorStride * (range - 1) + 2 * k));
    for (int range = 1; range <= 12; ++range)
        cal.triggerCal[range] = readWord(static_cast<uint16_t>(kTriggerLevel + 2 * (range - 1)));
    cal.offsetScale[1] = readWord(kOffsetScale);
    cal.offsetScale[2] = readWord(kOffsetScale + 2);
    cal.clipCal[1] = readWord(kClip);
    cal.clipCal[2] = readWord(kClip + 2);
    cal.dualOffsetCal = readWord(kDualOffset);
    cal.spareWord = readWord(kSpare);
}

void startupDetection()
{
    CalibrationTables& cal = detection.calibration;
    for (int channel = 1; channel <= 2; ++channel) {
        // Defaults are set before detection, so without an instrument rangeOffset and offsetScale
        // still hold usable values.
        std::fill(cal.rangeOffset[channel].begin() + 1, cal.rangeOffset[channel].end(), kDefaultRangeOffset);
        cal.offsetScale[channel] = kDefaultOffsetScale;
    }
    cal.triggerOffset.fill(0);

    detection.missing = !detectInstrument();
    if (!detection.missing) {
        detection.startupMessage = " KV520 found on address " + portName(instrumentLink.port);
        loadCalibration();
    } else {
        detection.startupMessage = std::string(kNoInstrumentText);
    }
    // Cleared again after the optional load, so triggerOffset ends all zero on both paths.
    cal.triggerOffset.fill(0);
}

std::string calibrationDateText(int year, int month, int day)
{
    return "(YEAR:" + rightAligned(year, 4) + " MONTH:" + rightAligned(month, 2) + " DAY:" + rightAligned(day, 2) + ")";
}

DeviceInfoText beginDeviceInfo()
{
    DeviceInfoText info;
    info.connected = detectInstrument();
    // DEVICE INFO also updates the shared missing flag, so later code sees this detection's
    // result.
    detection.missing = !info.connected;
    if (!info.connected) {
        info.lines = {" KV520 is not connect ", " check 25 SUB-D connector ", " and check the power of the KV310"};
        return info;
    }
    uint8_t date[serialMap::kDateEnd - serialMap::kYear + 1];
    for (uint16_t at = serialMap::kYear; at <= serialMap::kDateEnd; ++at) date[at - serialMap::kYear] = readSerialMemory(at);
    // The year is stored low byte first: CCh at 10 and 07h at 11 give 1996.
    const int year = date[0] | date[1] << 8;
    const int month = date[serialMap::kMonth - serialMap::kYear];
    const int day = date[serialMap::kDay - serialMap::kYear];
    info.dateText = calibrationDateText(year, month, day);
    return info;
}

void fillDeviceInfo(DeviceInfoText& info, std::string_view versionText)
{
    const std::string port = portName(instrumentLink.port);
    // Both readers run their own detection, so two more detections follow; the port name is taken
    // before them.
    const int32_t serialNumber = readSerialNumber();
    const int id = readInstrumentId();
    // Drops trailing blanks: "2.1  " becomes "2.1". An empty or all-blank text gives an empty
    // version.
    const size_t versionEnd = versionText.find_last_not_of(' ');
    const std::string_view version = versionEnd == std::string_view::npos ? std::string_view{} : versionText.substr(0, versionEnd + 1);
    info.lines = {
        " KV520 is connected to printer port: " + port,
        "",
        " Serial Number: " + std::to_string(serialNumber) + "  ID=" + std::to_string(id),
        " Software " + std::string(version),
        std::string(kCalibrateLabel) + info.dateText,
    };
}

} // namespace kv
