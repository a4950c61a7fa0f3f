#include "linked_port.h"

#include "driver/board_registers.h"

// The library ignores everything above bit 7, so wide values pass through as they are.
void LinkedInpout32Port::WriteData(uint32_t value) {
    Out32(static_cast<short>(DATA_PORT), static_cast<short>(value));
}

void LinkedInpout32Port::WriteControl(uint32_t value) {
    Out32(static_cast<short>(CONTROL_PORT), static_cast<short>(value));
}

uint8_t LinkedInpout32Port::ReadStatus() {
    return static_cast<uint8_t>(Inp32(static_cast<short>(STATUS_PORT)));
}
