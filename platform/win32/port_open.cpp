/*
 * Gives the tool its Windows ports, reached only by I/O base through the library loaded at run
 * time; opening a port by device name always fails.
 */
#include "platform/port_open.h"

#include "base/hex_digits.h"
#include "driver/board_registers.h"
#include "platform/win32/loaded_port.h"
#include "text/messages.h"

std::string DefaultPortName() {
    return HexNumber(DATA_PORT);
}

bool HasPortDevices() {
    return false;
}

Result<std::unique_ptr<Port>> OpenIoBasePort(uint16_t base) {
    return AsPort(LoadedInpout32Port::Open(base));
}

Result<std::unique_ptr<Port>> OpenDevicePort(const std::string &) {
    return Fail{Say(Msg::NoPortOfKind)};
}
