// The I/O port bus: devices attach to address ranges; standard parallel ports carry a pluggable peripheral.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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

// Told of every status read of a watched peripheral (see ParallelPeripheral::statusWatched), after the read,
// whether made on its own or as a run: a machine that finds the program polling there skips the polls
// nobody could tell apart.
class PollWatcher {
public:
    virtual ~PollWatcher() = default;
    virtual void statusRead(ParallelPort& port, uint8_t value) = 0;
};

// The accesses a poll watcher has seen since it last began a segment, folded into one number: two segments
// with the same fold, length and time made the same accesses with the same values.
struct AccessSegment {
    static constexpr uint32_t kLongest = 512; // past this many calls the segment is no poll and is dropped
    bool open = false;
    uint16_t base = 0;    // the watched port: an access elsewhere makes the segment foreign
    bool foreign = false;
    uint32_t calls = 0;   // bus calls (a run of identical accesses is one)
    uint64_t fold = 0;
    void begin(uint16_t watchedBase)
    {
        open = true;
        base = watchedBase;
        foreign = false;
        calls = 0;
        fold = 0xCBF29CE484222325ull;
    }
    void note(uint16_t port, bool isOut, uint8_t value, uint32_t times)
    {
        fold = (fold ^ (uint64_t(port) << 40 | uint64_t(isOut) << 32 | uint64_t(value) << 24 | times)) * 0x100000001B3ull;
        if (uint16_t(port - base) > 2) foreign = true;
        if (++calls > kLongest) open = false;
    }
};

// The registers of a standard parallel port, by their offset from its base.
enum class ParallelRegister : uint8_t { data = 0, status = 1, control = 2 };

// One access of a sequence made at one parallel port in one call (see pc::portSequence).
struct PortStep {
    ParallelRegister reg;
    uint8_t value; // what an out writes
    bool isIn;
};

// How far a sequence has been made: the steps at the port at base, each `times` times in a row, the whole
// list `rounds` times; each read step's value (the last of its run) goes to reads, in order.
struct PortSequence {
    uint16_t base = 0;
    std::span<const PortStep> steps;
    uint32_t times = 1;
    uint32_t rounds = 1;
    std::span<uint8_t> reads;
    uint32_t round = 0;
    size_t step = 0;
    uint32_t made = 0;  // accesses of the current step made so far
    size_t read = 0;    // read steps made so far
    bool done() const { return round >= rounds || steps.empty() || times == 0; }
};

// What a peripheral made of a sequence in one call (see ParallelPeripheral::makeSequence).
struct SequenceMade {
    size_t steps = 0;  // steps made
    size_t reads = 0;  // of them reads
    int data = -1;     // the last value written to the data register, -1 when none was
    int control = -1;  // the last value written to the control register, -1 when none was
};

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
    bool observed() const { return observed_; }

    // The parallel port at `port` when accesses there may be made in steps, else nullptr: each must be made on
    // its own without a peripheral that takes runs, with an observer listing every access, on a real clock.
    // stepOut and stepIn make one access (times 1), or a run of `times` identical ones in one step, at a port
    // it gave: a run reaches the peripheral once (a write at the time of the first access, a read at the time
    // of the last) and the clock is charged for all of them. The caller makes the service calls.
    ParallelPort* steppedPort(uint16_t port) const;
    void stepOut(ParallelPort& parallel, uint16_t port, uint8_t value, uint32_t times);
    uint8_t stepIn(ParallelPort& parallel, uint16_t port, uint32_t times);
    // Makes the rest of a sequence at `parallel` (a port steppedPort gave, at the sequence's base) in steps,
    // until it is done or an access would look at the clock at or after deadlineNs: the caller makes its
    // service call there and goes on.
    void runSequence(ParallelPort& parallel, PortSequence& sequence, uint64_t deadlineNs);

    // Polls the machine may skip: the watcher hears of every watched status read; the segment folds the
    // accesses since it began one. The watcher also books the accesses of the polls it skipped.
    void setPollWatcher(PollWatcher* watcher) { pollWatcher_ = watcher; }
    AccessSegment& segment() { return segment_; }
    const AccessSegment& segment() const { return segment_; }
    void countSkippedAccesses(uint64_t count)
    {
        accessCount_ += count;
        steppedAccesses_ += count;
    }
    // Of accessCount: the accesses charged in steps (runs taken in one call, skipped polls).
    uint64_t steppedAccesses() const { return steppedAccesses_; }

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
    uint64_t steppedAccesses_ = 0;
    PollWatcher* pollWatcher_ = nullptr;
    AccessSegment segment_;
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

    // A peripheral that decodes its lines from their levels, not from how often the same levels are written
    // (beyond counting how long a strobe is held), and whose status lines a read leaves as they are, takes a
    // run of identical writes in one call, made at the time of the first of them, and answers a run of reads
    // once, at the time of the last. Called only when takesRuns() says so; the port makes every access
    // otherwise.
    virtual bool takesRuns() const { return false; }
    virtual void dataLinesRun(uint8_t levels, uint32_t writes)
    {
        for (uint32_t i = 0; i < writes; ++i) dataLines(levels);
    }
    virtual void controlLinesRun(uint8_t levels, uint32_t writes)
    {
        for (uint32_t i = 0; i < writes; ++i) controlLines(levels);
    }

    // A peripheral that takes runs may also make a whole stretch of a sequence itself, one call instead of one
    // a step: data and control writes and status reads, each step `times` accesses in a row as a run. It
    // charges `clock` for every access as it goes, so that the clock shows each access's time while the
    // peripheral acts on it, and stops before a step any of whose accesses would look at the clock at or after
    // deadlineNs, before a status read while statusWatched is set or when reads is full, and before any other
    // kind of step. The value of the i-th read step goes to reads[i], as the port shows it (see
    // statusRegister). Making nothing is always right.
    virtual SequenceMade makeSequence(std::span<const PortStep> /*steps*/, uint32_t /*times*/, VirtualClock& /*clock*/,
                                      uint64_t /*deadlineNs*/, std::span<uint8_t> /*reads*/)
    {
        return {};
    }

    // For a machine that skips polls nobody could tell apart. Status reads are worth watching while
    // statusWatched is set. stateChanges moves at every write that changes what the peripheral does or will
    // show; while it stands still, the status lines show at every time before statusSteadyUntilUs()
    // (microseconds on the machine's clock) what they show now, whatever the data and control lines are.
    bool statusWatched = false;
    uint64_t stateChanges = 0;
    virtual uint64_t statusSteadyUntilUs() { return 0; }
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
    // Runs of identical accesses in one call, when the peripheral takes them (see PortBus::stepOut).
    bool takesRuns() const { return takesRuns_; }
    void outRun(uint16_t port, uint8_t value, uint32_t times);
    // The peripheral makes as much of steps as it can (see ParallelPeripheral::makeSequence); the port's own
    // registers follow.
    SequenceMade makeSequence(std::span<const PortStep> steps, uint32_t times, VirtualClock& clock, uint64_t deadlineNs,
                              std::span<uint8_t> reads);
    // A status read the poll watcher should hear of.
    bool watchedStatus(uint16_t port) const { return port == base_ + 1 && peripheral_ && peripheral_->statusWatched; }

private:
    uint16_t base_;
    ParallelPeripheral* peripheral_ = nullptr;
    bool takesRuns_ = false; // the peripheral's answer, asked when it is plugged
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
    ParallelPort* parallel = nullptr;
    if (port < kTableSize) {
        const Slot& slot = table_[port];
        parallel = slot.parallel;
        if (parallel) value = parallel->ParallelPort::in(port);
        else if (slot.device) value = slot.device->in(port);
    } else if (PortDevice* device = find(port)) {
        value = device->in(port);
    }
    if (observed_) notify(false, port, value);
    if (segment_.open) segment_.note(port, false, value, 1);
    if (pollWatcher_ && parallel && parallel->watchedStatus(port)) pollWatcher_->statusRead(*parallel, value);
    return value;
}

inline void PortBus::out(uint16_t port, uint8_t value)
{
    chargeAccess();
    if (segment_.open) segment_.note(port, true, value, 1);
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

inline ParallelPort* PortBus::steppedPort(uint16_t port) const
{
    if (!virtualClock_ || observed_ || port >= kTableSize) return nullptr;
    ParallelPort* parallel = table_[port].parallel;
    return parallel && parallel->takesRuns() ? parallel : nullptr;
}

inline void PortBus::stepOut(ParallelPort& parallel, uint16_t port, uint8_t value, uint32_t times)
{
    virtualClock_->chargePortAccess();
    accessCount_ += times;
    if (times == 1) {
        parallel.ParallelPort::out(port, value);
    } else {
        parallel.outRun(port, value, times);
        virtualClock_->chargePortAccesses(times - 1);
        steppedAccesses_ += times;
    }
    if (segment_.open) segment_.note(port, true, value, times);
}

inline uint8_t PortBus::stepIn(ParallelPort& parallel, uint16_t port, uint32_t times)
{
    virtualClock_->chargePortAccesses(times);
    accessCount_ += times;
    if (times > 1) steppedAccesses_ += times;
    const uint8_t value = parallel.ParallelPort::in(port);
    if (segment_.open) segment_.note(port, false, value, times);
    if (pollWatcher_ && parallel.watchedStatus(port)) pollWatcher_->statusRead(parallel, value);
    return value;
}

inline void ParallelPort::outRun(uint16_t port, uint8_t value, uint32_t times)
{
    switch (port - base_) {
    case 0:
        data_ = value;
        peripheral_->dataLinesRun(value, times);
        break;
    case 2:
        control_ = value;
        peripheral_->controlLinesRun(controlLevels(value), times);
        break;
    default: break;
    }
}

} // namespace pc
