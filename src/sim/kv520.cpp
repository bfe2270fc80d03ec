// The cable end of the KV520: strobe decoding, the register file and the nibble read path.
#include "sim/kv520.h"

#include "platform/clock.h"

namespace sim {

namespace {

SerialMemoryImage imageFor(const Kv520Options& options, const CalibrationWords& words)
{
    SerialMemoryImage image{};
    switch (options.memory) {
    case MemoryContent::calibrated: image = serialiseCalibration(words); break;
    case MemoryContent::withoutPresence:
        image = serialiseCalibration(words);
        image[memoryMap::presence] = 0x55;
        break;
    case MemoryContent::blank: image.fill(0xFF); break;
    case MemoryContent::corrupt: image = corruptImage(options.corruptSeed); break;
    }
    return image;
}

} // namespace

Kv520::Kv520(const pc::Clock& clock, const Kv520Options& options)
    : clock_(clock),
      options_(options),
      calibration_(unitCalibration(options.serialNumber, options.identification)),
      memory_(imageFor(options_, calibration_)),
      samples_(powerUpSampleMemory())
{
    if (options_.strobeHoldWrites < 1) options_.strobeHoldWrites = 1;
}

bool Kv520::strobeEnds(Strobe& strobe, bool asserted)
{
    bool ended = false;
    if (asserted) {
        ++strobe.heldWrites;
    } else if (strobe.asserted) {
        ended = strobe.heldWrites >= options_.strobeHoldWrites;
        if (!ended) ++lostStrobes_;
        strobe.heldWrites = 0;
    }
    strobe.asserted = asserted;
    return ended;
}

void Kv520::controlLines(uint8_t levels)
{
    // Both strobes take the data lines when they end, so the value is whatever the lines settled to while
    // the strobe was held, however often the program repeated its writes.
    if (strobeEnds(addressStrobe_, !(levels & kAddressStrobeLine))) address_ = data_ & (kRegisterCount - 1);
    if (strobeEnds(dataStrobe_, !(levels & kDataStrobeLine))) writeRegister(address_, data_);
}

void Kv520::dataLines(uint8_t levels)
{
    bool clockFalls = (data_ & kReadClockLine) && !(levels & kReadClockLine);
    data_ = levels;
    if (clockFalls && bulkRead()) clockSampleRead(samples_, registers_[reg::readSelect] & 1 ? 0 : 1);
}

uint8_t Kv520::statusLines()
{
    uint8_t value = bulkRead() ? samples_.output : readableRegister(registers_[reg::readSelect]);
    uint8_t nibble = (data_ & kHighNibbleLine) ? value >> 4 : value & 0x0F;
    // The busy pin is not wired and idles high.
    return static_cast<uint8_t>(0x80 | (nibble << 3));
}

uint8_t Kv520::readableRegister(int address) const
{
    address &= kRegisterCount - 1;
    switch (address) {
    case reg::status: {
        uint8_t status = 0;
        if (running_ || options_.neverFinishes) status |= kStatusBusy;
        if (samples_.wrapped) status |= kStatusWrapped;
        if (memory_.dataLine()) status |= kMemoryDataIn;
        return status;
    }
    case reg::addressHigh: return static_cast<uint8_t>(samples_.address >> 8);
    case reg::addressLow: return static_cast<uint8_t>(samples_.address & 0xFF);
    default: return registers_[address];
    }
}

void Kv520::writeRegister(int address, uint8_t value)
{
    registers_[address] = value;
    switch (address) {
    case reg::chainSelect:
        chains_.chainLines(registers_[reg::chainSelect], registers_[reg::chainData]);
        break;
    case reg::chainData:
        chains_.chainLines(registers_[reg::chainSelect], registers_[reg::chainData]);
        memory_.lines(value);
        break;
    case reg::shiftChain: chains_.shiftLines(value); break;
    case reg::acquisition:
        // Until the acquisition engine runs, a run ends as soon as it starts.
        if (value == kAcquisitionStop || value == kAcquisitionRun || value == kAcquisitionPositionRun) running_ = false;
        break;
    default: break;
    }
}

} // namespace sim
