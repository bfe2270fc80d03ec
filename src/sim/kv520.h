// The KV520 as seen from its end of the parallel cable: strobes, register file, read path and its blocks.
#pragma once
#include <array>
#include <cstdint>

#include "platform/ports.h"
#include "sim/calibration_image.h"
#include "sim/converter_chains.h"
#include "sim/sample_memory.h"
#include "sim/serial_memory.h"

namespace pc {
class Clock;
}

namespace sim {

// What the serial memory of the unit holds.
enum class MemoryContent {
    calibrated,      // the unit's calibration image with the presence byte
    withoutPresence, // the calibration image, but address 1 does not hold AAh
    blank,           // an erased memory: every byte FFh
    corrupt,         // presence byte intact, the rest damaged (see corruptImage)
};

// Construction options: the variants a host or a test asks for. An absent instrument is a port with nothing
// plugged in; the host simply does not plug the model.
struct Kv520Options {
    MemoryContent memory = MemoryContent::calibrated;
    uint32_t serialNumber = 12345;  // 24 bits, stored in the serial memory
    uint8_t identification = 1;     // identification number in the serial memory
    uint32_t corruptSeed = 0x5EED;  // pattern of a corrupt memory
    // Consecutive control-port writes for which a strobe must stay asserted to be seen. 1 is a good cable;
    // a slow cable (long lead, slow interface) needs the program's tenfold repetition: use 10. A shorter
    // strobe is lost: no address or value is taken.
    int strobeHoldWrites = 1;
    // The acquisition-finished bit of register 2 never comes: status bit 7 stays 1 (busy).
    bool neverFinishes = false;
};

// Control pin levels (as pc::controlLevels gives them) carrying the two strobes; both are active low.
inline constexpr uint8_t kDataStrobeLine = 0x02;    // auto-feed pin: the data lines carry a register value
inline constexpr uint8_t kAddressStrobeLine = 0x08; // select-in pin: the data lines carry a register address

// Data line bits that steer the read path.
inline constexpr uint8_t kHighNibbleLine = 0x02; // 1: the nibble lines carry bits 4..7, 0: bits 0..3
inline constexpr uint8_t kReadClockLine = 0x01;  // in a bulk read a falling line latches the next sample

// Registers the model decodes.
namespace reg {
inline constexpr int status = 2;           // read: bit 7 busy, bit 6 wrapped, bit 4 serial-memory data
inline constexpr int addressHigh = 3;      // read: sample address counter, high byte
inline constexpr int addressLow = 4;       // read: sample address counter, low byte
inline constexpr int chainSelect = 32;     // device selects and latch lines
inline constexpr int chainData = 33;       // chain data and clock; serial-memory lines
inline constexpr int shiftChain = 35;      // register-35 shift chain
inline constexpr int readSelect = 60;      // register shown on the nibble lines; channel of the bulk read
inline constexpr int acquisition = 61;     // acquisition control
} // namespace reg
inline constexpr int kRegisterCount = 64;

// Register 2 bits.
inline constexpr uint8_t kStatusBusy = 0x80;
inline constexpr uint8_t kStatusWrapped = 0x40;
// Register 61 values and bits.
inline constexpr uint8_t kAcquisitionStop = 0x01;
inline constexpr uint8_t kAcquisitionRun = 0xAE;
inline constexpr uint8_t kAcquisitionPositionRun = 0xA3;
inline constexpr uint8_t kAcquisitionBulkRead = 0x40; // bit: the nibble lines show the sample memory

class Kv520 final : public pc::ParallelPeripheral {
public:
    // The host builds the model on its clock and plugs it into a port: port.plug(&model).
    explicit Kv520(const pc::Clock& clock, const Kv520Options& options = {});

    void dataLines(uint8_t levels) override;
    void controlLines(uint8_t levels) override;
    uint8_t statusLines() override;

    // For tests and the blocks still to come: what the hardware holds now.
    const Kv520Options& options() const { return options_; }
    // The value last written into a register (0 at power-up).
    uint8_t writtenRegister(int address) const { return registers_[address & (kRegisterCount - 1)]; }
    // What a register read of this address shows on the nibble lines.
    uint8_t readableRegister(int address) const;
    uint8_t addressLatch() const { return address_; }
    const ConverterValues& converters() const { return chains_.values(); }
    // The calibration the unit carries (the serial memory holds it unless the memory variant says otherwise).
    const CalibrationWords& calibration() const { return calibration_; }
    SerialMemory& serialMemory() { return memory_; }
    SampleMemory& sampleMemory() { return samples_; }
    bool running() const { return running_; }
    // Strobes that were too short for the cable and so were lost.
    uint64_t lostStrobes() const { return lostStrobes_; }

private:
    struct Strobe {
        bool asserted = false;
        int heldWrites = 0;
    };
    // Returns true when a strobe that was long enough has just ended.
    bool strobeEnds(Strobe& strobe, bool asserted);
    void writeRegister(int address, uint8_t value);
    bool bulkRead() const { return registers_[reg::acquisition] & kAcquisitionBulkRead; }

    [[maybe_unused]] const pc::Clock& clock_; // the acquisition engine and the signal sources run on it
    Kv520Options options_;
    CalibrationWords calibration_;
    std::array<uint8_t, kRegisterCount> registers_{};
    uint8_t data_ = 0;
    uint8_t address_ = 0;
    Strobe addressStrobe_, dataStrobe_;
    uint64_t lostStrobes_ = 0;
    ConverterChains chains_;
    SerialMemory memory_;
    SampleMemory samples_;
    bool running_ = false;
};

} // namespace sim
