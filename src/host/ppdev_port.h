// A real parallel port through Linux ppdev, standing on the virtual bus where the PC's port would be.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ports.h"

namespace host {

// Claims the port exclusively for the life of the object; register values pass through unchanged
// (the port hardware does the inversions of the control and busy lines, as on the PC).
class PpdevPort final : public pc::PortDevice {
public:
    explicit PpdevPort(uint16_t base) : base_(base) {}
    ~PpdevPort() override;
    // Opens and claims the device; on failure returns a message saying what to do.
    std::string open(const std::string& devicePath);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

private:
    uint16_t base_;
    int fd_ = -1;
    uint8_t data_ = 0;
    uint8_t control_ = 0x0C;
};

} // namespace host
