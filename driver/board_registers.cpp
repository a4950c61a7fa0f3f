#include "board_registers.h"

#include "port_io.h"

ChipAddress AddressCounter = {0, 0};

static void WritePort(uint16_t port, uint32_t value) {
    // The library ignores everything above bit 7, so wide values pass through as they are.
    Out32(static_cast<short>(port), static_cast<short>(value));
}

void LatchWrite(BoardRegister reg, uint32_t value) {
    WritePort(DATA_PORT, value);
    // The same select value just before and just after the strobe: the board
    // loads on the pulse, and both edges must reach it.
    WritePort(CONTROL_PORT, reg);
    WritePort(CONTROL_PORT, reg | STROBE_BIT);
    WritePort(CONTROL_PORT, reg);
}

void ProgrammerInit() {
    AddressCounter = {0, 0};
    LatchWrite(REG_CONTROL, CTRL_IDLE);
    LatchWrite(REG_DATA, 0xFFFFFFFFu);
    LatchWrite(REG_ADDR_HIGH, WRITE_STROBE_BIT);
    LatchWrite(REG_ADDR_LOW, 0x00);
}

void AdvanceAddress() {
    AddressCounter.low = static_cast<uint8_t>(AddressCounter.low + 1);
    const bool carry = AddressCounter.low == 0;
    LatchWrite(REG_ADDR_LOW, AddressCounter.low);
    if (carry) {
        AddressCounter.high = static_cast<uint8_t>(AddressCounter.high + 1);
        LatchWrite(REG_ADDR_HIGH, AddressCounter.high | WRITE_STROBE_BIT);
    }
}
