/*
 * Opens a parallel port by I/O base address or by ppdev device node, and returns either as an
 * owned Port.
 */
#include "platform/port_open.h"

#include "platform/linux/ppdev_port.h"
#include "platform/linux/raw_io_port.h"

std::string DefaultPortName() {
    return "/dev/parport0";
}

bool HasPortDevices() {
    return true;
}

Result<std::unique_ptr<Port>> OpenIoBasePort(uint16_t base) {
    return AsPort(RawIoPort::Open(base));
}

Result<std::unique_ptr<Port>> OpenDevicePort(const std::string &device) {
    auto opened = PpdevPort::Open(device);
    // Only the message goes on to the caller; the PpdevFailure kind is dropped here.
    if (!opened)
        return Fail{opened.Error().message};
    return std::unique_ptr<Port>(std::move(*opened));
}
