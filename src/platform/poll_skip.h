// Skipping polls nobody could tell apart: a program waiting on a peripheral's status, on a virtual clock.
//
// A program that polls a status the peripheral will not change before a time it knows (the end of a run)
// makes the same accesses with the same answers again and again. The watcher cuts the accesses into segments
// at each watched status read, and once the last few segments repeat a period of one or more of them, it moves
// the clock, the access count and the input poll count on by as many whole periods as end before anything
// could differ: the peripheral's promise, the next timer tick, the host's next event. The program then makes
// its next poll exactly when, and reads exactly what, it would have after polling through them all.
#pragma once
#include <array>
#include <cstdint>

#include "platform/ports.h"

namespace pc {

struct Machine;

class PollSkip final : public PollWatcher {
public:
    explicit PollSkip(Machine& machine) : machine_(machine) {}
    void statusRead(ParallelPort& port, uint8_t value) override;

private:
    // One segment: the accesses from one watched status read to the next, that read included.
    struct Segment {
        uint64_t fold = 0;
        uint32_t calls = 0;
        uint64_t accesses = 0;
        uint64_t ns = 0;
        uint64_t inputPolls = 0;
        // What the peripheral promised at the segment's read: its status as it was then until this time.
        uint64_t steadyUntilUs = 0;
        bool sameAccesses(const Segment& o) const
        {
            return fold == o.fold && calls == o.calls && accesses == o.accesses && ns == o.ns && inputPolls == o.inputPolls;
        }
    };
    static constexpr int kLongestPeriod = 8; // segments
    // Periods seen alike before the polls count as a loop: a few reads of the same status one after another
    // may be straight-line code, a wait goes on.
    static constexpr int kRepeats = 3;
    // Whether the segment now ending saw nothing but accesses to its port: no drawing, no DOS call, no
    // change of the peripheral's state, interrupts on.
    bool segmentIsPoll(const ParallelPort& port, uint64_t work) const;
    // The segments in one period of the latest history, 0 when the history repeats none.
    int period() const;
    void skip(int segments);
    void begin(const ParallelPort& port, uint64_t work);

    Machine& machine_;
    std::array<Segment, kRepeats * kLongestPeriod> history_{}; // ring of the latest segments
    int count_ = 0;                                     // segments in the ring (at most its size)
    int newest_ = -1;
    // Where the open segment began.
    uint64_t accesses_ = 0, startNs_ = 0, inputPolls_ = 0, stateChanges_ = 0, work_ = 0;
};

} // namespace pc
