// Port bus dispatch, the access recorder and the standard parallel port.
#include "platform/ports.h"

#include <algorithm>
#include <stdexcept>

#include "platform/clock.h"

namespace pc {

// virtualClock_ is null unless the clock is a VirtualClock; steppedPort then gives nullptr, so
// runSequence and the step calls, which dereference it, are reached only with a virtual clock.
PortBus::PortBus(Clock& clock) : clock_(clock), virtualClock_(dynamic_cast<VirtualClock*>(&clock)) {}

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* device)
{
    // Appending puts the newest range last, where find's backward scan meets it first; the table
    // is rebuilt so tabled addresses see the change at once.
    ranges_.push_back({first, last, device});
    rebuildTable();
}

void PortBus::detach(PortDevice* device)
{
    // Drops every range of the device, including repeated attachments.
    std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
    rebuildTable();
}

PortDevice* PortBus::find(uint16_t port) const
{
    // Newest first: after attaching A at 378h..37Ah and then B at 378h alone, 378h finds B and
    // 379h still finds A.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (port >= it->first && port <= it->last) return it->device;
    return nullptr;
}

void PortBus::rebuildTable()
{
    for (uint16_t port = 0; port < kTableSize; ++port) {
        PortDevice* device = find(port);
        // The ParallelPort pointer is set only when the device is one, letting in and out call it
        // directly.
        table_[port] = {device, dynamic_cast<ParallelPort*>(device)};
    }
}

void PortBus::setObserver(std::function<void(const PortAccess&)> observer)
{
    observer_ = std::move(observer);
    // in and out test this flag instead of the std::function; an empty function switches
    // notification off.
    observed_ = static_cast<bool>(observer_);
}

void PortBus::notify(bool isOut, uint16_t port, uint8_t value) { observer_({clock_.nowUs(), isOut, port, value}); }

PortRecorder::PortRecorder(PortBus& bus) : bus_(bus)
{
    // The bus holds one observer, so a second recorder replaces the first; the destructor empties
    // it so the bus never calls into a destroyed recorder.
    bus_.setObserver([this](const PortAccess& a) { accesses_.push_back(a); });
}

PortRecorder::~PortRecorder() { bus_.setObserver({}); }

std::vector<PortAccess> PortRecorder::outs() const
{
    std::vector<PortAccess> result;
    std::copy_if(accesses_.begin(), accesses_.end(), std::back_inserter(result),
                 [](const PortAccess& a) { return a.isOut; });
    return result;
}

void PortBus::runSequence(ParallelPort& parallel, PortSequence& q, uint64_t deadlineNs)
{
    // The instrument's busiest path: the sequence's state is kept in locals and written back on return.
    VirtualClock& clock = *virtualClock_;
    // At least 1 ns, so the rounding division below never divides by zero.
    const uint64_t stepNs = std::max<uint64_t>(1, clock.portAccessNs());
    const std::span<const PortStep> steps = q.steps;
    const uint32_t times = q.times;
    // Progress is copied into locals; stop writes them back so the next call resumes at the same
    // round, step, partial run and read slot.
    uint32_t round = q.round, made = q.made;
    size_t step = q.step, read = q.read;
    auto stop = [&] {
        q.round = round;
        q.step = step;
        q.made = made;
        q.read = read;
    };
    for (; round < q.rounds; ++round, step = 0) {
        for (; step < steps.size(); ++step) {
            // While no poll is being folded, the peripheral makes what it can of the rest of the round itself.
            if (made == 0 && !segment_.open) {
                const SequenceMade k = parallel.makeSequence(steps.subspan(step), times, clock, deadlineNs, q.reads.subspan(read));
                if (k.steps > 0) {
                    read += k.reads;
                    accessCount_ += uint64_t(k.steps) * times;
                    steppedAccesses_ += uint64_t(k.steps) * times;
                    step += k.steps;
                    // The peripheral finished the round: leave the step loop so the round advances
                    // and step restarts at 0.
                    if (step == steps.size()) break;
                }
            }
            const PortStep s = steps[step];
            const uint16_t port = uint16_t(q.base + uint16_t(s.reg));
            const uint64_t now = clock.nowNs();
            if (now >= deadlineNs) [[unlikely]]
                return stop();
            // Access i of a run looks at the clock i accesses after the first.
            uint32_t n = times - made;
            if (n > 1 && now + uint64_t(n - 1) * stepNs >= deadlineNs) [[unlikely]]
                n = uint32_t((deadlineNs - now + stepNs - 1) / stepNs);
            if (s.isIn) {
                if (read == q.reads.size()) [[unlikely]]
                    throw std::length_error("port sequence: no room for the values read");
                const uint8_t value = stepIn(parallel, port, n);
                // Only the call that completes the run stores its value, which is the last read of
                // the run.
                if (made + n == times) q.reads[read] = value;
            } else {
                stepOut(parallel, port, s.value, n);
            }
            made += n;
            // A run cut by the deadline keeps made so the next call makes only the rest.
            if (made < times) [[unlikely]]
                return stop();
            made = 0;
            // The read slot advances only after a read step completes.
            read += s.isIn;
        }
    }
    stop();
}

SequenceMade ParallelPort::makeSequence(std::span<const PortStep> steps, uint32_t times, VirtualClock& clock,
                                        uint64_t deadlineNs, std::span<uint8_t> reads)
{
    const SequenceMade made = peripheral_->makeSequence(steps, times, clock, deadlineNs, reads);
    // -1 means the peripheral wrote no such register; otherwise the port's latch follows, so later
    // reads and a newly plugged peripheral see the written value.
    if (made.data >= 0) data_ = uint8_t(made.data);
    if (made.control >= 0) control_ = uint8_t(made.control);
    return made;
}

void ParallelPort::plug(ParallelPeripheral* peripheral)
{
    peripheral_ = peripheral;
    // takesRuns is asked once here and cached for steppedPort.
    takesRuns_ = peripheral_ && peripheral_->takesRuns();
    if (peripheral_) {
        peripheral_->dataLines(data_);
        // The new peripheral receives the current lines at once; with the initial control 0Ch that
        // is levels (0Ch ^ 0Bh) & 0Fh = 07h.
        peripheral_->controlLines(controlLevels(control_));
    }
}

} // namespace pc
