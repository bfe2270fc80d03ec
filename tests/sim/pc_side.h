// The PC end of the cable for the model's tests: the link's port sequences, written out by hand.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"
#include "sim/kv520.h"

namespace simtest {

// A virtual PC with one parallel port at 378h, optionally with the model plugged in.
struct PcSide {
    // Data is at base, status at base + 1 and control at base + 2.
    static constexpr uint16_t base = 0x378;
    pc::VirtualClock clock;
    pc::PortBus bus{clock};
    pc::ParallelPort port{base};
    std::unique_ptr<sim::Kv520> model;
    // Applies to out and status; readSampleNibblePair ignores it.
    int repeat = 1; // 10 reproduces the program's slow I/O

    explicit PcSide(bool plugged = true, const sim::Kv520Options& options = {})
    {
        // All three addresses route to the one port object.
        bus.attach(base, base + 2, &port);
        if (plugged) {
            model = std::make_unique<sim::Kv520>(clock, options);
            port.plug(model.get());
        }
        // Control 0x04 is the resting value that every strobe in writeRegister returns to.
        out(2, 0x04);
    }
    // Needs a plugged model; with plugged false, model stays null.
    sim::Kv520& kv() { return *model; }

    void out(int offset, uint8_t value)
    {
        for (int i = 0; i < repeat; ++i) bus.out(static_cast<uint16_t>(base + offset), value);
    }
    uint8_t status()
    {
        uint8_t s = 0;
        // Only the last of the repeated reads is returned.
        for (int i = 0; i < repeat; ++i) s = bus.in(base + 1);
        return s;
    }

    void writeRegister(uint8_t address, uint8_t value)
    {
        // The address is taken on the control pulse to 0x0C and the value on the pulse to 0x06;
        // each pulse ends back at 0x04.
        out(0, address);
        out(2, 0x0C);
        out(2, 0x04);
        out(0, value);
        out(2, 0x06);
        out(2, 0x04);
    }
    uint8_t readRegister(uint8_t address)
    {
        // Writing the wanted address into register 0x3C selects what comes back. Data 0xFE then
        // 0xFC fetch the high nibble and then the low nibble, each from status bits 3 to 6;
        // nibbles 0xA and 0x5 give 0xA5.
        writeRegister(0x3C, address);
        out(0, 0xFE);
        int high = (status() >> 3) & 0x0F;
        out(0, 0xFC);
        int low = (status() >> 3) & 0x0F;
        return static_cast<uint8_t>(high * 16 + low);
    }
    // Never repeated, whatever the slow I/O setting.
    int readSampleNibblePair()
    {
        bus.out(base, 0xFC);
        int s1 = bus.in(base + 1);
        bus.out(base, 0xFF);
        int s2 = bus.in(base + 1);
        // Status bits 3 to 6 of the first read become bits 4 to 7, and those of the second become
        // bits 8 to 11, so the low nibble is always zero. For example, s1 = 0x28 and s2 = 0x08
        // give 0x050 | 0x100 = 0x150.
        return ((s1 << 1) & 0xF0) | ((s2 << 5) & 0xF00);
    }

    // Register-32/33 chain.
    void serialWord16(uint8_t select, uint16_t second, uint16_t first)
    {
        // The first word goes out as given, the second with marker bit 15 set.
        for (uint16_t word : {first, static_cast<uint16_t>(second | 0x8000)}) {
            writeRegister(33, 0x20);
            // Only the selected line in 0x36 goes low; select 0x04 writes 0x32.
            writeRegister(32, static_cast<uint8_t>(~select & 0x36));
            // Most significant bit first. Each bit is put on 0x10 while clock 0x20 is high, then
            // the clock drops.
            for (int bit = 15; bit >= 0; --bit) {
                uint8_t d = (word >> bit) & 1 ? 0x10 : 0;
                writeRegister(33, d | 0x20);
                writeRegister(33, d);
            }
            writeRegister(33, 0x20);
            writeRegister(32, 0x36);
        }
    }
    void serialWord10(uint8_t select, uint8_t value, bool highBit)
    {
        writeRegister(32, static_cast<uint8_t>(~select & 0x36));
        writeRegister(33, 0);
        // Bit 9 is always 0, bit 8 is the flag and bits 7 to 0 are the complemented byte; 0x3C
        // with the flag gives 0x1C3.
        int w = (~value & 0xFF) + (highBit ? 256 : 0);
        for (int bit = 9; bit >= 0; --bit) {
            uint8_t d = (w >> bit) & 1 ? 0x10 : 0;
            // Here the clock idles low and rises after each data bit, the opposite order to
            // serialWord16.
            writeRegister(33, d);
            writeRegister(33, d | 0x20);
        }
        writeRegister(32, 0x36);
        writeRegister(33, 0);
    }
    void serialByteLatched(uint8_t value, uint8_t latch)
    {
        writeRegister(32, 0x36);
        for (int bit = 7; bit >= 0; --bit) {
            uint8_t d = (value >> bit) & 1 ? 0x10 : 0;
            writeRegister(33, d);
            writeRegister(33, d | 0x20);
        }
        // After eight bits, most significant first, the latch bits are raised and dropped while
        // 0x36 stays high.
        writeRegister(32, latch | 0x36);
        writeRegister(32, 0x36);
    }
    // Register-35 shift chain.
    void shiftWord16(uint16_t word)
    {
        uint8_t c = 0;
        for (int bit = 15; bit >= 0; --bit) {
            // c survives the loop, so the latch pulse keeps the last data bit on 0x04.
            c = (word >> bit) & 1 ? 4 : 0;
            // Data goes on 0x04 with enable 0x08 held, then clock 0x02 rises. Afterwards a pulse
            // on 0x01 latches all 16 outputs.
            writeRegister(35, c | 0x08);
            writeRegister(35, c | 0x0A);
        }
        writeRegister(35, c | 0x0B);
        writeRegister(35, c | 0x0A);
    }
    void shiftDac10(uint16_t& shadow, uint8_t value, int index)
    {
        // Index 1 sends 255 - value and index 2 adds 256, so bit 8 marks the second index. Index 2
        // with 0xC8 gives 0x1C8.
        int w = (index == 1 ? 255 - value : value) + 256 * (index - 1);
        for (int bit = 9; bit >= 0; --bit) {
            // Each converter bit clears 0x10, 0x20 and 0x40, puts the data on 0x20 and shifts the
            // whole word, then shifts again with 0x10 raised. That makes 21 full shifts per call.
            shadow = static_cast<uint16_t>((shadow & 0xFF8F) | ((w >> bit) & 1 ? 0x20 : 0));
            shiftWord16(shadow);
            shadow |= 0x10;
            shiftWord16(shadow);
        }
        // 0x40 ends the load and stays set in the caller's shadow.
        shadow |= 0x40;
        shiftWord16(shadow);
    }
    // Converters bit-banged through latched bytes.
    void dac12Trigger(uint8_t mode, uint16_t second, uint16_t first)
    {
        auto L = [this](int x) { serialByteLatched(static_cast<uint8_t>(x), 128); };
        uint16_t word1 = first > 4095 ? 4095 : first;
        // A second word of 4096 or more is sent as 0x8FFF, which is 0x0FFF plus the marker bit.
        uint16_t word2 = second >= 4096 ? 0x8FFF : static_cast<uint16_t>(second | 0x8000);
        int s = (mode & 0x8F) | 0x20, d = 0;
        L(s);
        for (int bit = 15; bit >= 0; --bit) {
            d = (word1 >> bit) & 1 ? 0x10 : 0;
            L((s & 0x0F) | d | 0x20);
            s = d | (s & 0x0F);
            L(s);
        }
        L(s | 0x20);
        // Between the words 0x40 goes high, and the second word's clocked bytes clear it again.
        int t = s | 0x60;
        L(t);
        s = 0x60 | d | (t & 0x8F);
        L(s);
        for (int bit = 15; bit >= 0; --bit) {
            d = (word2 >> bit) & 1 ? 0x10 : 0;
            L((s & 0x0F) | d | 0x20);
            s = d | (s & 0x0F);
            L(s);
        }
        L(s | 0x20);
        L(s | 0x60);
    }
    void dac12Generator(uint8_t mode, uint16_t second, uint16_t first)
    {
        auto G = [this](int x) { serialByteLatched(static_cast<uint8_t>(x), 64); };
        int s = mode, d = 0;
        // The offset word always has bit 0 set, and the second word carries marker bit 15.
        for (uint16_t word : {static_cast<uint16_t>(first | 1), static_cast<uint16_t>(second | 0x8000)}) {
            // The last data bit of the previous word is carried into the framing byte.
            s = d | (s & 0x8F) | 0x30;
            G(s);
            for (int bit = 15; bit >= 0; --bit) {
                d = (word >> bit) & 1 ? 0x40 : 0;
                G((s & 0x0F) | d | 0x20);
                s = d | (s & 0x0F);
                G(s);
            }
            G(s | 0x20);
            s |= 0x30;
            G(s);
        }
    }

    // Two-wire serial memory: lines driven by the PC, or released for the memory to drive.
    void drive(int data, int clock) { writeRegister(33, static_cast<uint8_t>(0x0C | (data << 1) | clock)); }
    int release(int clock)
    {
        writeRegister(33, static_cast<uint8_t>(0x08 | clock));
        // With 0x04 cleared the memory drives data, which is read back as bit 4 of register 2.
        return (readRegister(2) >> 4) & 1;
    }
    void startCondition()
    {
        // Data falls while the clock is high; a stop is a rise under the same clock.
        drive(1, 1);
        drive(0, 1);
        drive(0, 0);
    }
    void stopCondition()
    {
        drive(0, 1);
        drive(1, 1);
    }
    // Sends a byte and returns the acknowledge bit the memory gave (0 = acknowledged).
    int sendByte(uint8_t value)
    {
        for (int bit = 7; bit >= 0; --bit) {
            int b = (value >> bit) & 1;
            drive(b, 0);
            drive(b, 1);
            drive(b, 0);
        }
        // The ninth clock is given with data released, and the acknowledge is read while the clock
        // is high.
        release(0);
        int ack = release(1);
        drive(0, 0);
        return ack;
    }
    uint8_t receiveByte(bool acknowledge)
    {
        int value = 0;
        for (int bit = 7; bit >= 0; --bit) {
            release(0);
            value = value << 1 | release(1);
            release(0);
        }
        // Every byte but the last is acknowledged, so the memory stops after count bytes.
        int a = acknowledge ? 0 : 1;
        drive(a, 0);
        drive(a, 1);
        drive(a, 0);
        return static_cast<uint8_t>(value);
    }
    std::vector<uint8_t> readSerialMemory(int address, int count = 1)
    {
        // Addresses from 256 use control byte 0xA2. Address 300 sends 0xA2, then word address 44,
        // then 0xA3 to read.
        uint8_t block = address < 256 ? 0 : 2;
        startCondition();
        sendByte(0xA0 + block);
        sendByte(static_cast<uint8_t>(address & 0xFF));
        // The address write closes with a stop before a fresh start for reading; the acknowledges
        // returned are not checked.
        stopCondition();
        startCondition();
        sendByte(0xA0 + block + 1);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) bytes.push_back(receiveByte(i + 1 < count));
        stopCondition();
        return bytes;
    }
    uint8_t readSerialByte(int address) { return readSerialMemory(address)[0]; }
};

} // namespace simtest
