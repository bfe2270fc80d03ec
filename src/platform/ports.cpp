// Port bus dispatch, the access recorder and the standard parallel port.
#include "platform/ports.h"

#include <algorithm>

#include "platform/clock.h"

namespace pc {

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* device)
{
    ranges_.push_back({first, last, device});
}

void PortBus::detach(PortDevice* device)
{
    std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
}

PortDevice* PortBus::find(uint16_t port) const
{
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (port >= it->first && port <= it->last) return it->device;
    return nullptr;
}

uint8_t PortBus::in(uint16_t port)
{
    clock_.chargePortAccess();
    ++accessCount_;
    PortDevice* device = find(port);
    uint8_t value = device ? device->in(port) : 0xFF;
    if (observer_) observer_({clock_.nowUs(), false, port, value});
    return value;
}

void PortBus::out(uint16_t port, uint8_t value)
{
    clock_.chargePortAccess();
    ++accessCount_;
    if (PortDevice* device = find(port)) device->out(port, value);
    if (observer_) observer_({clock_.nowUs(), true, port, value});
}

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
    if (peripheral_) {
        peripheral_->dataLines(data_);
        peripheral_->controlLines(controlLevels(control_));
    }
}

uint8_t ParallelPort::in(uint16_t port)
{
    switch (port - base_) {
    case 0: return data_;
    case 1: return statusRegister(peripheral_ ? peripheral_->statusLines() : 0xFF);
    case 2: return static_cast<uint8_t>(0xE0 | (control_ & 0x1F));
    default: return 0xFF;
    }
}

void ParallelPort::out(uint16_t port, uint8_t value)
{
    switch (port - base_) {
    case 0:
        data_ = value;
        if (peripheral_) peripheral_->dataLines(value);
        break;
    case 2:
        control_ = value;
        if (peripheral_) peripheral_->controlLines(controlLevels(value));
        break;
    default: break;
    }
}

} // namespace pc
