// The I/O port bus: devices attach to address ranges; standard parallel ports carry a pluggable peripheral.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace pc {

// A device decoding a range of I/O addresses.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

// One access as seen on the bus, in the order it happened.
struct PortAccess {
    uint64_t timeUs;
    bool isOut;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

class ParallelPort;

class PortBus {
public:
    explicit PortBus(Clock& clock);
    // Claims [first, last]; later attachments win where ranges overlap.
    void attach(uint16_t first, uint16_t last, PortDevice* device);
    void detach(PortDevice* device);
    // An unclaimed address reads FFh and ignores writes, as on an ISA bus.
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    // Every access is passed to the observer (port trace, recording tests); empty to switch off.
    void setObserver(std::function<void(const PortAccess&)> observer);
    // Counts every access; the idle detection compares it between polls.
    uint64_t accessCount() const { return accessCount_; }

    // Addresses below this are decoded through a table, one entry per address (every device of the PC
    // lives there); the rest by a scan of the claimed ranges.
    static constexpr uint16_t kTableSize = 0x400;

private:
    struct Range {
        uint16_t first, last;
        PortDevice* device;
    };
    // The device answering one tabled address. A standard parallel port is also kept by its own type, so
    // that the instrument's accesses reach it without a virtual call.
    struct Slot {
        PortDevice* device = nullptr;
        ParallelPort* parallel = nullptr;
    };
    PortDevice* find(uint16_t port) const;
    void rebuildTable();
    void chargeAccess();
    void notify(bool isOut, uint16_t port, uint8_t value);
    Clock& clock_;
    VirtualClock* virtualClock_; // clock_ when it is the virtual one: its charge is inlined
    std::vector<Range> ranges_;
    std::array<Slot, kTableSize> table_{};
    bool observed_ = false;
    std::function<void(const PortAccess&)> observer_;
    uint64_t accessCount_ = 0;
};

// Records the accesses of a bus, for tests that check exact sequences.
class PortRecorder {
public:
    explicit PortRecorder(PortBus& bus);
    ~PortRecorder();
    const std::vector<PortAccess>& accesses() const { return accesses_; }
    std::vector<PortAccess> outs() const;
    void clear() { accesses_.clear(); }

private:
    PortBus& bus_;
    std::vector<PortAccess> accesses_;
};

// What hangs on the 25-pin connector of a parallel port, seen from the cable as line levels
// (1 = high). The port does the inversions of the PC side.
class ParallelPeripheral {
public:
    virtual ~ParallelPeripheral() = default;
    // Pins 2..9: the data latch has been written.
    virtual void dataLines(uint8_t levels) = 0;
    // Control pins as levels: bit 0 = pin 1 (strobe), bit 1 = pin 14 (auto-feed), bit 2 = pin 16 (initialise),
    // bit 3 = pin 17 (select-in). The control register value 04h gives levels 0Fh (all high).
    virtual void controlLines(uint8_t levels) = 0;
    // Status pins as levels: bit 3 = pin 15 (error), bit 4 = pin 13 (select), bit 5 = pin 12 (paper out),
    // bit 6 = pin 10 (acknowledge), bit 7 = pin 11 (busy). Bits 0..2 are ignored.
    virtual uint8_t statusLines() = 0;
};

// Levels on the control pins for a control register value: strobe, auto-feed and select-in are inverted.
constexpr uint8_t controlLevels(uint8_t controlRegister) { return (controlRegister ^ 0x0B) & 0x0F; }
// Status register value for status pin levels: busy is inverted, bits 0..2 read as 1.
constexpr uint8_t statusRegister(uint8_t levels) { return static_cast<uint8_t>(((levels & 0x78) | (~levels & 0x80) | 0x07)); }

// A standard parallel port: data at base, status at base + 1, control at base + 2.
// Without a peripheral the lines float high (status reads 7Fh).
class ParallelPort final : public PortDevice {
public:
    explicit ParallelPort(uint16_t base) : base_(base) {}
    uint16_t base() const { return base_; }
    void plug(ParallelPeripheral* peripheral);
    ParallelPeripheral* peripheral() const { return peripheral_; }
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

private:
    uint16_t base_;
    ParallelPeripheral* peripheral_ = nullptr;
    uint8_t data_ = 0;
    uint8_t control_ = 0x0C;
};

// The four addresses at which the program looks for parallel ports.
inline constexpr uint16_t kParallelBases[4] = {0x3BC, 0x378, 0x278, 0x33C};

// The bus and the parallel port are on the path of every instrument access; their work is inline.

inline void PortBus::chargeAccess()
{
    if (virtualClock_) virtualClock_->chargePortAccess();
    else clock_.chargePortAccess();
    ++accessCount_;
}

inline uint8_t PortBus::in(uint16_t port)
{
    chargeAccess();
    uint8_t value = 0xFF;
    if (port < kTableSize) {
        const Slot& slot = table_[port];
        if (slot.parallel) value = slot.parallel->ParallelPort::in(port);
        else if (slot.device) value = slot.device->in(port);
    } else if (PortDevice* device = find(port)) {
        value = device->in(port);
    }
    if (observed_) notify(false, port, value);
    return value;
}

inline void PortBus::out(uint16_t port, uint8_t value)
{
    chargeAccess();
    if (port < kTableSize) {
        const Slot& slot = table_[port];
        if (slot.parallel) slot.parallel->ParallelPort::out(port, value);
        else if (slot.device) slot.device->out(port, value);
    } else if (PortDevice* device = find(port)) {
        device->out(port, value);
    }
    if (observed_) notify(true, port, value);
}

inline uint8_t ParallelPort::in(uint16_t port)
{
    switch (port - base_) {
    case 0: return data_;
    case 1: return statusRegister(peripheral_ ? peripheral_->statusLines() : 0xFF);
    case 2: return static_cast<uint8_t>(0xE0 | (control_ & 0x1F));
    default: return 0xFF;
    }
}

inline void ParallelPort::out(uint16_t port, uint8_t value)
{
    switch (port - base_) {
    case 0:
        data_ = value;
        if (peripheral_) peripheral_->dataLines(value);
        break;
    case 2:
        control_ = value;
        if (peripheral_) peripheral_->controlLines(controlLevels(value));
        break;
    default: break;
    }
}

} // namespace pc
