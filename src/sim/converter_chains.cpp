// Clocks the register-32/33 chain, the latched bytes, the register-35 shift chain and their converters.
#include "sim/converter_chains.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace sim {

namespace {

void load(DualConverter& converter, uint32_t word, uint32_t addressBit, uint32_t valueMask)
{
    uint16_t value = static_cast<uint16_t>(word & valueMask);
    if (word & addressBit)
        converter.b = value;
    else
        converter.a = value;
    ++converter.loads;
}

constexpr DualConverter ConverterValues::*kSingles[] = {&ConverterValues::trigger, &ConverterValues::generator,
                                                        &ConverterValues::shiftDac};
constexpr DualConverter (ConverterValues::*kPairs[])[2] = {&ConverterValues::word, &ConverterValues::trim};
constexpr std::size_t kConverters = std::size(kSingles) + 2 * std::size(kPairs);

// Calls f on every converter of v, always in the same order.
template <class Values, class F> void eachConverter(Values& v, F f)
{
    for (auto single : kSingles) f(v.*single);
    for (auto pair : kPairs)
        for (auto& c : v.*pair) f(c);
}

std::array<uint32_t, kConverters> loadCounts(const ConverterValues& v)
{
    std::array<uint32_t, kConverters> counts{};
    std::size_t i = 0;
    eachConverter(v, [&](const DualConverter& d) { counts[i++] = d.loads; });
    return counts;
}

} // namespace

bool ConverterChains::sameExceptLoadCounts(const ConverterChains& other) const
{
    ConverterChains c = other;
    const auto mine = loadCounts(values_);
    std::size_t i = 0;
    eachConverter(c.values_, [&](DualConverter& d) { d.loads = mine[i++]; });
    return c == *this;
}

void ConverterChains::addLoadCounts(const ConverterChains& from, const ConverterChains& to)
{
    const auto before = loadCounts(from.values_), after = loadCounts(to.values_);
    std::size_t i = 0;
    eachConverter(values_, [&](DualConverter& d) {
        d.loads += after[i] - before[i];
        ++i;
    });
}

bool stepSerialInput(SerialInput& input, bool selected, bool clock, bool data, uint32_t& word)
{
    if (selected && !input.selected) {
        input.count = 0;
        input.shift = 0;
    }
    bool edge = input.risingEdge ? (clock && !input.clock) : (!clock && input.clock);
    if (edge && selected) {
        input.shift = (input.shift << 1) | (data ? 1u : 0u);
        ++input.count;
    }
    bool loaded = !selected && input.selected && input.count >= input.wordBits;
    if (loaded) word = input.shift & ((1u << input.wordBits) - 1);
    input.selected = selected;
    input.clock = clock;
    return loaded;
}

ConverterChains::ConverterChains()
{
    for (int c = 0; c < 2; ++c) {
        word_[c] = {16, false};
        trim_[c] = {10, true};
    }
    trigger_ = {16, false};
    generator_ = {16, false};
    shiftDac_ = {10, true};
    // Power-up: every register and latch holds 0, so all selects are low but nothing has been clocked.
    clockChain(0, 0);
    latchedByteChanged(latchGenerator);
    latchedByteChanged(latchTrigger);
    shiftOutputsChanged();
}

void ConverterChains::chainLines(uint8_t register32, uint8_t register33)
{
    if (register32 != lastRegister32_) return clockChain(register32, register33);
    // With the selects and latch lines as they were nothing is loaded or latched, and the data line alone moves
    // nothing: only a clock edge shifts its bit into the byte register (rising) and into the selected inputs
    // that take that edge. This is most of a word sent.
    const bool clock = register33 & kChainClock;
    if (clock == chainClock_) return;
    const bool data = register33 & kChainData;
    if (clock) byteShift_ = static_cast<uint8_t>((byteShift_ << 1) | (data ? 1 : 0));
    chainClock_ = clock;
    const auto edge = [clock, data](SerialInput& input) {
        if (input.selected && input.risingEdge == clock) {
            input.shift = (input.shift << 1) | (data ? 1u : 0u);
            ++input.count;
        }
        input.clock = clock;
    };
    edge(word_[0]);
    edge(trim_[0]);
    edge(word_[1]);
    edge(trim_[1]);
}

void ConverterChains::clockChain(uint8_t register32, uint8_t register33)
{
    bool clock = register33 & kChainClock;
    bool data = register33 & kChainData;
    if (clock && !chainClock_) byteShift_ = static_cast<uint8_t>((byteShift_ << 1) | (data ? 1 : 0));
    chainClock_ = clock;

    const uint8_t wordSelect[2] = {kSelectWord1, kSelectWord2};
    const uint8_t trimSelect[2] = {kSelectTrim1, kSelectTrim2};
    for (int c = 0; c < 2; ++c) {
        uint32_t w = 0;
        if (stepSerialInput(word_[c], !(register32 & wordSelect[c]), clock, data, w))
            load(values_.word[c], w, 0x8000, 0x7FFF);
        if (stepSerialInput(trim_[c], !(register32 & trimSelect[c]), clock, data, w))
            load(values_.trim[c], w, 0x100, 0xFF);
    }

    for (int i = 0; i < 4; ++i) {
        bool now = register32 & kLatchLines[i];
        bool was = lastRegister32_ & kLatchLines[i];
        if (now && !was) {
            values_.latched[i] = byteShift_;
            latchedByteChanged(i);
        }
    }
    lastRegister32_ = register32;
}

void ConverterChains::latchedByteChanged(int index)
{
    uint8_t lines = values_.latched[index];
    uint32_t w = 0;
    // The channels' relay bytes drive no serial part.
    if (index == latchTrigger && stepSerialInput(trigger_, !(lines & 0x40), lines & 0x20, lines & 0x10, w))
        load(values_.trigger, w, 0x8000, 0x0FFF);
    if (index == latchGenerator && stepSerialInput(generator_, !(lines & 0x10), lines & 0x20, lines & 0x40, w))
        load(values_.generator, w, 0x8000, 0x0FFF);
}

void ConverterChains::shiftLines(uint8_t register35)
{
    bool clock = register35 & kShiftClock;
    // The clock reaches the chain only while the enable line is high.
    if (clock && !shiftClock_ && (register35 & kShiftEnable))
        wordShift_ = static_cast<uint16_t>((wordShift_ << 1) | ((register35 & kShiftData) ? 1 : 0));
    shiftClock_ = clock;
    bool latch = register35 & kShiftLatch;
    if (latch && !shiftLatch_) {
        values_.shiftOutputs = wordShift_;
        shiftOutputsChanged();
    }
    shiftLatch_ = latch;
}

void ConverterChains::shiftOutputsChanged()
{
    uint16_t out = values_.shiftOutputs;
    uint32_t w = 0;
    if (stepSerialInput(shiftDac_, !(out & 0x40), out & 0x10, out & 0x20, w)) load(values_.shiftDac, w, 0x100, 0xFF);
}

} // namespace sim
