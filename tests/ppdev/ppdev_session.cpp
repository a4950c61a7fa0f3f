/*
 * Runs one fixed sequence on whichever port it is given: registers initialised, a generated block
 * written, verified against its source, then read back.
 */
#include "tests/ppdev/ppdev_session.h"

#include "driver/board_registers.h"
#include "driver/chip_cycles.h"

std::vector<uint8_t> SessionPattern(uint32_t length) {
    std::vector<uint8_t> bytes(length);
    // 37 and 255 share no factor, so the values repeat only every 255 bytes; byte 7 is (259 + 11)
    // % 255 = 15.
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>((i * 37 + 11) % 255);
    return bytes;
}

SessionResult RunSession(Port &port, Clock &clock, const SessionBlock &block) {
    BoardRegisters registers(port);
    ChipCycles cycles(registers, clock);
    const std::vector<uint8_t> pattern = SessionPattern(block.length);
    SessionResult result;
    registers.ProgrammerInit();
    cycles.WriteChip(pattern.data(), block.chipOffset, block.length, 10);
    result.verify = cycles.VerifyChip(pattern.data(), block.chipOffset, block.length);
    result.readBack.resize(block.length);
    cycles.ReadChip(result.readBack.data(), block.chipOffset, block.length);
    return result;
}
