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
    address_ = {0, 0};
    LatchWrite(REG_CONTROL, CTRL_IDLE);
    LatchWrite(REG_DATA, 0xFFFFFFFFu);
    LatchWrite(REG_ADDR_HIGH, WRITE_STROBE_BIT);
    LatchWrite(REG_ADDR_LOW, 0x00);
}

void BoardRegisters::LoadAddress(uint32_t address) {
    address_ = {static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8)};
    LatchWrite(REG_ADDR_LOW, address); // only the low 8 bits reach the register
    LatchWrite(REG_ADDR_HIGH, (address >> 8) | WRITE_STROBE_BIT);
}

void BoardRegisters::AdvanceAddress() {
    address_.low = static_cast<uint8_t>(address_.low + 1);
    const bool carry = address_.low == 0;
    LatchWrite(REG_ADDR_LOW, address_.low);
    if (carry) {
        address_.high = static_cast<uint8_t>(address_.high + 1);
        LatchWrite(REG_ADDR_HIGH, address_.high | WRITE_STROBE_BIT);
    }
}

void BoardRegisters::LoadAddressLow(uint8_t low) {
    address_.low = low;
    LatchWrite(REG_ADDR_LOW, low);
}

uint8_t BoardRegisters::ReadHalf(uint8_t nibbleSelect) {
    port_.WriteControl(nibbleSelect);
    return static_cast<uint8_t>(port_.ReadStatus() & 0xF0);
}
