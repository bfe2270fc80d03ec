// Port bus dispatch, the access recorder and the standard parallel port.
#include "platform/ports.h"

#include <algorithm>

#include "platform/clock.h"

namespace pc {

PortBus::PortBus(Clock& clock) : clock_(clock), virtualClock_(dynamic_cast<VirtualClock*>(&clock)) {}

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* device)
{
    ranges_.push_back({first, last, device});
    rebuildTable();
}

void PortBus::detach(PortDevice* device)
{
    std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
    rebuildTable();
}

PortDevice* PortBus::find(uint16_t port) const
{
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (port >= it->first && port <= it->last) return it->device;
    return nullptr;
}

void PortBus::rebuildTable()
{
    for (uint16_t port = 0; port < kTableSize; ++port) {
        PortDevice* device = find(port);
        table_[port] = {device, dynamic_cast<ParallelPort*>(device)};
    }
}

void PortBus::setObserver(std::function<void(const PortAccess&)> observer)
{
    observer_ = std::move(observer);
    observed_ = static_cast<bool>(observer_);
}

bool PortBus::outRun(uint16_t port, uint8_t value, uint32_t times)
{
    if (!virtualClock_ || observed_ || port >= kTableSize) return false;
    ParallelPort* parallel = table_[port].parallel;
    if (!parallel || !parallel->takesRuns()) return false;
    virtualClock_->chargePortAccess();
    parallel->outRun(port, value, times);
    virtualClock_->chargePortAccesses(times - 1);
    accessCount_ += times;
    if (segment_.open) segment_.note(port, true, value, times);
    return true;
}

bool PortBus::inRun(uint16_t port, uint32_t times, uint8_t& value)
{
    if (!virtualClock_ || observed_ || port >= kTableSize) return false;
    ParallelPort* parallel = table_[port].parallel;
    if (!parallel || !parallel->takesRuns()) return false;
    virtualClock_->chargePortAccesses(times);
    accessCount_ += times;
    value = parallel->ParallelPort::in(port);
    if (segment_.open) segment_.note(port, false, value, times);
    if (pollWatcher_ && parallel->watchedStatus(port)) pollWatcher_->statusRead(*parallel, value);
    return true;
}

void PortBus::notify(bool isOut, uint16_t port, uint8_t value) { observer_({clock_.nowUs(), isOut, port, value}); }

PortRecorder::PortRecorder(PortBus& bus) : bus_(bus)
{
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

void ParallelPort::outRun(uint16_t port, uint8_t value, uint32_t times)
{
    switch (port - base_) {
    case 0:
        data_ = value;
        peripheral_->dataLinesRun(value, times);
        break;
    case 2:
        control_ = value;
        peripheral_->controlLinesRun(controlLevels(value), times);
        break;
    default: break;
    }
}

void ParallelPort::plug(ParallelPeripheral* peripheral)
{
    peripheral_ = peripheral;
    if (peripheral_) {
        peripheral_->dataLines(data_);
        peripheral_->controlLines(controlLevels(control_));
    }
}

} // namespace pc
