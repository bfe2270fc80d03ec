// The PC speaker as a tone frequency or silence; the host plays it, tests read its history.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pc {

struct ToneChange {
    uint64_t timeUs;
    uint32_t frequencyHz; // 0 = silence
    bool operator==(const ToneChange&) const = default;
};

class Speaker {
public:
    // Called by the timer whenever gate, enable or channel 2 divisor change.
    void set(uint64_t timeUs, uint32_t frequencyHz);
    uint32_t frequencyHz() const;
    std::vector<ToneChange> history() const;
    void clearHistory();

private:
    mutable std::mutex mutex_;
    uint32_t frequencyHz_ = 0;
    std::vector<ToneChange> history_;
};

} // namespace pc
