// The instrument link: register writes and reads, the serial chains and the sample read over the parallel port.
#include "instrument/link.h"

#include <algorithm>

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

void out(uint16_t offset, uint8_t value)
{
    const uint16_t port = static_cast<uint16_t>(instrumentLink.port + offset);
    if (instrumentLink.slowIo) pc::portOutRepeated(port, value, kSlowIoRepeat);
    else pc::portOut(port, value);
}

uint8_t in(uint16_t offset)
{
    const uint16_t port = static_cast<uint16_t>(instrumentLink.port + offset);
    return instrumentLink.slowIo ? pc::portInRepeated(port, kSlowIoRepeat) : pc::portIn(port);
}

// The read nibble arrives on status bits 3..6.
uint8_t statusNibble() { return static_cast<uint8_t>((in(kStatusRegister) >> 3) & 0x0F); }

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
void memoryDrive(bool data, bool clock)
{
    writeRegister(kMemoryLines,
                  static_cast<uint8_t>(kMemoryEnable | kMemoryDrive | (data ? kMemoryDataOut : 0) | (clock ? kMemoryClock : 0)));
}

// The memory drives the data line; returns what it shows.
bool memoryRead(bool clock)
{
    writeRegister(kMemoryLines, static_cast<uint8_t>(kMemoryEnable | (clock ? kMemoryClock : 0)));
    return bitOf(readRegister(kMemoryDataInRegister), kMemoryDataInBit);
}

void memoryStart()
{
    memoryDrive(true, true);
    memoryDrive(false, true);
    memoryDrive(false, false);
}

void memoryStop()
{
    memoryDrive(false, true);
    memoryDrive(true, true);
}

// Sends a byte from bit 7 down, then clocks the acknowledge slot without looking at it.
void memorySendByte(uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool b = bitOf(byte, bit);
        memoryDrive(b, false);
        memoryDrive(b, true);
        memoryDrive(b, false);
    }
    memoryRead(false);
    memoryRead(true);
    memoryDrive(false, false);
}

void latchTrigger(uint8_t x) { serialByteLatched(x, 128); }
void latchGenerator(uint8_t x) { serialByteLatched(x, 64); }

} // namespace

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
    out(kDataRegister, address);
    out(kControlRegister, kControlAddressStrobe);
    out(kControlRegister, kControlIdle);
    out(kDataRegister, value);
    out(kControlRegister, kControlDataStrobe);
    out(kControlRegister, kControlIdle);
}

uint8_t readRegister(uint8_t address)
{
    writeRegister(kReadSelectRegister, address);
    // Data bit 1 chooses the nibble: 1 the high one, 0 the low one.
    out(kDataRegister, 0xFE);
    const uint8_t high = statusNibble();
    out(kDataRegister, 0xFC);
    const uint8_t low = statusNibble();
    return static_cast<uint8_t>(high * 16 + low);
}

void serialWord16(uint8_t select, uint16_t second, uint16_t first)
{
    const uint16_t words[2] = {first, static_cast<uint16_t>(second | 0x8000)};
    for (uint16_t word : words) {
        writeRegister(kChainSerial, kSerialClock);
        writeRegister(kChainSelect, static_cast<uint8_t>(~select & kNothingSelected));
        for (int bit = 15; bit >= 0; --bit) {
            const uint8_t d = chainData(bitOf(word, bit));
            writeRegister(kChainSerial, d | kSerialClock);
            writeRegister(kChainSerial, d);
        }
        writeRegister(kChainSerial, kSerialClock);
        writeRegister(kChainSelect, kNothingSelected);
    }
}

void serialWord10(uint8_t select, uint8_t value, bool highBit)
{
    writeRegister(kChainSelect, static_cast<uint8_t>(~select & kNothingSelected));
    writeRegister(kChainSerial, 0);
    const uint16_t word = static_cast<uint16_t>((~value & 0xFF) + (highBit ? 256 : 0));
    for (int bit = 9; bit >= 0; --bit) {
        const uint8_t d = chainData(bitOf(word, bit));
        writeRegister(kChainSerial, d);
        writeRegister(kChainSerial, d | kSerialClock);
    }
    writeRegister(kChainSelect, kNothingSelected);
    writeRegister(kChainSerial, 0);
}

void serialByteLatched(uint8_t value, uint8_t latch)
{
    writeRegister(kChainSelect, kNothingSelected);
    for (int bit = 7; bit >= 0; --bit) {
        const uint8_t d = chainData(bitOf(value, bit));
        writeRegister(kChainSerial, d);
        writeRegister(kChainSerial, d | kSerialClock);
    }
    writeRegister(kChainSelect, latch | kNothingSelected);
    writeRegister(kChainSelect, kNothingSelected);
}

void shiftWord16(uint16_t word)
{
    uint8_t c = 0;
    for (int bit = 15; bit >= 0; --bit) {
        c = bitOf(word, bit) ? kShiftData : 0;
        writeRegister(kShiftRegister, c | kShiftHold);
        writeRegister(kShiftRegister, c | kShiftHold | kShiftClock);
    }
    writeRegister(kShiftRegister, c | kShiftHold | kShiftClock | kShiftLatch);
    writeRegister(kShiftRegister, c | kShiftHold | kShiftClock);
}

void shiftDac10(uint16_t& shadow, uint8_t value, int index)
{
    // Chain outputs 5, 4 and 6 are the converter's data, clock and load lines.
    constexpr uint16_t kDacData = 0x20, kDacClock = 0x10, kDacLoad = 0x40;
    const int word = (index == 1 ? 255 - value : value) + 256 * (index - 1);
    for (int bit = 9; bit >= 0; --bit) {
        shadow = static_cast<uint16_t>((shadow & ~(kDacData | kDacClock | kDacLoad)) | (bitOf(word, bit) ? kDacData : 0));
        shiftWord16(shadow);
        shadow |= kDacClock;
        shiftWord16(shadow);
    }
    shadow |= kDacLoad;
    shiftWord16(shadow);
}

void dac12Trigger(uint8_t mode, uint16_t second, uint16_t first)
{
    const uint16_t word1 = std::min<uint16_t>(first, 4095);
    const uint16_t word2 = second >= 4096 ? 0x8FFF : static_cast<uint16_t>(second | 0x8000);
    uint8_t d = 0;
    auto sendBits = [&](uint8_t& s, uint16_t word) {
        for (int bit = 15; bit >= 0; --bit) {
            d = chainData(bitOf(word, bit));
            latchTrigger(static_cast<uint8_t>((s & 0x0F) | d | 0x20));
            s = static_cast<uint8_t>(d | (s & 0x0F));
            latchTrigger(s);
        }
    };
    uint8_t s = static_cast<uint8_t>((mode & 0x8F) | 0x20);
    latchTrigger(s);
    sendBits(s, word1);
    latchTrigger(s | 0x20);
    const uint8_t t = s | 0x60;
    latchTrigger(t);

    s = static_cast<uint8_t>(0x60 | d | (t & 0x8F));
    latchTrigger(s);
    sendBits(s, word2);
    latchTrigger(s | 0x20);
    latchTrigger(s | 0x60);
}

void dac12Generator(uint8_t mode, uint16_t second, uint16_t first)
{
    const uint16_t words[2] = {static_cast<uint16_t>(first | 1), static_cast<uint16_t>(second | 0x8000)};
    uint8_t s = mode;
    uint8_t d = 0;
    for (uint16_t word : words) {
        s = static_cast<uint8_t>(d | (s & 0x8F) | 0x30);
        latchGenerator(s);
        for (int bit = 15; bit >= 0; --bit) {
            d = bitOf(word, bit) ? 0x40 : 0;
            latchGenerator(static_cast<uint8_t>((s & 0x0F) | d | 0x20));
            s = static_cast<uint8_t>(d | (s & 0x0F));
            latchGenerator(s);
        }
        latchGenerator(s | 0x20);
        s |= 0x30;
        latchGenerator(s);
    }
}

uint8_t readSerialMemory(uint16_t address)
{
    // The memory answers as two devices of 256 bytes; the block bit sits in the device byte.
    const uint8_t block = address < kMemoryBlockSize ? 0 : 2;
    memoryStart();
    memorySendByte(kMemoryDevice + block);
    memorySendByte(static_cast<uint8_t>(address & 0xFF));
    memoryStop();
    memoryStart();
    memorySendByte(kMemoryDevice + block + 1);
    uint8_t byte = 0;
    for (int bit = 7; bit >= 0; --bit) {
        memoryRead(false);
        if (memoryRead(true)) byte |= static_cast<uint8_t>(1 << bit);
        memoryRead(false);
    }
    memoryDrive(true, false);
    memoryDrive(true, true);
    memoryDrive(true, false);
    memoryStop();
    return byte;
}

uint16_t readSampleNibblePair()
{
    const uint16_t data = instrumentLink.port;
    const uint16_t status = static_cast<uint16_t>(instrumentLink.port + kStatusRegister);
    pc::portOut(data, 0xFC);
    const uint8_t s1 = pc::portIn(status);
    pc::portOut(data, 0xFF);
    const uint8_t s2 = pc::portIn(status);
    return static_cast<uint16_t>(((s1 << 1) & 0xF0) | ((s2 << 5) & 0xF00));
}

} // namespace kv
