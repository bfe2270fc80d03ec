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

void ParallelPort::plug(ParallelPeripheral* peripheral)
{
    peripheral_ = peripheral;
    takesRuns_ = peripheral_ && peripheral_->takesRuns();
    if (peripheral_) {
        peripheral_->dataLines(data_);
        peripheral_->controlLines(controlLevels(control_));
    }
}

} // namespace pc
