// The instrument link's port sequences, serial chains, serial memory and the image's port marker.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "instrument/link.h"
#include "link_fixture.h"

namespace {

using linktest::LinkFixture;
using linktest::RegisterWrite;
using linktest::registerWrites;
using linktest::valuesOf;
using pc::PortAccess;

using Link = LinkFixture;

// Returns a copy with every access's time set to zero, so recorded accesses compare with lists
// built by out and in, which carry time zero, on direction, port and value alone.
std::vector<PortAccess> withoutTimes(std::vector<PortAccess> accesses)
{
    for (auto& a : accesses) a.timeUs = 0;
    return accesses;
}

// An expected write or read at time zero; for a read the value is what the port answered.
PortAccess out(uint16_t port, uint8_t value) { return {0, true, port, value}; }
PortAccess in(uint16_t port, uint8_t value) { return {0, false, port, value}; }

TEST_F(Link, RegisterWriteStrobesAddressThenValue)
{
    // Moving the link to 0x278 shows both the data register at the base and the control register
    // at base + 2 follow the configured port.
    kv::instrumentLink.port = 0x278;
    kv::writeRegister(41, 0xA5);
    // Control 0Ch strobes the address and 06h the value, with 04h as the idle level between; the
    // data lines are set before each strobe.
    const std::vector<PortAccess> expected = {
        out(0x278, 41), out(0x27A, 0x0C), out(0x27A, 0x04), out(0x278, 0xA5), out(0x27A, 0x06), out(0x27A, 0x04)};
    EXPECT_EQ(withoutTimes(recorder.accesses()), expected);
}

TEST_F(Link, SlowIoRepeatsEveryWriteTenTimes)
{
    kv::writeRegister(7, 0x3C);
    const auto fast = withoutTimes(recorder.accesses());
    recorder.clear();
    kv::instrumentLink.slowIo = true;
    kv::writeRegister(7, 0x3C);
    const auto slow = withoutTimes(recorder.accesses());
    // Six accesses per write at full speed; slow I/O turns them into sixty.
    ASSERT_EQ(fast.size(), 6u);
    ASSERT_EQ(slow.size(), 60u);
    // Each access is repeated ten times in place, so slow access i matches fast access i / 10;
    // access 35, for example, is the fourth fast access, the data write of 3Ch.
    for (size_t i = 0; i < slow.size(); ++i) EXPECT_EQ(slow[i], fast[i / 10]) << "access " << i;
}

TEST_F(Link, OperationsInOneSequenceReachThePortAsOneByOneAReadAmongThemIncluded)
{
    linktest::StandInInstrument instrument;
    instrument.registers[17] = 0x6B;
    plug(0x378, &instrument);
    // Mixes writes, a latched serial byte, a read whose result feeds a later write, and a 16-bit
    // shift, so a sequence must keep the read in order with the writes around it.
    auto work = [&] {
        kv::writeRegister(5, 1);
        kv::serialByteLatched(0x5A, 64);
        const uint8_t v = kv::readRegister(17); // needs what came before made
        kv::writeRegister(6, v);
        kv::shiftWord16(0x1234);
    };
    auto run = [&](bool inOne) {
        recorder.clear();
        const uint64_t start = clock.nowUs();
        if (inOne) kv::inOneSequence(work);
        else work();
        std::vector<PortAccess> accesses = recorder.accesses();
        // Times are made relative to each run's start, so runs at different clock times must match
        // in order, values and timing.
        for (auto& a : accesses) a.timeUs -= start;
        return accesses;
    };
    const auto oneByOne = run(false);
    // Register 6 got the value read from register 17, so the read saw the writes made before it.
    EXPECT_EQ(instrument.registers[6], 0x6B);
    // Clearing it makes the next run prove the write again.
    instrument.registers[6] = 0;
    EXPECT_EQ(run(true), oneByOne);
    EXPECT_EQ(instrument.registers[6], 0x6B);
    EXPECT_EQ(run(true), oneByOne) << "the sequence's end closed it";

    // An exception ends the sequence; the operations after it are made at once again.
    EXPECT_THROW(kv::inOneSequence([] {
                     // A nested sequence inside the outer one, before the exception leaves both.
                     kv::inOneSequence([] { kv::writeRegister(9, 1); });
                     throw std::runtime_error("program ends");
                 }),
                 std::runtime_error);
    recorder.clear();
    kv::writeRegister(9, 2);
    // Six accesses recorded at once and the register already holding 2 mean no sequence was left
    // open to defer the write.
    EXPECT_EQ(recorder.accesses().size(), 6u);
    EXPECT_EQ(instrument.registers[9], 2);
}

// What a real parallel port is to the bus: a device on the port's addresses that must see every access,
// as the host's ppdev port does. It counts them and answers the status of its stand-in instrument.
struct CountingPort final : pc::PortDevice {
    // Receives the data and control writes this port passes on and answers its status reads.
    linktest::StandInInstrument instrument;
    uint8_t data = 0, control = 0x0C;
    size_t writes = 0, reads = 0;
    uint8_t in(uint16_t port) override
    {
        ++reads;
        return port == 0x379 ? pc::statusRegister(instrument.statusLines()) : 0xFF;
    }
    void out(uint16_t port, uint8_t value) override
    {
        ++writes;
        if (port == 0x378) instrument.dataLines(data = value);
        if (port == 0x37A) instrument.controlLines(pc::controlLevels(control = value));
    }
};

TEST_F(Link, ARealPortGetsEveryAccessOfASlowIoGroup)
{
    // No observer on the bus: the runs of identical accesses would reach a model in one step, but a real
    // port is no model and needs the strobes held for all ten writes.
    machine.bus.setObserver({});
    CountingPort port;
    port.instrument.registers[9] = 0x5A;
    // Attached over 0x378 to 0x37A, so every access to the port's three registers is counted here.
    machine.bus.attach(0x378, 0x37A, &port);
    kv::instrumentLink.slowIo = true;
    const uint64_t before = clock.nowUs();
    kv::writeRegister(41, 0xA5);
    // Six accesses of one register write, each repeated ten times.
    EXPECT_EQ(port.writes, 60u);
    EXPECT_EQ(port.instrument.registers[41], 0xA5);
    EXPECT_EQ(kv::readRegister(9), 0x5A);
    // The read adds eight writes, six to select register 17 through register 60 and two
    // nibble-select data writes, each ten times, plus two status reads ten times each.
    EXPECT_EQ(port.writes, 60u + 80u);
    EXPECT_EQ(port.reads, 20u);
    // 60 + 80 + 20 = 160 accesses.
    EXPECT_EQ(clock.nowUs() - before, 160u) << "one microsecond an access";
    // The port is a local object, so it is taken off the bus before it goes away.
    machine.bus.detach(&port);
}

TEST_F(Link, RegisterReadSelectsThenTakesHighAndLowNibble)
{
    linktest::StandInInstrument instrument;
    instrument.registers[17] = 0xB4;
    plug(0x378, &instrument);
    EXPECT_EQ(kv::readRegister(17), 0xB4);

    const auto& acc = recorder.accesses();
    ASSERT_EQ(acc.size(), 10u);
    EXPECT_EQ(registerWrites(acc), (std::vector<RegisterWrite>{{60, 17}}));
    // data bit 1 picks the nibble: FEh the high one, FCh the low one, each followed by a status read
    const std::vector<PortAccess> tail = {out(0x378, 0xFE), in(0x379, 0xDF), out(0x378, 0xFC), in(0x379, 0xA7)};
    EXPECT_EQ(withoutTimes({acc.begin() + 6, acc.end()}), tail);
    // The read ends on the status read, with no write after it.
    EXPECT_EQ(acc.back().port, 0x379);
    EXPECT_EQ(machine.parallelPort(0x378)->in(0x37A) & 0x0F, 0x04) << "control left idle";
}

TEST_F(Link, RegisterReadOfFloatingOrGroundedStatusLines)
{
    linktest::ScriptedStatus lines;
    plug(0x378, &lines);
    lines.script = {0x78}; // every nibble line high
    // Both nibbles read F, giving FFh.
    EXPECT_EQ(kv::readRegister(5), 0xFF);
    lines.script = {0x00};
    EXPECT_EQ(kv::readRegister(5), 0x00);
    // With nothing plugged in, the port's status lines are no longer scripted.
    plug(0x378, nullptr);
    EXPECT_EQ(kv::readRegister(5), 0xFF) << "an empty port floats high";
}

// ScriptedStatus advances one entry per status read and then holds its last entry.
TEST_F(Link, SlowIoReadTakesTheLastOfTenStatusReads)
{
    linktest::ScriptedStatus lines;
    plug(0x378, &lines);
    kv::instrumentLink.slowIo = true;
    // nine reads of a settling high nibble, the tenth is 9; then nine settling low ones, the tenth is 6
    for (int i = 0; i < 9; ++i) lines.script.push_back(0x00);
    // Shifting by three puts nibble 9 on the four nibble lines, bits 3 to 6.
    lines.script.push_back(9 << 3);
    for (int i = 0; i < 9; ++i) lines.script.push_back(0x78);
    lines.script.push_back(6 << 3);
    // Only the tenth read of each group counts: 9 high and 6 low give 96h, while any earlier read
    // kept would give 0 or F instead.
    EXPECT_EQ(kv::readRegister(3), 0x96);
    size_t reads = 0, writes = 0;
    for (const auto& a : recorder.accesses()) (a.isOut ? writes : reads)++;
    // Eight writes and two reads, each repeated ten times.
    EXPECT_EQ(writes, 80u);
    EXPECT_EQ(reads, 20u);
}

// Bits of a converter word as a device on the register-32/33 chain clocks them in: register 33 bit 4 is
// data, bit 5 the clock; the device is selected while its line in register 32 is low.
struct ChainFrame {
    uint8_t selectValue;
    uint32_t word;
    int bits;
};

// Replays register writes as the chain sees them, starting a frame on each select and shifting in
// the data bit, most significant first, on each clock edge of the chosen direction.
std::vector<ChainFrame> chainFrames(const std::vector<RegisterWrite>& writes, bool onRisingEdge)
{
    std::vector<ChainFrame> frames;
    bool inFrame = false;
    bool clock = false;
    for (const auto& w : writes) {
        if (w.address == 32) {
            // 36h has every select line high; a value with any of bits C9h set is a latch pulse,
            // not a select. Any other write starts a new frame, even one repeating the previous
            // value.
            inFrame = w.value != 0x36 && (w.value & 0xC9) == 0;
            if (inFrame) frames.push_back({w.value, 0, 0});
        } else if (w.address == 33 && inFrame) {
            const bool newClock = w.value & 0x20;
            // The clock level carries across frames, so a bit counts only where the clock really
            // changes in the chosen direction.
            if (newClock != clock && newClock == onRisingEdge) {
                frames.back().word = frames.back().word << 1 | ((w.value >> 4) & 1);
                ++frames.back().bits;
            }
            clock = newClock;
        }
    }
    return frames;
}

TEST_F(Link, SerialWord16SendsFirstAsGivenAndSecondWithBit15Set)
{
    struct Case {
        uint16_t second, first;
        uint32_t sentFirst, sentSecond;
    } cases[] = {
        {0x0001, 0x1234, 0x1234, 0x8001},
        {0x8000, 0x8000, 0x8000, 0x8000},
        {0x0000, 0x7FFF, 0x7FFF, 0x8000},
        {0xFFFF, 0x0000, 0x0000, 0xFFFF},
    };
    // The second pass sends the words again, with the operation's steps already built once.
    for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : cases) {
        recorder.clear();
        // Select mask 04h clears bit 2 of the idle value 36h, giving the 32h checked below.
        kv::serialWord16(0x04, c.second, c.first);
        const auto writes = registerWrites(recorder.accesses());
        // the clock rests high, so the converter takes each bit on the falling edge
        const auto frames = chainFrames(writes, false);
        ASSERT_EQ(frames.size(), 2u);
        // Cases: the first word goes out unchanged, the second with bit 15 forced on, so 0001h
        // becomes 8001h while FFFFh and 8000h stay as they are.
        EXPECT_EQ(frames[0].selectValue, 0x32) << "select line 4 low, the others high";
        EXPECT_EQ(frames[0].bits, 16);
        EXPECT_EQ(frames[1].bits, 16);
        EXPECT_EQ(frames[0].word, c.sentFirst) << std::hex << c.first;
        EXPECT_EQ(frames[1].word, c.sentSecond) << std::hex << c.second;
        // The operation ends with every select line high again.
        EXPECT_EQ(writes.back(), (RegisterWrite{32, 0x36}));
    }
}

TEST_F(Link, SerialWord10SendsTheInvertedByteAndTheHighBit)
{
    struct Case {
        uint8_t value;
        bool highBit;
        uint32_t sent;
    } cases[] = {{0x00, true, 0x1FF}, {0xFF, false, 0x000}, {0x5A, true, 0x1A5}, {0x5A, false, 0x0A5}};
    for (const auto& c : cases) {
        recorder.clear();
        kv::serialWord10(0x12, c.value, c.highBit);
        const auto writes = registerWrites(recorder.accesses());
        // This converter takes its bits on the rising clock edge, unlike the 16-bit one.
        const auto frames = chainFrames(writes, true);
        ASSERT_EQ(frames.size(), 1u);
        // Select mask 12h clears bits 1 and 4 of 36h, giving 24h.
        EXPECT_EQ(frames[0].selectValue, 0x24);
        EXPECT_EQ(frames[0].bits, 10);
        EXPECT_EQ(frames[0].word, c.sent) << std::hex << int(c.value) << " " << c.highBit;
        EXPECT_EQ(writes.front(), (RegisterWrite{32, 0x24}));
        // The last write leaves register 33, clock and data, all low.
        EXPECT_EQ(writes.back(), (RegisterWrite{33, 0x00}));
    }
}

// A byte latched from the register-32/33 chain: the 8 bits clocked in on rising edges since the last latch.
struct LatchedByte {
    uint8_t latch;
    uint8_t value;
};

std::vector<LatchedByte> latchedBytes(const std::vector<RegisterWrite>& writes)
{
    std::vector<LatchedByte> bytes;
    // The shift is never reset; being eight bits wide it keeps the last eight bits clocked in,
    // which is what a latch reports.
    uint8_t shift = 0;
    bool clock = false;
    for (const auto& w : writes) {
        if (w.address == 33) {
            const bool newClock = w.value & 0x20;
            if (newClock && !clock) shift = static_cast<uint8_t>(shift << 1 | ((w.value >> 4) & 1));
            clock = newClock;
        } else if (w.address == 32 && (w.value & 0xC9) != 0) {
            bytes.push_back({static_cast<uint8_t>(w.value & 0xC9), shift});
        }
    }
    return bytes;
}

TEST_F(Link, SerialByteLatchedShiftsTheByteThenPulsesTheLatch)
{
    kv::serialByteLatched(0xC5, 128);
    const auto writes = registerWrites(recorder.accesses());
    const auto bytes = latchedBytes(writes);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0].latch, 128);
    EXPECT_EQ(bytes[0].value, 0xC5);
    // The idle select write, sixteen writes to register 33 for the eight bits, then the latch
    // pulse B6h (36h with bit 7) and the return to 36h.
    ASSERT_EQ(writes.size(), 19u);
    EXPECT_EQ(writes.front(), (RegisterWrite{32, 0x36}));
    EXPECT_EQ(writes[17], (RegisterWrite{32, 0xB6}));
    EXPECT_EQ(writes[18], (RegisterWrite{32, 0x36}));
}

// The outputs of the register-35 shift chain after each latch pulse: bit 2 is data, taken on the rising
// edge of bit 1; bit 0 latches.
std::vector<uint16_t> shiftChainOutputs(const std::vector<RegisterWrite>& writes)
{
    std::vector<uint16_t> outputs;
    uint16_t shift = 0;
    uint8_t last = 0;
    for (const auto& w : writes) {
        if (w.address != 35) continue;
        EXPECT_TRUE(w.value & 0x08) << "bit 3 is held high while shifting";
        // Data is taken only on a rising edge of bit 1, and the output latched only on a rising
        // edge of bit 0.
        if ((w.value & 0x02) && !(last & 0x02)) shift = static_cast<uint16_t>(shift << 1 | ((w.value >> 2) & 1));
        if ((w.value & 0x01) && !(last & 0x01)) outputs.push_back(shift);
        last = w.value;
    }
    return outputs;
}

TEST_F(Link, ShiftWord16LatchesTheWordOntoTheChain)
{
    for (uint16_t word : {uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0xA51C), uint16_t(0x8001)}) {
        recorder.clear();
        kv::shiftWord16(word);
        const auto writes = registerWrites(recorder.accesses());
        // Two writes per bit for sixteen bits, plus the latch line raised and lowered.
        EXPECT_EQ(writes.size(), 34u);
        EXPECT_EQ(shiftChainOutputs(writes), std::vector<uint16_t>{word}) << std::hex << word;
        EXPECT_FALSE(writes.back().value & 0x01) << "the latch line returns low";
        // Bits go most significant first, so bit 0 is the last on the data line.
        EXPECT_EQ(writes.back().value & 0x04, (word & 1) ? 0x04 : 0) << "data stays on the last bit";
    }
}

// The 10-bit word a converter on outputs 5 (data), 4 (clock, rising edge) and 6 (load) of the shift chain
// takes in.
struct DacLoad {
    uint32_t word = 0;
    int bits = 0;
    bool loaded = false;
};

DacLoad dacOnShiftChain(const std::vector<uint16_t>& outputs)
{
    DacLoad dac;
    bool clock = false;
    for (uint16_t o : outputs) {
        // The converter has already taken its word at the load pulse, so any later output is
        // reported.
        if (dac.loaded) ADD_FAILURE() << "outputs after the load pulse";
        const bool newClock = o & 0x10;
        if (newClock && !clock) {
            dac.word = dac.word << 1 | ((o >> 5) & 1);
            ++dac.bits;
        }
        clock = newClock;
        // Load is checked after the clock, so an output carrying both still clocks in its bit
        // before the load.
        if (o & 0x40) dac.loaded = true;
    }
    return dac;
}

TEST_F(Link, ShiftDac10SendsTheIndexedWordAndKeepsTheOtherOutputs)
{
    struct Case {
        uint8_t value;
        int index;
        uint32_t sent;
    } cases[] = {{0x30, 1, 0x0CF}, {0x30, 2, 0x130}, {0x00, 1, 0x0FF}, {0xFF, 2, 0x1FF}};
    // Other outputs high with stale converter lines that must be cleared, then other outputs low: the same
    // word after another shadow keeps that shadow's outputs, and the first again is sent as it was.
    for (const uint16_t start : {uint16_t(0x8F71), uint16_t(0x0002), uint16_t(0x8F71)})
    for (const auto& c : cases) {
        recorder.clear();
        uint16_t shadow = start;
        kv::shiftDac10(shadow, c.value, c.index);
        const auto outputs = shiftChainOutputs(registerWrites(recorder.accesses()));
        // Two outputs per bit for ten bits, plus the load.
        ASSERT_EQ(outputs.size(), 21u);
        // Mask FF8Fh drops bits 4 to 6, the converter's clock, data and load; every other output
        // must keep the starting shadow's value, and 8F71h starts with those three bits set.
        for (uint16_t o : outputs) EXPECT_EQ(o & 0xFF8F, start & 0xFF8F) << std::hex << o;
        const DacLoad dac = dacOnShiftChain(outputs);
        EXPECT_EQ(dac.bits, 10);
        EXPECT_EQ(dac.word, c.sent) << "value " << int(c.value) << " index " << c.index;
        EXPECT_TRUE(dac.loaded);
        EXPECT_EQ(shadow, outputs.back()) << "the caller's shadow follows the chain";
    }
}

// Frames a converter takes in through the outputs of a latched byte: selected while selectBit is low,
// data on dataBit taken when the clock (bit 5) falls.
std::vector<ChainFrame> latchedConverterFrames(const std::vector<LatchedByte>& bytes, uint8_t selectBit, uint8_t dataBit)
{
    std::vector<ChainFrame> frames;
    bool selected = false, clock = false;
    for (const auto& b : bytes) {
        const bool nowSelected = !(b.value & selectBit);
        // A frame starts when the select line goes low.
        if (nowSelected && !selected) frames.push_back({0, 0, 0});
        const bool newClock = b.value & 0x20;
        // Bits count only on falling clock edges while selected, but the clock is tracked while
        // deselected too.
        if (nowSelected && clock && !newClock) {
            frames.back().word = frames.back().word << 1 | ((b.value & dataBit) ? 1 : 0);
            ++frames.back().bits;
        }
        selected = nowSelected;
        clock = newClock;
    }
    return frames;
}

TEST_F(Link, TriggerConverterWordsAreLimitedAndMarked)
{
    struct Case {
        uint16_t second, first;
        uint32_t word1, word2;
    } cases[] = {
        {0x0123, 0x0456, 0x0456, 0x8123},
        {5000, 5000, 0x0FFF, 0x8FFF},
        {4095, 4096, 0x0FFF, 0x8FFF},
        {4096, 0, 0x0000, 0x8FFF},
    };
    for (const auto& c : cases) {
        recorder.clear();
        // The trigger converter sits behind latch 128, mode 8Ah.
        const uint8_t mode = 0x8A;
        kv::dac12Trigger(mode, c.second, c.first);
        const auto bytes = latchedBytes(registerWrites(recorder.accesses()));
        for (const auto& b : bytes) {
            EXPECT_EQ(b.latch, 128);
            EXPECT_EQ(b.value & 0x0F, mode & 0x0F) << "the mode lines stay put";
        }
        // AAh is the mode 8Ah with bit 5, the converter clock, also high.
        EXPECT_EQ(bytes.front().value, 0xAA) << "the first byte carries the whole mode";
        const auto frames = latchedConverterFrames(bytes, 0x40, 0x10);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].bits, 16);
        EXPECT_EQ(frames[1].bits, 16);
        EXPECT_EQ(frames[0].word, c.word1) << c.first;
        EXPECT_EQ(frames[1].word, c.word2) << c.second;
        EXPECT_TRUE(bytes.back().value & 0x40) << "deselected at the end";
    }
}

TEST_F(Link, GeneratorConverterWordsCarryTheirMarkBits)
{
    struct Case {
        uint16_t second, first;
        uint32_t word1, word2;
    } cases[] = {{0x0123, 0x0456, 0x0457, 0x8123}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0x0001, 0x8000}};
    for (const auto& c : cases) {
        recorder.clear();
        const uint8_t mode = 0x05;
        kv::dac12Generator(mode, c.second, c.first);
        const auto bytes = latchedBytes(registerWrites(recorder.accesses()));
        for (const auto& b : bytes) {
            EXPECT_EQ(b.latch, 64);
            EXPECT_EQ(b.value & 0x0F, mode) << "the mode lines stay put";
        }
        // Behind latch 64 the select and data bits are swapped from the trigger converter's:
        // select 10h, data 40h.
        const auto frames = latchedConverterFrames(bytes, 0x10, 0x40);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].bits, 16);
        EXPECT_EQ(frames[1].bits, 16);
        EXPECT_EQ(frames[0].word, c.word1);
        EXPECT_EQ(frames[1].word, c.word2);
        EXPECT_TRUE(bytes.back().value & 0x10) << "deselected at the end";
    }
}

TEST_F(Link, SerialMemoryBlockBitAndLowAddressByte)
{
    linktest::StandInInstrument instrument;
    // The fill depends on the block as well as the low byte: cell 0 holds 1 but cell 256 holds 4,
    // so a read from the wrong block shows.
    for (size_t i = 0; i < instrument.memory.size(); ++i) instrument.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + 1);
    plug(0x378, &instrument);
    struct Case {
        uint16_t address;
        std::vector<std::vector<uint8_t>> frames; // device and address bytes the memory receives
    } cases[] = {
        {0, {{0xA0, 0x00}, {0xA1}}},
        {255, {{0xA0, 0xFF}, {0xA1}}},
        {256, {{0xA2, 0x00}, {0xA3}}},
        {511, {{0xA2, 0xFF}, {0xA3}}},
        {0x1A5, {{0xA2, 0xA5}, {0xA3}}},
    };
    for (bool slow : {false, true}) {
        kv::instrumentLink.slowIo = slow;
        for (const auto& c : cases) {
            // Cleared before each read so only that read's frames are compared.
            instrument.framesReceived.clear();
            EXPECT_EQ(kv::readSerialMemory(c.address), instrument.memory[c.address]) << c.address << " slow " << slow;
            EXPECT_EQ(instrument.framesReceived, c.frames) << c.address << " slow " << slow;
        }
    }
    EXPECT_EQ(machine.parallelPort(0x378)->in(0x37A) & 0x0F, 0x04) << "control left idle";
}

TEST_F(Link, SerialMemoryLineStatesOfOneRead)
{
    linktest::StandInInstrument instrument;
    plug(0x378, &instrument);
    // Address 181h is block 1, low byte 81h.
    kv::readSerialMemory(0x181);
    const auto lines = valuesOf(registerWrites(recorder.accesses()), 33);
    // (data, clock) driven as 0Ch | data << 1 | clock, read slots as 08h | clock
    auto drive = [](int d, int c) { return uint8_t(0x0C | d << 1 | c); };
    // Start: data falls while the clock is high, then the clock goes low.
    std::vector<uint8_t> expected = {drive(1, 1), drive(0, 1), drive(0, 0)};
    auto sendByte = [&](uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            const int b = (byte >> bit) & 1;
            expected.insert(expected.end(), {drive(b, 0), drive(b, 1), drive(b, 0)});
        }
        // After each byte the driver is released (08h) for the acknowledge clock (09h), then both
        // lines are driven low.
        expected.insert(expected.end(), {0x08, 0x09, drive(0, 0)});
    };
    sendByte(0xA2);
    sendByte(0x81);
    expected.insert(expected.end(), {drive(0, 1), drive(1, 1), drive(1, 1), drive(0, 1), drive(0, 0)});
    sendByte(0xA3);
    for (int bit = 0; bit < 8; ++bit) expected.insert(expected.end(), {0x08, 0x09, 0x08});
    // Data held high over the ninth clock leaves the byte unacknowledged, then data rises with the
    // clock high to end the transfer.
    expected.insert(expected.end(), {drive(1, 0), drive(1, 1), drive(1, 0), drive(0, 1), drive(1, 1)});
    EXPECT_EQ(lines, expected);
    // every read slot is followed by a read of register 2
    const auto writes = registerWrites(recorder.accesses());
    // The bound keeps i + 1 inside the list.
    for (size_t i = 0; i + 1 < writes.size(); ++i)
        if (writes[i].address == 33 && !(writes[i].value & 0x04)) {
            EXPECT_EQ(writes[i + 1], (RegisterWrite{60, 2})) << i;
        }
}

TEST_F(Link, TheBulkReadTakesEachSampleFromTwoNibblesIgnoringSlowIo)
{
    linktest::ScriptedStatus lines;
    plug(0x378, &lines);
    // Slow I/O is on, yet each expected access appears once.
    kv::instrumentLink.slowIo = true;
    struct Case {
        uint8_t s1, s2;
        uint16_t sample;
    } cases[] = {{0x00, 0x08 << 3, 2048}, {0x78, 0x78, 4080}, {0x00, 0x00, 0}, {0x05 << 3 | 0x87, 0x0A << 3 | 0x07, 0xA50}};
    std::vector<PortAccess> expected;
    for (const auto& c : cases) {
        lines.script.push_back(c.s1);
        lines.script.push_back(c.s2);
        // Each sample: data FCh then a status read, data FFh then another.
        const std::vector<PortAccess> sample = {out(0x378, 0xFC), in(0x379, pc::statusRegister(c.s1)), out(0x378, 0xFF),
                                                in(0x379, pc::statusRegister(c.s2))};
        expected.insert(expected.end(), sample.begin(), sample.end());
    }
    // Cleared after the script is loaded so only the sample reads are recorded.
    recorder.clear();
    // One slot per scripted pair, matching the four samples expected.
    uint16_t samples[std::size(cases)];
    kv::readSamples(samples);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(samples[i], cases[i].sample) << i;
    EXPECT_EQ(withoutTimes(recorder.accesses()), expected);
}

TEST(PortMarker, BuiltInPortIsTheImageValue)
{
    EXPECT_EQ(kv::builtInInstrumentPort(), 0x378);
    EXPECT_EQ(kv::LinkState{}.port, 0x378);

    // The running executable, read through Linux's /proc/self/exe.
    std::ifstream exe("/proc/self/exe", std::ios::binary);
    ASSERT_TRUE(exe);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(exe)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kv::portInImage(image), 0x378) << "the marker and its value are in the executable";
    // Patches the copy held in image; portInImage then finds the new value there.
    ASSERT_TRUE(kv::patchPortMarker(image, 0x278));
    EXPECT_EQ(kv::portInImage(image), 0x278);
}

TEST(PortMarker, PatchFindsTheLengthPrefixedMarkerOnly)
{
    const std::string bare = "xxQK/RM_PORT\x78\x03yy"; // no length byte: not the marker
    std::vector<uint8_t> image(bare.begin(), bare.end());
    const auto before = image;
    EXPECT_FALSE(kv::patchPortMarker(image, 0x3BC));
    EXPECT_EQ(image, before);
    // -1 when no marker is found.
    EXPECT_EQ(kv::portInImage(image), -1);

    // built from the program's own marker, so that this test adds no second marker to the executable
    std::vector<uint8_t> marked = {'a', 'b'};
    for (size_t i = 0; i < kv::kPortMarkerSize; ++i) marked.push_back(uint8_t{kv::portMarker[i]});
    marked.insert(marked.end(), {'c', 'd'});
    image = marked;
    ASSERT_TRUE(kv::patchPortMarker(image, 0x3BC));
    // The value is stored low byte first in the marker's last two bytes, just before 'c'.
    EXPECT_EQ(image[13], 0xBC);
    EXPECT_EQ(image[14], 0x03);
    EXPECT_EQ(image[15], 'c');
    EXPECT_EQ(kv::portInImage(image), 0x3BC);

    // Fourteen bytes keep only the value's first byte, so the patch finds no complete marker and
    // fails.
    std::vector<uint8_t> cut(marked.begin(), marked.begin() + 14); // value cut short
    EXPECT_FALSE(kv::patchPortMarker(cut, 0x3BC));
}

} // namespace
