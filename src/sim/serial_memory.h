// The instrument's 512-byte two-wire serial memory, driven through register 33 and read through register 2.
#pragma once
#include <cstdint>

#include "sim/calibration_image.h"

namespace sim {

// Register 33 lines as the memory sees them (1 = high).
inline constexpr uint8_t kMemoryClock = 0x01;       // clock line
inline constexpr uint8_t kMemoryDataOut = 0x02;     // data the PC drives
inline constexpr uint8_t kMemoryDriveEnable = 0x04; // the PC's driver is on the data line
inline constexpr uint8_t kMemoryEnable = 0x08;      // the memory is connected to the two wires
// Register 2 bit carrying the data line back to the PC.
inline constexpr uint8_t kMemoryDataIn = 0x10;

// A two-wire memory of two 256-byte blocks at device address 1010 0 0 B R (B = block, R = 1 to read):
// start and stop conditions, an acknowledge after every byte it receives, random, current-address and
// sequential reads that roll over from 511 to 0, and byte or page (16 bytes) writes.
// The data line is open-drain: it is low when the PC drives 0 or the memory pulls it low, else high.
// While the enable line is low the memory is cut off from the wires and returns to waiting for a start.
class SerialMemory {
public:
    explicit SerialMemory(const SerialMemoryImage& image) : image_(image) {}

    // Register 33 has been written. Called by the model on every write of that register.
    void lines(uint8_t register33);
    // The level of the data line as register 2 bit 4 shows it.
    bool dataLine() const;

    const SerialMemoryImage& image() const { return image_; }
    SerialMemoryImage& image() { return image_; }
    // The next address a current-address read would return.
    int pointer() const { return pointer_; }
    bool operator==(const SerialMemory&) const = default;

private:
    enum class Phase { idle, deviceByte, addressByte, writing, reading };
    void start();
    void clockRises(bool data);
    void clockFalls();
    void byteReceived();

    SerialMemoryImage image_;
    Phase phase_ = Phase::idle;
    bool enabled_ = false;
    bool clock_ = true;       // levels last seen on the wires
    bool hostData_ = true;
    uint8_t shift_ = 0;
    int edges_ = 0;           // rising clock edges in this byte: 1..8 data bits, 9 the acknowledge clock
    bool pullLow_ = false;    // the memory holds the data line low
    bool acknowledging_ = false;
    bool masterAcked_ = false;
    int pointer_ = 0;
    uint8_t outgoing_ = 0xFF;
};

} // namespace sim
