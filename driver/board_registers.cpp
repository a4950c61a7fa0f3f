#include "board_registers.h"

void BoardRegisters::LatchWrite(BoardRegister reg, uint32_t value) {
    // The port ignores everything above bit 7, so wide values pass through as they are.
    port_.WriteData(value);
    // The same select value just before and just after the strobe: the board
    // loads on the pulse, and both edges must reach it.
    port_.WriteControl(reg);
    port_.WriteControl(reg | STROBE_BIT);
    port_.WriteControl(reg);
}

void BoardRegisters::ProgrammerInit() {
    AddressCounter = {0, 0};
    LatchWrite(REG_CONTROL, CTRL_IDLE);
    LatchWrite(REG_DATA, 0xFFFFFFFFu);
    LatchWrite(REG_ADDR_HIGH, WRITE_STROBE_BIT);
    LatchWrite(REG_ADDR_LOW, 0x00);
}

void BoardRegisters::AdvanceAddress() {
    AddressCounter.low = static_cast<uint8_t>(AddressCounter.low + 1);
    const bool carry = AddressCounter.low == 0;
    LatchWrite(REG_ADDR_LOW, AddressCounter.low);
    if (carry) {
        AddressCounter.high = static_cast<uint8_t>(AddressCounter.high + 1);
        LatchWrite(REG_ADDR_HIGH, AddressCounter.high | WRITE_STROBE_BIT);
    }
}

uint8_t BoardRegisters::ReadHalf(uint8_t nibbleSelect) {
    port_.WriteControl(nibbleSelect);
    return static_cast<uint8_t>(port_.ReadStatus() & 0xF0);
}
