// The two-wire serial memory: bus conditions, the byte state machine, reads and writes of the image.
#include "sim/serial_memory.h"

namespace sim {

namespace {
constexpr uint8_t kDeviceMask = 0xFC;   // family code and the two address pins (tied low)
constexpr uint8_t kDeviceCode = 0xA0;
constexpr uint8_t kBlockBit = 0x02;
constexpr uint8_t kReadBit = 0x01;
constexpr int kPageSize = 16;
} // namespace

bool SerialMemory::dataLine() const
{
    if (!enabled_) return true;
    return hostData_ && !pullLow_;
}

void SerialMemory::lines(uint8_t register33)
{
    if (!(register33 & kMemoryEnable)) {
        enabled_ = false;
        phase_ = Phase::idle;
        pullLow_ = false;
        acknowledging_ = false;
        return;
    }
    bool clock = register33 & kMemoryClock;
    bool hostData = (register33 & kMemoryDriveEnable) ? (register33 & kMemoryDataOut) != 0 : true;
    if (!enabled_) {
        // Connecting the wires is not a bus condition.
        enabled_ = true;
        clock_ = clock;
        hostData_ = hostData;
        return;
    }
    // When one write changes both lines, the data line is taken to settle while the clock is low (set-up before
    // a rising clock, hold after a falling one), so such a write never forms a start or stop condition.
    if (clock && !clock_) {
        hostData_ = hostData;
        clock_ = true;
        clockRises(dataLine());
    } else if (!clock && clock_) {
        clock_ = false;
        clockFalls();
        hostData_ = hostData;
    } else {
        bool before = dataLine();
        hostData_ = hostData;
        bool after = dataLine();
        if (clock_ && before && !after) {
            start();
        } else if (clock_ && !before && after) {
            phase_ = Phase::idle;
            pullLow_ = false;
            acknowledging_ = false;
        }
    }
}

void SerialMemory::start()
{
    phase_ = Phase::deviceByte;
    edges_ = 0;
    shift_ = 0;
    pullLow_ = false;
    acknowledging_ = false;
}

void SerialMemory::clockRises(bool data)
{
    if (phase_ == Phase::idle || edges_ > 8) return;
    bool sending = phase_ == Phase::reading && !acknowledging_;
    if (edges_ < 8 && !sending) shift_ = static_cast<uint8_t>((shift_ << 1) | (data ? 1 : 0));
    if (edges_ == 8 && sending) masterAcked_ = !data;
    ++edges_;
}

void SerialMemory::clockFalls()
{
    if (phase_ == Phase::idle || edges_ == 0) return;
    bool sending = phase_ == Phase::reading && !acknowledging_;
    if (edges_ < 8) {
        // Present the next bit while the clock is low.
        if (sending) pullLow_ = !((outgoing_ >> (7 - edges_)) & 1);
        return;
    }
    if (edges_ == 8) {
        // Eight bits have passed: acknowledge a received byte, or release the line for the PC's acknowledge.
        if (sending)
            pullLow_ = false;
        else
            byteReceived();
        return;
    }
    // The ninth clock has ended.
    edges_ = 0;
    shift_ = 0;
    bool send = acknowledging_ ? phase_ == Phase::reading : masterAcked_;
    acknowledging_ = false;
    pullLow_ = false;
    if (phase_ != Phase::reading) return;
    if (!send) {
        phase_ = Phase::idle; // not acknowledged: the PC ends the read with a stop
        return;
    }
    outgoing_ = image_[pointer_];
    pointer_ = (pointer_ + 1) % kSerialMemorySize;
    pullLow_ = !(outgoing_ & 0x80);
}

void SerialMemory::byteReceived()
{
    switch (phase_) {
    case Phase::idle:
    case Phase::reading: return;
    case Phase::deviceByte:
        if ((shift_ & kDeviceMask) != kDeviceCode) {
            phase_ = Phase::idle; // another device's address: stay off the line until the next start
            return;
        }
        // The block bit of every device byte, the read one too, selects the upper or lower 256 bytes.
        pointer_ = ((shift_ & kBlockBit) ? 256 : 0) | (pointer_ & 0xFF);
        phase_ = (shift_ & kReadBit) ? Phase::reading : Phase::addressByte;
        masterAcked_ = false;
        break;
    case Phase::addressByte:
        pointer_ = (pointer_ & 0x100) | shift_;
        phase_ = Phase::writing;
        break;
    case Phase::writing:
        image_[pointer_] = shift_;
        pointer_ = (pointer_ & ~(kPageSize - 1)) | ((pointer_ + 1) & (kPageSize - 1));
        break;
    }
    acknowledging_ = true;
    pullLow_ = true;
}

} // namespace sim
