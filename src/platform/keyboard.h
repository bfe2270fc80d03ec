// The keyboard as DOS and the BIOS present it: a type-ahead buffer of (character, scan code) words and the
// shift flags. The host feeds it, possibly from another thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace pc {

// One BIOS buffer entry. Extended keys (F1, arrows, Alt+letter) have character 0.
struct KeyStroke {
    uint8_t character;
    uint8_t scanCode;
    bool operator==(const KeyStroke&) const = default;
};

// BIOS shift-flag bits (byte 40h:17h).
enum ShiftFlag : uint8_t {
    kRightShift = 0x01,
    kLeftShift = 0x02,
    kCtrl = 0x04,
    kAlt = 0x08,
    kScrollLock = 0x10,
    kNumLock = 0x20,
    kCapsLock = 0x40,
    kInsert = 0x80,
};

class Keyboard {
public:
    // Host side. A full buffer (15 entries, as the BIOS's) drops the key and returns false.
    bool push(KeyStroke key);
    // Shift flags as they are now; a key pushed carries no flags of its own, so the host sets the flags
    // before it pushes a key and clears them after the program has read it.
    void setShiftFlags(uint8_t flags);

    // DOS side (INT 21h): AH = 0Bh and AH = 08h. read() on an empty buffer returns 0 with nothing
    // consumed; callers wait through the machine, which idles until a key arrives.
    bool dosCharReady();
    uint8_t dosReadChar();
    // BIOS side: the shift flags (INT 16h AH = 02h) and the buffer pointers of the data area.
    uint8_t shiftFlags();
    bool biosBufferEmpty();
    // Removes and returns the oldest entry as INT 16h AH = 00h would; {0, 0} when empty.
    KeyStroke biosReadKey();
    // INT 16h AH = 01h: the oldest entry (the rest of a key half read through DOS first) without removing
    // it; false when nothing is waiting.
    bool biosPeekKey(KeyStroke& key);
    size_t pending();
    // Keys and shift flags the host has delivered so far (any thread may ask).
    uint64_t hostEvents() const { return hostEvents_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> hostEvents_{0};
    std::mutex mutex_;
    std::deque<KeyStroke> buffer_;
    uint8_t shiftFlags_ = kNumLock;
    int pendingScan_ = -1; // second byte of an extended key read through DOS
};

} // namespace pc
