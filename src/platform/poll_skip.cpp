// Finding a program that polls a status and skipping whole periods of its polls.
#include "platform/poll_skip.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace pc {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

uint64_t usToNs(uint64_t us) { return us >= kNever / 1000 ? kNever : us * 1000; }

// Whatever may change the program's course besides the port accesses and input polls a segment folds:
// drawing, DOS calls, interrupt handlers (a tick counted), input the host delivered.
uint64_t workOf(const Machine& m)
{
    return m.activity + m.dosCalls + m.interrupts + m.keyboard.hostEvents() + (m.mouse ? m.mouse->hostEvents() : 0) +
           (m.video ? m.video->changes() : 0);
}

} // namespace

bool PollSkip::segmentIsPoll(const ParallelPort& port, uint64_t work) const
{
    const Machine& m = machine_;
    const AccessSegment& s = m.bus.segment();
    return s.open && !s.foreign && s.base == port.base() && m.timeSteps && !m.bus.observed() &&
           m.interruptsOff == 0 && port.peripheral()->stateChanges == stateChanges_ && work == work_;
}

int PollSkip::period() const
{
    const int size = int(history_.size());
    auto at = [&](int back) -> const Segment& { return history_[size_t((newest_ - back + size) % size)]; };
    for (int p = 1; p <= kLongestPeriod && kRepeats * p <= count_; ++p) {
        bool repeats = true;
        for (int i = 0; i < (kRepeats - 1) * p && repeats; ++i) repeats = at(i).sameAccesses(at(i + p));
        if (repeats) return p;
    }
    return 0;
}

void PollSkip::skip(int segments)
{
    Machine& m = machine_;
    Segment sum;
    const int size = int(history_.size());
    // The status read in all the periods compared must be the one read now: each read's promise must still hold.
    uint64_t steadyUntilUs = std::numeric_limits<uint64_t>::max();
    for (int i = 0; i < kRepeats * segments; ++i) {
        const Segment& s = history_[size_t((newest_ - i + size) % size)];
        steadyUntilUs = std::min(steadyUntilUs, s.steadyUntilUs);
        if (i >= segments) continue;
        sum.accesses += s.accesses;
        sum.ns += s.ns;
        sum.inputPolls += s.inputPolls;
    }
    // Keys already waiting may be taken by the polls: only the host's events are known in advance.
    if (sum.ns == 0 || m.keyboard.pending() != 0) return;
    const uint64_t now = m.virtualClock->nowNs();
    uint64_t limit = std::min(usToNs(steadyUntilUs), m.timer.dueAtNs());
    limit = std::min(limit, m.host ? usToNs(m.host->nextEventUs()) : kNever);
    if (limit <= now + 1) return;
    // Every access, service call and input poll of a skipped period happens no later than the period's end,
    // which must come before the limit.
    const uint64_t periods = (limit - 1 - now) / sum.ns;
    if (periods == 0) return;
    m.virtualClock->advanceNs(periods * sum.ns);
    m.bus.countSkippedAccesses(periods * sum.accesses);
    m.inputPolls += periods * sum.inputPolls;
}

void PollSkip::begin(const ParallelPort& port, uint64_t work)
{
    Machine& m = machine_;
    m.bus.segment().begin(port.base());
    accesses_ = m.bus.accessCount();
    startNs_ = m.virtualClock->nowNs();
    inputPolls_ = m.inputPolls;
    stateChanges_ = port.peripheral()->stateChanges;
    work_ = work;
}

void PollSkip::statusRead(ParallelPort& port, uint8_t /*value: folded into the segment*/)
{
    Machine& m = machine_;
    // Without a promise of the peripheral no poll is skipped, and none is watched.
    const uint64_t steadyUntilUs = port.peripheral()->statusSteadyUntilUs();
    if (usToNs(steadyUntilUs) <= m.virtualClock->nowNs()) {
        count_ = 0;
        m.bus.segment().open = false;
        return;
    }
    const uint64_t work = workOf(m);
    if (segmentIsPoll(port, work)) {
        const AccessSegment& s = m.bus.segment();
        newest_ = (newest_ + 1) % int(history_.size());
        history_[size_t(newest_)] = {s.fold, s.calls, m.bus.accessCount() - accesses_, m.virtualClock->nowNs() - startNs_,
                                     m.inputPolls - inputPolls_, steadyUntilUs};
        count_ = std::min(count_ + 1, int(history_.size()));
        if (const int p = period()) skip(p);
    } else {
        count_ = 0;
    }
    begin(port, work);
}

} // namespace pc
