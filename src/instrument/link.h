// The instrument link: register writes and reads, the serial chains and the sample read over the parallel port.
//
// The instrument has no intelligence on the link. The program reaches a file of 8-bit registers (0..63)
// by strobing addresses and values on the data lines, reads a register back as two nibbles on the status
// lines, and clocks serial chains bit by bit through registers 32, 33 and 35. Every operation here is
// synchronous, works on the port at instrumentLink.port, returns after its last port access and leaves
// the control register idle (04h). With instrumentLink.slowIo set, every port access is made 10 times in a row
// (the last value read counts), except in readSamples and skipSamples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

// Offsets of the parallel port's registers from instrumentLink.port.
inline constexpr uint16_t kDataRegister = 0;
inline constexpr uint16_t kStatusRegister = 1;
inline constexpr uint16_t kControlRegister = 2;

// Control register values. Strobe, auto-feed and select-in are inverted at the connector, initialise is not.
inline constexpr uint8_t kControlIdle = 0x04;        // every strobe pulse returns here
inline constexpr uint8_t kControlAddressStrobe = 0x0C; // select-in low: the data lines carry a register address
inline constexpr uint8_t kControlDataStrobe = 0x06;  // auto-feed low: the data lines carry a register value
inline constexpr uint8_t kControlAtExit = 0x0D;      // written by the exit procedure

// How often a port access is made while instrumentLink.slowIo is set.
inline constexpr int kSlowIoRepeat = 10;

// Register 60: the instrument puts the register written here onto the status nibbles.
inline constexpr uint8_t kReadSelectRegister = 0x3C;

// The program image keeps instrumentPort's built-in value right behind a length-prefixed marker, low byte
// first, so that an installation step can find the marker in the executable and patch the port:
//   offset 0       length byte 10
//   offsets 1..10  "QK/RM_PORT"
//   offsets 11..12 port base, low byte first
inline constexpr size_t kPortMarkerTextSize = 10;
inline constexpr size_t kPortMarkerValueOffset = 1 + kPortMarkerTextSize;
inline constexpr size_t kPortMarkerSize = kPortMarkerValueOffset + 2;
static_assert(kPortMarkerSize == 13);
// Volatile so that the value is read from the image at run time and a patched executable takes effect.
extern const volatile uint8_t portMarker[kPortMarkerSize];

// The port base stored behind the marker in this program image (378h unless patched). Gives
// instrumentLink.port its initial value.
uint16_t builtInInstrumentPort();

// Where and how the link talks to the instrument.
struct LinkState {
    uint16_t port = builtInInstrumentPort(); // base I/O address of the instrument's parallel port
    bool slowIo = false;                      // repeat every link port access kSlowIoRepeat times
};
extern LinkState instrumentLink;

// For the installation step: finds the marker in an executable image and writes port behind it.
// Returns false, changing nothing, when the image holds no marker.
bool patchPortMarker(std::span<uint8_t> image, uint16_t port);
// The port value behind the first marker of image, or -1 when there is none.
int32_t portInImage(std::span<const uint8_t> image);

// Runs work, a stretch of program code whose only service calls are the link's, with the accesses of its
// register writes and chain operations collected and made in one sequence at its end, or before a read that
// needs its value: the accesses, their order and their times are those of the operations one by one. An
// exception ends the sequence and drops what was collected and not made: a link operation throws only when
// the program ends, at the access where it would have ended one by one.
void beginOneSequence();
void endOneSequence(bool make);
template <class Work> void inOneSequence(Work&& work)
{
    beginOneSequence();
    try {
        work();
    } catch (...) {
        endOneSequence(false);
        throw;
    }
    endOneSequence(true);
}

// Writes value into instrument register address (0..63): 6 port writes.
void writeRegister(uint8_t address, uint8_t value);
// Reads instrument register address through the read-select register: 8 port writes and 2 status reads.
// An absent instrument typically gives FFh or 00h.
uint8_t readRegister(uint8_t address);

// Register-32/33 chain (register 32: select lines driven low and latch lines fired high; register 33:
// bit 4 serial data, bit 5 serial clock).
// Sends first (bit 15 as given) and then second (bit 15 forced to 1) to the converter chosen by select.
void serialWord16(uint8_t select, uint16_t second, uint16_t first);
// Sends the 10-bit word (NOT value) + (highBit ? 256 : 0) to the converter chosen by select.
void serialWord10(uint8_t select, uint8_t value, bool highBit);
// Shifts value into the chain and pulses the latch lines of latch.
void serialByteLatched(uint8_t value, uint8_t latch);

// Register-35 shift chain (bit 2 data, bit 1 clock, bit 0 latch, bit 3 held high while shifting).
// Shifts word in from bit 15 down and latches it onto the chain's 16 outputs.
void shiftWord16(uint16_t word);
// Clocks a 10-bit converter word through outputs 5 (data), 4 (clock) and 6 (load) of the shift chain.
// shadow holds the chain's other outputs; the caller keeps it between calls. index 1 sends 255 - value,
// index 2 sends value + 256.
void shiftDac10(uint16_t& shadow, uint8_t value, int index);

// The trigger-level converter, bit-banged through the byte latched by latch line 128: first (limited to
// 4095), then second with bit 15 set (8FFFh when second is 4096 or more). mode supplies the byte's other lines.
void dac12Trigger(uint8_t mode, uint16_t second, uint16_t first);
// The generator converter, bit-banged through the byte latched by latch line 64: first OR 1, then
// second with bit 15 set.
void dac12Generator(uint8_t mode, uint16_t second, uint16_t first);

// Reads one byte (address 0..511) of the instrument's two-wire serial memory through register 33 (bit 0
// clock, bit 1 data out, bit 2 data drive enable, bit 3 memory enable) and register 2 bit 4 (data in).
// Acknowledges are clocked but not checked: an absent instrument gives whatever the status lines show.
uint8_t readSerialMemory(uint16_t address);

// The bulk sample read, the instrument already in read mode: for each sample, moves the instrument's read
// pointer on by one and takes the sample into bits 4..11 (0..4080 in steps of 16, centre 2048). Two port
// writes and two status reads a sample, never repeated for slow I/O; leaves the data register at FFh.
void readSamples(std::span<uint16_t> samples);

// Moves the read pointer on by count samples without taking them: two port writes a sample, never
// repeated for slow I/O; leaves the data register at FFh.
void skipSamples(int32_t count);

} // namespace kv
