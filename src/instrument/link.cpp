// The instrument link: register writes and reads, the serial chains and the sample read over the parallel port.
#include "instrument/link.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "model/shared_state.h"
#include "platform/machine.h"

namespace kv {

// Kept in the image with external linkage and marked used, so that neither the compiler nor the linker
// drops it and the installation step always finds it.
[[gnu::used]] const volatile uint8_t portMarker[kPortMarkerSize] = {
    kPortMarkerTextSize, 'Q', 'K', '/', 'R', 'M', '_', 'P', 'O', 'R', 'T', 0x78, 0x03};

LinkState instrumentLink;

uint16_t builtInInstrumentPort()
{
    return static_cast<uint16_t>(portMarker[kPortMarkerValueOffset] | (portMarker[kPortMarkerValueOffset + 1] << 8));
}

namespace {

// The first marker in image: offset of its length byte, or image.size() when there is none.
size_t findPortMarker(std::span<const uint8_t> image)
{
    uint8_t pattern[kPortMarkerValueOffset];
    for (size_t i = 0; i < kPortMarkerValueOffset; ++i) pattern[i] = portMarker[i];
    if (image.size() < kPortMarkerSize) return image.size();
    auto found = std::search(image.begin(), image.end() - 2, std::begin(pattern), std::end(pattern));
    if (found == image.end() - 2) return image.size();
    return static_cast<size_t>(found - image.begin());
}

// A register write: the address and the value strobed in over the data lines.
template <class Steps>
void registerWriteSteps(Steps& a, uint8_t address, uint8_t value)
{
    using enum pc::ParallelRegister;
    a.out(data, address);
    a.out(control, kControlAddressStrobe);
    a.out(control, kControlIdle);
    a.out(data, value);
    a.out(control, kControlDataStrobe);
    a.out(control, kControlIdle);
}

// The steps of a write-only operation, built into a list of their own.
class StepList {
public:
    void out(pc::ParallelRegister reg, uint8_t value) { steps_.push_back({reg, value, false}); }
    void writeRegister(uint8_t address, uint8_t value) { registerWriteSteps(*this, address, value); }
    std::span<const pc::PortStep> steps() const { return steps_; }
    void clear() { steps_.clear(); }

private:
    std::vector<pc::PortStep> steps_;
};

// The accesses of one link operation, collected and made in one platform call: the instrument sees the
// same accesses at the same times as when they are made one by one. Reads are kept, in order, for the
// operation to pick up after make().
class Accesses {
public:
    Accesses() {} // the buffers are filled as they are used, never cleared
    void out(pc::ParallelRegister reg, uint8_t value)
    {
        if (count_ == steps_.size()) flush();
        steps_[count_++] = {reg, value, false};
    }
    // Returns where the value read will be found.
    size_t inStatus()
    {
        if (count_ == steps_.size()) flush();
        steps_[count_++] = {pc::ParallelRegister::status, 0, true};
        return queuedReads_++;
    }
    void writeRegister(uint8_t address, uint8_t value) { registerWriteSteps(*this, address, value); }
    // Steps built elsewhere, made in their place among these.
    void append(std::span<const pc::PortStep> steps)
    {
        while (!steps.empty()) {
            if (count_ == steps_.size()) flush();
            const size_t n = std::min(steps.size(), steps_.size() - count_);
            std::copy_n(steps.begin(), n, steps_.begin() + ptrdiff_t(count_));
            count_ += n;
            steps = steps.subspan(n);
        }
    }
    // A register read; the value is readValue(returned index) after make().
    size_t readRegister(uint8_t address)
    {
        writeRegister(kReadSelectRegister, address);
        // Data bit 1 chooses the nibble: 1 the high one, 0 the low one. The nibble arrives on status bits 3..6.
        out(pc::ParallelRegister::data, 0xFE);
        const size_t high = inStatus();
        out(pc::ParallelRegister::data, 0xFC);
        inStatus();
        return high;
    }
    void make() { flush(); }
    uint8_t read(size_t index) const { return reads_[index]; }
    uint8_t readValue(size_t index) const
    {
        return static_cast<uint8_t>(((read(index) >> 3) & 0x0F) * 16 + ((read(index + 1) >> 3) & 0x0F));
    }

private:
    void flush()
    {
        const size_t first = madeReads_;
        madeReads_ = queuedReads_;
        pc::portSequence(instrumentLink.port, std::span(steps_.data(), count_), instrumentLink.slowIo ? kSlowIoRepeat : 1,
                         1, std::span(reads_).subspan(first, madeReads_ - first));
        count_ = 0;
    }
    std::array<pc::PortStep, 1024> steps_;
    size_t count_ = 0;
    std::array<uint8_t, 128> reads_; // each is written by the read that fills it
    size_t queuedReads_ = 0, madeReads_ = 0;
};

// The collection of an open inOneSequence, or nullptr; with the depth of nested ones.
Accesses* openSequence = nullptr;
int openSequenceDepth = 0;

// The accesses of a write-only operation: the open sequence's, or its own, made when it is done.
struct WriteOperation {
    std::optional<Accesses> own;
    Accesses& accesses = openSequence ? *openSequence : own.emplace();
    void done()
    {
        if (own) own->make();
    }
};

// A read needs its value now: what an open sequence collected is made first, in order.
void makeOpenSequence()
{
    if (openSequence) openSequence->make();
}

bool bitOf(uint32_t word, int bit) { return ((word >> bit) & 1) != 0; }

// Register-32/33 chain lines.
constexpr uint8_t kChainSelect = 32;
constexpr uint8_t kChainSerial = 33;
constexpr uint8_t kNothingSelected = 0x36; // select lines high, latch lines low
constexpr uint8_t kSerialData = 0x10;
constexpr uint8_t kSerialClock = 0x20;

// Register-35 shift chain lines.
constexpr uint8_t kShiftRegister = 35;
constexpr uint8_t kShiftLatch = 0x01;
constexpr uint8_t kShiftClock = 0x02;
constexpr uint8_t kShiftData = 0x04;
constexpr uint8_t kShiftHold = 0x08;

// Serial memory lines on register 33 and the data-in line on register 2.
constexpr uint8_t kMemoryLines = 33;
constexpr uint8_t kMemoryClock = 0x01;
constexpr uint8_t kMemoryDataOut = 0x02;
constexpr uint8_t kMemoryDrive = 0x04;
constexpr uint8_t kMemoryEnable = 0x08;
constexpr uint8_t kMemoryDataInRegister = 2;
constexpr int kMemoryDataInBit = 4;
constexpr uint8_t kMemoryDevice = 0xA0;
constexpr uint16_t kMemoryBlockSize = 256;

uint8_t chainData(bool bit) { return bit ? kSerialData : 0; }

// The master drives the memory's data line.
void memoryDrive(Accesses& a, bool data, bool clock)
{
    a.writeRegister(kMemoryLines,
                    static_cast<uint8_t>(kMemoryEnable | kMemoryDrive | (data ? kMemoryDataOut : 0) | (clock ? kMemoryClock : 0)));
}

// The memory drives the data line; what it shows is readValue(returned index), bit kMemoryDataInBit.
size_t memoryRead(Accesses& a, bool clock)
{
    a.writeRegister(kMemoryLines, static_cast<uint8_t>(kMemoryEnable | (clock ? kMemoryClock : 0)));
    return a.readRegister(kMemoryDataInRegister);
}

void memoryStart(Accesses& a)
{
    memoryDrive(a, true, true);
    memoryDrive(a, false, true);
    memoryDrive(a, false, false);
}

void memoryStop(Accesses& a)
{
    memoryDrive(a, false, true);
    memoryDrive(a, true, true);
}

// Sends a byte from bit 7 down, then clocks the acknowledge slot without looking at it.
void memorySendByte(Accesses& a, uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool b = bitOf(byte, bit);
        memoryDrive(a, b, false);
        memoryDrive(a, b, true);
        memoryDrive(a, b, false);
    }
    memoryRead(a, false);
    memoryRead(a, true);
    memoryDrive(a, false, false);
}

void latchByte(StepList& a, uint8_t value, uint8_t latch)
{
    a.writeRegister(kChainSelect, kNothingSelected);
    for (int bit = 7; bit >= 0; --bit) {
        const uint8_t d = chainData(bitOf(value, bit));
        a.writeRegister(kChainSerial, d);
        a.writeRegister(kChainSerial, d | kSerialClock);
    }
    a.writeRegister(kChainSelect, latch | kNothingSelected);
    a.writeRegister(kChainSelect, kNothingSelected);
}

void shiftWord(StepList& a, uint16_t word)
{
    uint8_t c = 0;
    for (int bit = 15; bit >= 0; --bit) {
        c = bitOf(word, bit) ? kShiftData : 0;
        a.writeRegister(kShiftRegister, c | kShiftHold);
        a.writeRegister(kShiftRegister, c | kShiftHold | kShiftClock);
    }
    a.writeRegister(kShiftRegister, c | kShiftHold | kShiftClock | kShiftLatch);
    a.writeRegister(kShiftRegister, c | kShiftHold | kShiftClock);
}

// The program sends the same chain words over and over: the steps of a chain operation are built once for
// its arguments, and those of the latest few kept.
enum class Chain : uint64_t { word16 = 1, word10, byteLatched, shift16, dac10, dac12Trigger, dac12Generator };

uint64_t chainKey(Chain chain, uint64_t arguments) { return uint64_t(chain) << 56 | arguments; }

struct BuiltChain {
    uint64_t key = 0; // 0: none built
    StepList steps;
    uint16_t result = 0; // what the operation hands back (the shift chain's outputs after it)
};
std::array<BuiltChain, 16> builtChains;
size_t nextBuilt = 0;

// Makes the operation's steps, built by build(StepList&) -> result unless they are kept; returns the result.
template <class Build>
uint16_t chainOperation(uint64_t key, Build build)
{
    auto kept = std::find_if(builtChains.begin(), builtChains.end(), [key](const BuiltChain& b) { return b.key == key; });
    if (kept == builtChains.end()) {
        kept = builtChains.begin() + ptrdiff_t(nextBuilt);
        nextBuilt = (nextBuilt + 1) % builtChains.size();
        kept->steps.clear();
        kept->result = build(kept->steps);
        kept->key = key;
    }
    WriteOperation op;
    op.accesses.append(kept->steps.steps());
    op.done();
    return kept->result;
}

} // namespace

void beginOneSequence()
{
    if (openSequenceDepth++ == 0) openSequence = new Accesses;
}

void endOneSequence(bool make)
{
    if (openSequenceDepth == 0 || --openSequenceDepth > 0) return;
    std::unique_ptr<Accesses> collected(openSequence);
    openSequence = nullptr;
    if (make) collected->make();
}

bool patchPortMarker(std::span<uint8_t> image, uint16_t port)
{
    const size_t at = findPortMarker(image);
    if (at == image.size()) return false;
    image[at + kPortMarkerValueOffset] = static_cast<uint8_t>(port & 0xFF);
    image[at + kPortMarkerValueOffset + 1] = static_cast<uint8_t>(port >> 8);
    return true;
}

int32_t portInImage(std::span<const uint8_t> image)
{
    const size_t at = findPortMarker(image);
    if (at == image.size()) return -1;
    return image[at + kPortMarkerValueOffset] | (image[at + kPortMarkerValueOffset + 1] << 8);
}

void writeRegister(uint8_t address, uint8_t value)
{
    WriteOperation op;
    Accesses& a = op.accesses;
    a.writeRegister(address, value);
    op.done();
}

uint8_t readRegister(uint8_t address)
{
    makeOpenSequence();
    Accesses a;
    const size_t at = a.readRegister(address);
    a.make();
    return a.readValue(at);
}

void serialWord16(uint8_t select, uint16_t second, uint16_t first)
{
    chainOperation(chainKey(Chain::word16, uint64_t(select) << 32 | uint64_t(second) << 16 | first), [&](StepList& a) {
        const uint16_t words[2] = {first, static_cast<uint16_t>(second | 0x8000)};
        for (uint16_t word : words) {
            a.writeRegister(kChainSerial, kSerialClock);
            a.writeRegister(kChainSelect, static_cast<uint8_t>(~select & kNothingSelected));
            for (int bit = 15; bit >= 0; --bit) {
                const uint8_t d = chainData(bitOf(word, bit));
                a.writeRegister(kChainSerial, d | kSerialClock);
                a.writeRegister(kChainSerial, d);
            }
            a.writeRegister(kChainSerial, kSerialClock);
            a.writeRegister(kChainSelect, kNothingSelected);
        }
        return uint16_t(0);
    });
}

void serialWord10(uint8_t select, uint8_t value, bool highBit)
{
    chainOperation(chainKey(Chain::word10, uint64_t(select) << 16 | uint64_t(value) << 8 | highBit), [&](StepList& a) {
        a.writeRegister(kChainSelect, static_cast<uint8_t>(~select & kNothingSelected));
        a.writeRegister(kChainSerial, 0);
        const uint16_t word = static_cast<uint16_t>((~value & 0xFF) + (highBit ? 256 : 0));
        for (int bit = 9; bit >= 0; --bit) {
            const uint8_t d = chainData(bitOf(word, bit));
            a.writeRegister(kChainSerial, d);
            a.writeRegister(kChainSerial, d | kSerialClock);
        }
        a.writeRegister(kChainSelect, kNothingSelected);
        a.writeRegister(kChainSerial, 0);
        return uint16_t(0);
    });
}

void serialByteLatched(uint8_t value, uint8_t latch)
{
    chainOperation(chainKey(Chain::byteLatched, uint64_t(value) << 8 | latch), [&](StepList& a) {
        latchByte(a, value, latch);
        return uint16_t(0);
    });
}

void shiftWord16(uint16_t word)
{
    chainOperation(chainKey(Chain::shift16, word), [&](StepList& a) {
        shiftWord(a, word);
        return uint16_t(0);
    });
}

void shiftDac10(uint16_t& shadow, uint8_t value, int index)
{
    // Chain outputs 5, 4 and 6 are the converter's data, clock and load lines.
    constexpr uint16_t kDacData = 0x20, kDacClock = 0x10, kDacLoad = 0x40;
    const uint64_t key = chainKey(Chain::dac10, uint64_t(shadow) << 24 | uint64_t(value) << 16 | uint16_t(index));
    shadow = chainOperation(key, [&, shadow](StepList& a) mutable {
        const int word = (index == 1 ? 255 - value : value) + 256 * (index - 1);
        for (int bit = 9; bit >= 0; --bit) {
            shadow = static_cast<uint16_t>((shadow & ~(kDacData | kDacClock | kDacLoad)) | (bitOf(word, bit) ? kDacData : 0));
            shiftWord(a, shadow);
            shadow |= kDacClock;
            shiftWord(a, shadow);
        }
        shadow |= kDacLoad;
        shiftWord(a, shadow);
        return shadow;
    });
}

void dac12Trigger(uint8_t mode, uint16_t second, uint16_t first)
{
    constexpr uint8_t kLatch = 128;
    const uint64_t key = chainKey(Chain::dac12Trigger, uint64_t(mode) << 32 | uint64_t(second) << 16 | first);
    chainOperation(key, [&](StepList& a) {
        const uint16_t word1 = std::min<uint16_t>(first, 4095);
        const uint16_t word2 = second >= 4096 ? 0x8FFF : static_cast<uint16_t>(second | 0x8000);
        uint8_t d = 0;
        auto sendBits = [&](uint8_t& s, uint16_t word) {
            for (int bit = 15; bit >= 0; --bit) {
                d = chainData(bitOf(word, bit));
                latchByte(a, static_cast<uint8_t>((s & 0x0F) | d | 0x20), kLatch);
                s = static_cast<uint8_t>(d | (s & 0x0F));
                latchByte(a, s, kLatch);
            }
        };
        uint8_t s = static_cast<uint8_t>((mode & 0x8F) | 0x20);
        latchByte(a, s, kLatch);
        sendBits(s, word1);
        latchByte(a, s | 0x20, kLatch);
        const uint8_t t = s | 0x60;
        latchByte(a, t, kLatch);

        s = static_cast<uint8_t>(0x60 | d | (t & 0x8F));
        latchByte(a, s, kLatch);
        sendBits(s, word2);
        latchByte(a, s | 0x20, kLatch);
        latchByte(a, s | 0x60, kLatch);
        return uint16_t(0);
    });
}

void dac12Generator(uint8_t mode, uint16_t second, uint16_t first)
{
    constexpr uint8_t kLatch = 64;
    const uint64_t key = chainKey(Chain::dac12Generator, uint64_t(mode) << 32 | uint64_t(second) << 16 | first);
    chainOperation(key, [&](StepList& a) {
        const uint16_t words[2] = {static_cast<uint16_t>(first | 1), static_cast<uint16_t>(second | 0x8000)};
        uint8_t s = mode;
        uint8_t d = 0;
        for (uint16_t word : words) {
            s = static_cast<uint8_t>(d | (s & 0x8F) | 0x30);
            latchByte(a, s, kLatch);
            for (int bit = 15; bit >= 0; --bit) {
                d = bitOf(word, bit) ? 0x40 : 0;
                latchByte(a, static_cast<uint8_t>((s & 0x0F) | d | 0x20), kLatch);
                s = static_cast<uint8_t>(d | (s & 0x0F));
                latchByte(a, s, kLatch);
            }
            latchByte(a, s | 0x20, kLatch);
            s |= 0x30;
            latchByte(a, s, kLatch);
        }
        return uint16_t(0);
    });
}

uint8_t readSerialMemory(uint16_t address)
{
    // The memory answers as two devices of 256 bytes; the block bit sits in the device byte.
    const uint8_t block = address < kMemoryBlockSize ? 0 : 2;
    makeOpenSequence();
    Accesses a;
    memoryStart(a);
    memorySendByte(a, kMemoryDevice + block);
    memorySendByte(a, static_cast<uint8_t>(address & 0xFF));
    memoryStop(a);
    memoryStart(a);
    memorySendByte(a, kMemoryDevice + block + 1);
    size_t bits[8];
    for (size_t& bit : bits) {
        memoryRead(a, false);
        bit = memoryRead(a, true);
        memoryRead(a, false);
    }
    memoryDrive(a, true, false);
    memoryDrive(a, true, true);
    memoryDrive(a, true, false);
    memoryStop(a);
    a.make();
    uint8_t byte = 0;
    for (size_t bit : bits) byte = static_cast<uint8_t>(byte << 1 | (bitOf(a.readValue(bit), kMemoryDataInBit) ? 1 : 0));
    return byte;
}

void readSamples(std::span<uint16_t> samples)
{
    makeOpenSequence();
    constexpr size_t kChunk = 256;
    using enum pc::ParallelRegister;
    // Each sample: the read clock falls and the low nibble shows, then it rises and the high nibble shows.
    static const auto steps = [] {
        std::array<pc::PortStep, 4 * kChunk> s;
        for (size_t i = 0; i < kChunk; ++i) {
            s[4 * i] = {data, 0xFC, false};
            s[4 * i + 1] = {status, 0, true};
            s[4 * i + 2] = {data, 0xFF, false};
            s[4 * i + 3] = {status, 0, true};
        }
        return s;
    }();
    uint8_t reads[2 * kChunk];
    while (!samples.empty()) {
        const size_t n = std::min(samples.size(), kChunk);
        pc::portSequence(instrumentLink.port, std::span(steps).first(4 * n), 1, 1, std::span(reads, 2 * n));
        for (size_t i = 0; i < n; ++i)
            samples[i] = static_cast<uint16_t>(((reads[2 * i] << 1) & 0xF0) | ((reads[2 * i + 1] << 5) & 0xF00));
        samples = samples.subspan(n);
    }
}

void skipSamples(int32_t count)
{
    makeOpenSequence();
    constexpr size_t kChunk = 16;
    static const auto steps = [] {
        std::array<pc::PortStep, 2 * kChunk> s;
        for (size_t i = 0; i < kChunk; ++i) {
            s[2 * i] = {pc::ParallelRegister::data, 0xFC, false};
            s[2 * i + 1] = {pc::ParallelRegister::data, 0xFF, false};
        }
        return s;
    }();
    for (; count > 0; count -= int32_t(kChunk))
        pc::portSequence(instrumentLink.port, std::span(steps).first(2 * std::min<size_t>(size_t(count), kChunk)), 1, 1, {});
}

} // namespace kv
