// The serial chains behind registers 32, 33 and 35 and the converters and latches they load.
#pragma once
#include <cstdint>

namespace sim {

// Register 32: device-select lines (low selects) and latch lines (a rising line loads its latch).
inline constexpr uint8_t kSelectTrim1 = 0x02;   // channel 1 trim converter (10-bit words)
inline constexpr uint8_t kSelectWord1 = 0x04;   // channel 1 gain and offset converter (16-bit words)
inline constexpr uint8_t kSelectTrim2 = 0x10;   // channel 2 trim converter
inline constexpr uint8_t kSelectWord2 = 0x20;   // channel 2 gain and offset converter
inline constexpr uint8_t kLatchLines[4] = {0x01, 0x08, 0x40, 0x80}; // channel 1, channel 2, generator, trigger
// Register 33: the chain's data and clock lines.
inline constexpr uint8_t kChainData = 0x10;
inline constexpr uint8_t kChainClock = 0x20;
// Register 35: the shift chain's data, clock, latch and clock-enable lines.
inline constexpr uint8_t kShiftData = 0x04;
inline constexpr uint8_t kShiftClock = 0x02;
inline constexpr uint8_t kShiftLatch = 0x01;
inline constexpr uint8_t kShiftEnable = 0x08;

// Which latched byte sits on which latch line, as indexes of ConverterValues::latched.
enum LatchIndex { latchChannel1 = 0, latchChannel2 = 1, latchGenerator = 2, latchTrigger = 3 };

// A converter with two outputs; one bit of its serial word says which output the word loads.
struct DualConverter {
    uint16_t a = 0;     // value of the last word with the address bit clear
    uint16_t b = 0;     // value of the last word with the address bit set
    uint32_t loads = 0; // complete words taken so far
    bool operator==(const DualConverter&) const = default;
};

// What the converters and latches behind the chains hold now. Values are the codes the parts received.
struct ConverterValues {
    // Per channel, 16-bit words shifted on the falling clock; bit 15 addresses b. a: range gain, b: DC offset.
    DualConverter word[2];
    // Per channel, 10-bit words shifted on the rising clock; bit 8 addresses b, bits 0..7 are the code.
    // a holds trim C, b trim B. The parts take complemented codes: the trim value is 255 - code.
    DualConverter trim[2];
    // The bytes on latch lines 1, 8, 64 and 128 (LatchIndex order).
    uint8_t latched[4] = {0, 0, 0, 0};
    // 12-bit converter of the trigger levels, on latch line 128: select bit 6 (low active), clock bit 5
    // (falling edge), data bit 4. Bit 15 of its word addresses b; a and b hold the word's low 12 bits.
    DualConverter trigger;
    // 12-bit converter of the generator's offset (a) and amplitude (b), on latch line 64: select bit 4,
    // clock bit 5 (falling edge), data bit 6. Bit 15 addresses b; a and b hold the low 12 bits.
    DualConverter generator;
    // The 16 latched outputs of the register-35 shift chain.
    uint16_t shiftOutputs = 0;
    // 10-bit converter behind shift outputs 4 (clock, rising), 5 (data) and 6 (load, low while shifting);
    // bit 8 addresses b, bits 0..7 are the code.
    DualConverter shiftDac;
    bool operator==(const ConverterValues&) const = default;
};

// A serial input of one converter: shifts on one clock edge while selected and takes the last wordBits bits
// when it is deselected, provided it saw at least that many clocks; a short word is ignored.
struct SerialInput {
    int wordBits = 16;
    bool risingEdge = false;
    bool selected = false;
    bool clock = false;
    uint32_t shift = 0;
    int count = 0;
    bool operator==(const SerialInput&) const = default;
};

// Applies new line levels to a serial input. A select is seen before a clock edge of the same change and a
// deselect after it; the edge counts only if the input is selected afterwards. Returns true and the word when
// the deselect loaded one.
bool stepSerialInput(SerialInput& input, bool selected, bool clock, bool data, uint32_t& word);

// Decodes the chains from the register values the model writes into them.
class ConverterChains {
public:
    ConverterChains();
    // Register 32 or 33 has been written; both current values are passed.
    void chainLines(uint8_t register32, uint8_t register33);
    // Register 35 has been written.
    void shiftLines(uint8_t register35);
    const ConverterValues& values() const { return values_; }
    bool operator==(const ConverterChains&) const = default;
    // In the same state, however many words each converter has taken.
    bool sameExceptLoadCounts(const ConverterChains& other) const;
    // Adds to each converter's load count what `to` took more than `from`.
    void addLoadCounts(const ConverterChains& from, const ConverterChains& to);

private:
    // chainLines in full, for a change of register 32 (and the power-up levels, which chainLines takes as known).
    void clockChain(uint8_t register32, uint8_t register33);
    void latchedByteChanged(int index);
    void shiftOutputsChanged();

    ConverterValues values_;
    SerialInput word_[2], trim_[2], trigger_, generator_, shiftDac_;
    uint8_t lastRegister32_ = 0;
    bool chainClock_ = false;
    uint8_t byteShift_ = 0;     // the 8-bit register that feeds the latches
    bool shiftClock_ = false;
    bool shiftLatch_ = false;
    uint16_t wordShift_ = 0;    // the register-35 chain's shift register
};

} // namespace sim
