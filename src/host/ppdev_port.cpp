// ppdev register access: data, status and control through ioctl, nothing buffered.
#include "host/ppdev_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host {

PpdevPort::~PpdevPort()
{
    if (fd_ >= 0) {
        // The claim is released before the descriptor is closed.
        ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
}

std::string PpdevPort::open(const std::string& devicePath)
{
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        int err = errno;
        std::string msg = "cannot open " + devicePath + ": " + std::strerror(err);
        if (err == EACCES) msg += " (add yourself to the group that owns it, usually 'lp', and log in again)";
        if (err == ENOENT) msg += " (load the ppdev module: modprobe ppdev)";
        return msg;
    }
    // PPEXCL has to come before PPCLAIM. On failure fd_ goes back to -1, so the destructor and
    // every register access skip the device.
    if (ioctl(fd_, PPEXCL) != 0 || ioctl(fd_, PPCLAIM) != 0) {
        std::string msg = "cannot claim " + devicePath + ": " + std::strerror(errno) +
                          " (is a printer daemon or another program using the port?)";
        ::close(fd_);
        fd_ = -1;
        return msg;
    }
    int mode = IEEE1284_MODE_COMPAT;
    // The mode's result is not checked; an empty string means the port is open.
    ioctl(fd_, PPSETMODE, &mode);
    return {};
}

uint8_t PpdevPort::in(uint16_t port)
{
    unsigned char v = 0xFF;
    // Offsets from base_: 0 data, 1 status, 2 control. Data reads give back the last value
    // written; only status is read from the device, and it stays 0xFF when the port is not open.
    switch (port - base_) {
    case 0: return data_;
    case 1:
        if (fd_ >= 0) ioctl(fd_, PPRSTATUS, &v);
        return v;
    // Example: control_ 0x0C reads as 0xEC.
    case 2: return uint8_t(0xE0 | (control_ & 0x1F));
    default: return 0xFF;
    }
}

void PpdevPort::out(uint16_t port, uint8_t value)
{
    unsigned char v = value;
    switch (port - base_) {
    case 0:
        data_ = value;
        if (fd_ >= 0) ioctl(fd_, PPWDATA, &v);
        break;
    case 2:
        control_ = value;
        // Only the low four bits reach the device; control_ keeps bit 4 for reads.
        v &= 0x0F;
        if (fd_ >= 0) ioctl(fd_, PPWCONTROL, &v);
        break;
    default: break;
    }
}

} // namespace host
