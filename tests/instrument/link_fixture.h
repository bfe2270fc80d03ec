// A machine with parallel ports on the recording bus, a small stand-in instrument, and decoders of what the
// link sends, for the instrument tests.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/shared_state.h"
#include "instrument/detection.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "instrument/layer_reset.h"
#include "model/layer_reset.h"

namespace linktest {

// The instrument's side of the cable, reduced to what the link tests need: the register strobes, the
// read-select register with its status nibbles, and a 512-byte two-wire serial memory behind register 33
// (bit 0 clock, bit 1 data, bit 2 drive, bit 3 enable) and register 2 bit 4. It notes the bytes the
// memory received after each start condition.
class StandInInstrument final : public pc::ParallelPeripheral {
public:
    std::array<uint8_t, 512> memory{};
    std::array<uint8_t, 64> registers{};
    std::vector<std::vector<uint8_t>> framesReceived; // bytes the memory took in, one list per start

    void dataLines(uint8_t levels) override { data_ = levels; }
    void controlLines(uint8_t levels) override
    {
        const bool selectIn = levels & 0x08, autoFeed = levels & 0x02;
        // the latches take the data lines when a strobe ends
        if (selectIn && !lastSelectIn_) address_ = data_ & 0x3F;
        if (autoFeed && !lastAutoFeed_) write(address_, data_);
        lastSelectIn_ = selectIn;
        lastAutoFeed_ = autoFeed;
    }
    uint8_t statusLines() override
    {
        const uint8_t value = read(registers[60] & 0x3F);
        const uint8_t nibble = (data_ & 0x02) ? value >> 4 : value & 0x0F;
        return static_cast<uint8_t>(nibble << 3);
    }

private:
    enum class Phase { Idle, Receive, AckIn, Send, AckOut };

    uint8_t read(uint8_t reg) const { return reg == 2 ? static_cast<uint8_t>(sda() << 4) : registers[reg]; }
    void write(uint8_t reg, uint8_t value)
    {
        registers[reg] = value;
        if (reg == 33 && (value & 0x08)) lines(value & 0x01, (value & 0x04) ? (value >> 1) & 1 : 1);
    }
    bool sda() const { return masterSda_ && slaveSda_; }

    void lines(bool scl, bool masterSda)
    {
        if (scl_ && scl && masterSda != masterSda_) {
            masterSda_ = masterSda;
            if (!masterSda) { // start
                phase_ = Phase::Receive;
                bits_ = 0;
                byteIndex_ = 0;
                framesReceived.emplace_back();
            } else {
                phase_ = Phase::Idle;
            }
            slaveSda_ = true;
            return;
        }
        masterSda_ = masterSda;
        if (scl == scl_) return;
        scl_ = scl;
        if (scl) rising();
        else falling();
    }

    void rising()
    {
        switch (phase_) {
        case Phase::Receive:
            shift_ = static_cast<uint8_t>(shift_ << 1 | sda());
            ++bits_;
            break;
        case Phase::AckOut:
            if (sda()) phase_ = Phase::Idle; // not acknowledged: the master is done
            else { ++pointer_; phase_ = Phase::Send; bits_ = 0; }
            break;
        case Phase::Idle:
        case Phase::AckIn:
        case Phase::Send:
            break;
        }
    }

    void falling()
    {
        switch (phase_) {
        case Phase::Receive:
            if (bits_ == 8) {
                framesReceived.back().push_back(shift_);
                takeByte(shift_);
                slaveSda_ = false;
                phase_ = Phase::AckIn;
            }
            break;
        case Phase::AckIn:
            slaveSda_ = true;
            bits_ = 0;
            phase_ = reading_ ? Phase::Send : Phase::Receive;
            if (phase_ == Phase::Send) sendBit();
            break;
        case Phase::Send:
            if (bits_ < 8) sendBit();
            else { slaveSda_ = true; phase_ = Phase::AckOut; }
            break;
        case Phase::Idle:
        case Phase::AckOut:
            break;
        }
    }

    void sendBit()
    {
        slaveSda_ = (memory[pointer_ & 0x1FF] >> (7 - bits_)) & 1;
        ++bits_;
    }

    void takeByte(uint8_t byte)
    {
        if (byteIndex_++ == 0) {
            block_ = (byte >> 1) & 1;
            reading_ = byte & 1;
        } else if (byteIndex_ == 2) {
            pointer_ = static_cast<uint16_t>(block_ * 256 + byte);
        }
    }

    uint8_t data_ = 0;
    bool lastSelectIn_ = true, lastAutoFeed_ = true;
    uint8_t address_ = 0;
    bool scl_ = true, masterSda_ = true, slaveSda_ = true;
    Phase phase_ = Phase::Idle;
    int bits_ = 0, byteIndex_ = 0;
    uint8_t shift_ = 0;
    bool reading_ = false;
    int block_ = 0;
    uint16_t pointer_ = 0;
};

// Status lines that play a script, one entry per status read, then stay on the last entry.
class ScriptedStatus final : public pc::ParallelPeripheral {
public:
    std::deque<uint8_t> script;
    void dataLines(uint8_t) override {}
    void controlLines(uint8_t) override {}
    uint8_t statusLines() override
    {
        const uint8_t v = script.empty() ? 0 : script.front();
        if (script.size() > 1) script.pop_front();
        return v;
    }
};

// A machine on the virtual clock with parallel ports at the four candidate bases and a recorder on its bus.
struct LinkFixture : ::testing::Test {
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    pc::PortRecorder recorder{machine.bus};

    LinkFixture()
    {
        for (uint16_t base : kv::kCandidatePorts) machine.addParallelPort(base);
        pc::install(&machine);
        kv::resetModelLayer();
        kv::resetInstrumentLayer();
    }
    ~LinkFixture() override { pc::install(nullptr); }

    void plug(uint16_t base, pc::ParallelPeripheral* p) { machine.parallelPort(base)->plug(p); }
};

// One register write as the instrument latches it.
struct RegisterWrite {
    uint8_t address;
    uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RegisterWrite& w)
{
    return os << "[" << int(w.address) << "]=" << std::hex << int(w.value) << std::dec;
}

// The register writes in accesses to the port at base, decoded from the strobe edges.
inline std::vector<RegisterWrite> registerWrites(const std::vector<pc::PortAccess>& accesses, uint16_t base = 0x378)
{
    std::vector<RegisterWrite> writes;
    uint8_t data = 0, control = 0x04, address = 0;
    for (const auto& a : accesses) {
        if (!a.isOut) continue;
        if (a.port == base) data = a.value;
        if (a.port != base + 2) continue;
        if (a.value == 0x0C && control != 0x0C) address = data;
        if (a.value == 0x06 && control != 0x06) writes.push_back({address, data});
        control = a.value;
    }
    return writes;
}

// The values written to one register, in order.
inline std::vector<uint8_t> valuesOf(const std::vector<RegisterWrite>& writes, uint8_t address)
{
    std::vector<uint8_t> values;
    for (const auto& w : writes)
        if (w.address == address) values.push_back(w.value);
    return values;
}

} // namespace linktest
