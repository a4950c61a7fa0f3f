#include "chip_cycles.h"

#include "board_registers.h"
#include "port_io.h"

namespace {

constexpr uint32_t CHIP_ADDRESS_MASK = CHIP_SIZE - 1;

// Every cycle sets the address itself, so no cycle depends on an earlier one.
void StartCycle(uint32_t chipOffset) {
    const uint32_t a = chipOffset & CHIP_ADDRESS_MASK;
    AddressCounter = {static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8)};
    LatchWrite(REG_ADDR_LOW, a); // only the low 8 bits reach the register
    LatchWrite(REG_ADDR_HIGH, (a >> 8) | WRITE_STROBE_BIT);
}

void WriteByte(uint8_t b, uint32_t delayMs) {
    LatchWrite(REG_DATA, b);
    LatchWrite(REG_CONTROL, CTRL_WRITE);
    LatchWrite(REG_ADDR_HIGH, AddressCounter.high);                    // write strobe low
    LatchWrite(REG_ADDR_HIGH, AddressCounter.high | WRITE_STROBE_BIT); // and high again
    LatchWrite(REG_CONTROL, CTRL_IDLE);
    // The chip is not polled: this wait is all the time its write cycle gets.
    WaitMilliseconds(delayMs);
    AdvanceAddress();
}

// The chip's byte comes back as two halves on status bits 4-7; bits 0-3 are not wired.
uint8_t ReadByte() {
    LatchWrite(REG_CONTROL, CTRL_READ);
    Out32(static_cast<short>(CONTROL_PORT), NIBBLE_LOW_SELECT);
    const uint8_t low = static_cast<uint8_t>((Inp32(static_cast<short>(STATUS_PORT)) & 0xF0) >> 4);
    Out32(static_cast<short>(CONTROL_PORT), NIBBLE_HIGH_SELECT);
    const uint8_t high = static_cast<uint8_t>(Inp32(static_cast<short>(STATUS_PORT)) & 0xF0);
    return static_cast<uint8_t>(high | low);
}

} // namespace

void WriteChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length, uint32_t delayMs) {
    StartCycle(chipOffset);
    for (uint32_t i = 0; i < length; ++i)
        WriteByte(buffer[i], delayMs);
}

void ReadChip(uint8_t *buffer, uint32_t chipOffset, uint32_t length) {
    StartCycle(chipOffset);
    for (uint32_t i = 0; i < length; ++i) {
        buffer[i] = ReadByte();
        LatchWrite(REG_CONTROL, CTRL_IDLE);
        AdvanceAddress();
    }
}

int32_t VerifyChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length) {
    StartCycle(chipOffset);
    for (uint32_t i = 0; i < length; ++i) {
        // On a difference the board stays as it is: the read value latched and
        // AddressCounter at the differing byte.
        if (ReadByte() != buffer[i])
            return -1;
        LatchWrite(REG_CONTROL, CTRL_IDLE);
        AdvanceAddress();
    }
    return 0;
}
