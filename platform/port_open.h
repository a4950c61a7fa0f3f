// The ports behind -p that the platform opens: its default, raw I/O at a
// base, a device. One implementation per platform (platform/linux,
// platform/win32); the simulated board is the tool's own.
#pragma once

#include "base/result.h"
#include "driver/port.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// The default port as -p names it: /dev/parport0 on Linux, LPT1's 0x378 on
// Windows.
std::string DefaultPortName();

// Whether the platform has ppdev's devices (/dev/parportN): Linux only.
bool HasPortDevices();

// The port at an I/O base: raw I/O on Linux (root, x86), inpout32.dll loaded
// at run time on Windows. A failure names the port and the cure.
Result<std::unique_ptr<Port>> OpenIoBasePort(uint16_t base);

// A ppdev device, claimed for the run. Windows has none (HasPortDevices).
Result<std::unique_ptr<Port>> OpenDevicePort(const std::string &device);

// An adapter's own opening as the tool's: the port, or why not.
template <class Adapter>
Result<std::unique_ptr<Port>> AsPort(Result<std::unique_ptr<Adapter>> opened) {
    if (!opened)
        return Fail{opened.Error()};
    return std::unique_ptr<Port>(std::move(*opened));
}
