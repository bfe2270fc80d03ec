// The KV520 as seen from its end of the parallel cable: strobes, register file, read path and its blocks.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ports.h"
#include "sim/acquisition.h"
#include "sim/calibration_image.h"
#include "sim/converter_chains.h"
#include "sim/front_end.h"
#include "sim/generator.h"
#include "sim/sample_memory.h"
#include "sim/serial_memory.h"
#include "sim/signal_source.h"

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
    // What is wired to channel 1 and channel 2 (see parseSource for the description a host passes).
    Source input[2] = {defaultSource(0), defaultSource(1)};
    // The defaults: the generator output on channel 1, nothing (0 V) on channel 2.
    static Source defaultSource(int channel);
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
inline constexpr int generatorData0 = 0;   // generator point, low byte
inline constexpr int generatorData1 = 1;   // generator point, high byte
inline constexpr int inputCodes = 34;      // register-34 input paths of both channels
inline constexpr int command = 36;         // command strobes (two writes each)
inline constexpr int rangeCode = 37;       // time-base range code
inline constexpr int preloadLow = 38;      // time-base divider preload, low byte
inline constexpr int preloadHigh = 39;     // time-base divider preload, high byte
inline constexpr int routing = 40;         // converter clock routing
inline constexpr int readSelect = 60;      // register shown on the nibble lines; channel of the bulk read
inline constexpr int acquisition = 61;     // acquisition control
inline constexpr int generatorControl = 63; // generator load and frequency strobes
} // namespace reg
inline constexpr int kRegisterCount = 64;

// Register 2 bits.
inline constexpr uint8_t kStatusBusy = 0x80;
inline constexpr uint8_t kStatusWrapped = 0x40;
// Register 61 values and bits.
inline constexpr uint8_t kAcquisitionStop = 0x01;
inline constexpr uint8_t kAcquisitionSetUp = 0xAC;       // before the arm strobe
inline constexpr uint8_t kAcquisitionRun = 0xAE;         // a recording run starts
inline constexpr uint8_t kAcquisitionPositionSetUp = 0xA1;
inline constexpr uint8_t kAcquisitionPositionRun = 0xA3; // a positioning run starts
inline constexpr uint8_t kAcquisitionBulkRead = 0x40; // bit: the nibble lines show the sample memory
// Register 36 command pairs (first write, second write).
inline constexpr uint8_t kCommandLoadDivider = 1;  // 1 then 0: the divider takes the preload of 38/39
inline constexpr uint8_t kCommandCounter = 0x56;   // 86 then 2 (read) or 0 (positioning): counter := FFFFh
inline constexpr uint8_t kCommandPrepareRead = 2;
inline constexpr uint8_t kCommandPreparePosition = 0;
inline constexpr uint8_t kCommandArm = 0x7E;       // 126 then 32: counter := 0, wrap flag cleared
inline constexpr uint8_t kCommandArmEnd = 0x20;

// The whole instrument. Everything it shows is a function of the clock: a run takes its real duration and its
// samples are computed when the program looks (status, address counter, bulk read).
class Kv520 final : public pc::ParallelPeripheral {
public:
    // The host builds the model on its clock and plugs it into a port: port.plug(&model). Input sources come
    // with the options (parseSource turns a --ch1/--ch2 text into one) or later through setSource.
    explicit Kv520(const pc::Clock& clock, const Kv520Options& options = {});

    void dataLines(uint8_t levels) override;
    void controlLines(uint8_t levels) override;
    uint8_t statusLines() override;
    // The unit latches its lines on their edges: a repeated write only holds a strobe longer.
    bool takesRuns() const override { return true; }
    void dataLinesRun(uint8_t levels, uint32_t writes) override;
    void controlLinesRun(uint8_t levels, uint32_t writes) override;
    // Register writes, register reads and the bulk read in one call each.
    pc::SequenceMade makeSequence(std::span<const pc::PortStep> steps, uint32_t times, pc::VirtualClock& clock,
                                  uint64_t deadlineNs, std::span<uint8_t> reads) override;
    // The register the read path shows stays as it is until a run ends or wraps: status reads are watched
    // while a run that a write started has not been stopped by one.
    uint64_t statusSteadyUntilUs() override;

    // For tests and the blocks still to come: what the hardware holds now.
    const Kv520Options& options() const { return options_; }
    // The value last written into a register (0 at power-up).
    uint8_t writtenRegister(int address) const { return registers_[address & (kRegisterCount - 1)]; }
    // What a register read of this address shows on the nibble lines.
    uint8_t readableRegister(int address);
    uint8_t addressLatch() const { return address_; }
    const ConverterValues& converters() const { return chains_.values(); }
    // The calibration the unit carries (the serial memory holds it unless the memory variant says otherwise).
    const CalibrationWords& calibration() const { return calibration_; }
    SerialMemory& serialMemory() { return memory_; }
    // The sample memories with every sample the runs have written so far in place (the model otherwise
    // computes a sample when the read clock shows it). A change made here is what later reads show.
    SampleMemory& sampleMemory();
    // True while a recording or positioning run is under way at the clock's present time.
    bool running();
    const Generator& generator() const { return generator_; }
    const Acquisition& acquisition() const { return acquisition_; }
    // The sample clock the time-base registers select now.
    SampleClock sampleClock() const;
    // Channel c's input path (0 = channel 1) as the chains and register 34 set it now.
    ChannelPath inputPath(int channel) const;
    // Rewires an input; takes effect at once, also during a run.
    void setSource(int channel, const Source& source);
    const Source& source(int channel) const { return options_.input[channel & 1]; }
    // Strobes that were too short for the cable and so were lost.
    uint64_t lostStrobes() const { return lostStrobes_; }

private:
    struct Strobe {
        bool asserted = false;
        int heldWrites = 0;
        bool operator==(const Strobe&) const = default;
    };
    // Besides the registers, everything a write can change unless it acts in time (see actedInTime_).
    struct Decoding {
        uint8_t data, address;
        Strobe addressStrobe, dataStrobe;
        ConverterChains chains;
        SerialMemory memory;
    };
    // A write-only sequence made in full without acting in time, from a decoding state to another: the same
    // steps from the same state end the same way, at any time, as long as no run is recording (the inputs it
    // samples would follow the writes). Of the registers, the state takes in those the sequence wrote or
    // looked at (registerMask); of the chains, all but how many words each converter has taken, which the
    // replay adds on.
    struct Replay {
        std::vector<pc::PortStep> steps;
        uint32_t times = 0;
        Decoding before, after;
        uint64_t registerMask = 0;
        std::array<uint8_t, kRegisterCount> registersBefore{}, registersAfter{};
        uint64_t stateChanges = 0, lostStrobes = 0; // what it added to the counters
        int data = -1, control = -1;
    };
    static constexpr size_t kShortestReplay = 48; // steps; shorter sequences are made as they come
    static constexpr size_t kReplays = 32;
    Decoding decoding() const { return {data_, address_, addressStrobe_, dataStrobe_, chains_, memory_}; }
    // Whether the unit's state now is the one a replay starts from.
    bool startsFrom(const Replay& r) const;
    void replay(const Replay& r);
    const Replay* replayFor(std::span<const pc::PortStep> steps, uint32_t times) const;
    // The strobe's line is written `writes` times in a row; true when a strobe that was long enough has
    // just ended.
    bool strobeEnds(Strobe& strobe, bool asserted, uint32_t writes);
    void lines(uint8_t levels, uint32_t writes);
    // Whether writing value into a register changes anything: a new value, or a register whose writes act.
    bool writeActs(int address, uint8_t value) const;
    void writeRegister(int address, uint8_t value);
    bool bulkRead() const { return registers_[reg::acquisition] & kAcquisitionBulkRead; }

    FrontEnd frontEnd() const;
    ChannelInput channelInput(int channel, const ChannelPath& path) const;
    // A source, the generator or a converter word may have changed: a recording run takes note for the
    // samples still to come. rewired: a source was replaced, whatever it is.
    void inputsMayHaveChanged(bool rewired);
    void startRecording();
    void bringUpToDate();

    const pc::Clock& clock_; // the acquisition engine and the signal sources run on it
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
    Generator generator_;
    // generator_ as the inputs of runs see it, taken when a run first needs it after the generator changed.
    mutable std::shared_ptr<const Generator> generatorSnapshot_;
    Acquisition acquisition_;
    uint16_t divider_ = 0;      // the preload the last load strobe took
    uint8_t lastCommand_ = 0;   // the previous value written to register 36
    // Set by every write that reaches the acquisition, the generator or the sample memory: what it did depends
    // on the time.
    bool actedInTime_ = false;
    // The registers written since the sequence began; with the ones any write may look at (kRegistersLookedAt).
    uint64_t registersWritten_ = 0;
    std::vector<Replay> replays_;
    Replay candidate_{{}, 0, decoding(), decoding()}; // the sequence being made, while it may be remembered
    size_t nextReplay_ = 0;
};

} // namespace sim
