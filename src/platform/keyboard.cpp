// Keyboard buffer and the DOS two-byte convention for extended keys.
#include "platform/keyboard.h"

namespace pc {

// Counted before the lock and before the capacity check, so hostEvents also includes keys that are
// dropped because 15 are already waiting.
bool Keyboard::push(KeyStroke key)
{
    hostEvents_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (buffer_.size() >= 15) return false;
    buffer_.push_back(key);
    return true;
}

void Keyboard::setShiftFlags(uint8_t flags)
{
    hostEvents_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    shiftFlags_ = flags;
}

bool Keyboard::dosCharReady()
{
    std::lock_guard lock(mutex_);
    return pendingScan_ >= 0 || !buffer_.empty();
}

// An extended key (character 0 or 0xE0) is returned over two calls: first 0, then its scan code,
// which is held in pendingScan_. A held scan code is returned before anything in the buffer.
uint8_t Keyboard::dosReadChar()
{
    std::lock_guard lock(mutex_);
    if (pendingScan_ >= 0) {
        uint8_t scan = uint8_t(pendingScan_);
        pendingScan_ = -1;
        return scan;
    }
    if (buffer_.empty()) return 0;
    KeyStroke key = buffer_.front();
    buffer_.pop_front();
    if (key.character == 0 || key.character == 0xE0) {
        pendingScan_ = key.scanCode;
        return 0;
    }
    return key.character;
}

uint8_t Keyboard::shiftFlags()
{
    std::lock_guard lock(mutex_);
    return shiftFlags_;
}

bool Keyboard::biosBufferEmpty()
{
    std::lock_guard lock(mutex_);
    return buffer_.empty();
}

KeyStroke Keyboard::biosReadKey()
{
    std::lock_guard lock(mutex_);
    // Ignores any scan code held by a half-read DOS key and reads only the buffer.
    if (buffer_.empty()) return {0, 0};
    KeyStroke key = buffer_.front();
    buffer_.pop_front();
    return key;
}

bool Keyboard::biosPeekKey(KeyStroke& key)
{
    std::lock_guard lock(mutex_);
    if (pendingScan_ >= 0) {
        key = {0, uint8_t(pendingScan_)};
        return true;
    }
    if (buffer_.empty()) return false;
    key = buffer_.front();
    return true;
}

// A held scan code counts as one more entry.
size_t Keyboard::pending()
{
    std::lock_guard lock(mutex_);
    return buffer_.size() + (pendingScan_ >= 0 ? 1 : 0);
}

} // namespace pc
