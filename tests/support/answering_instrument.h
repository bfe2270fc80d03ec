// An instrument reduced to what the acquisition's control flow needs: it latches register writes, reports
// them, answers register reads from fixed values and serves one constant sample in a bulk read. It never
// samples anything; tests that need physics plug the hardware model instead.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "platform/ports.h"

namespace kvtest {

class AnsweringInstrument final : public pc::ParallelPeripheral {
public:
    std::array<uint8_t, 64> registers{};                 // the values last written
    uint8_t status = 0x40;                               // register 2 as read: finished (bit 7 clear), wrapped
    uint16_t address = 0x2000;                           // the sample address counter as read (registers 3, 4)
    uint8_t sample = 0x80;                               // the converter value of every sample read
    int16_t channel2Sample = -1;                         // channel 2's value when not -1 (register 60 = 0)
    std::function<void(uint8_t reg, uint8_t value)> onWrite; // every register write, after it was latched

    void dataLines(uint8_t levels) override { data_ = levels; }
    void controlLines(uint8_t levels) override
    {
        const bool selectIn = levels & 0x08, autoFeed = levels & 0x02;
        if (selectIn && !lastSelectIn_) address_ = data_ & 0x3F;
        if (autoFeed && !lastAutoFeed_) {
            registers[address_] = data_;
            if (onWrite) onWrite(address_, data_);
        }
        lastSelectIn_ = selectIn;
        lastAutoFeed_ = autoFeed;
    }
    uint8_t statusLines() override
    {
        const bool bulkRead = registers[61] == 0x47;
        const uint8_t bulk = registers[60] == 0 && channel2Sample >= 0 ? uint8_t(channel2Sample) : sample;
        const uint8_t value = bulkRead ? bulk : read(registers[60] & 0x3F);
        const uint8_t nibble = (data_ & 0x02) ? value >> 4 : value & 0x0F;
        return static_cast<uint8_t>(nibble << 3);
    }

private:
    uint8_t read(uint8_t reg) const
    {
        switch (reg) {
        case 2: return status;
        case 3: return static_cast<uint8_t>(address >> 8);
        case 4: return static_cast<uint8_t>(address & 0xFF);
        default: return registers[reg];
        }
    }
    uint8_t data_ = 0;
    bool lastSelectIn_ = true, lastAutoFeed_ = true;
    uint8_t address_ = 0;
};

} // namespace kvtest
