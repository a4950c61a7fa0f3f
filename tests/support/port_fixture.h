// The driver's world for each test: the recording port with its fake clock,
// the simulated board behind it, and the driver's two layers over them. The
// driver's operations are forwarded under their own names, so the tests read
// like the board's timing diagrams.
#pragma once

#include "driver/board_registers.h"
#include "driver/chip_cycles.h"
#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

class PortTest : public ::testing::Test {
  protected:
    PortTest() { port.board = &board; }

    void UseBoard(const BoardSettings &settings) { board = SimBoard(settings); }

    void LatchWrite(BoardRegister reg, uint32_t value) { registers.LatchWrite(reg, value); }
    void ProgrammerInit() { registers.ProgrammerInit(); }
    void AdvanceAddress() { registers.AdvanceAddress(); }
    void WriteChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length, uint32_t delayMs) {
        cycles.WriteChip(buffer, chipOffset, length, delayMs);
    }
    void ReadChip(uint8_t *buffer, uint32_t chipOffset, uint32_t length) {
        cycles.ReadChip(buffer, chipOffset, length);
    }
    bool VerifyChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length) {
        return cycles.VerifyChip(buffer, chipOffset, length);
    }

    SimBoard board;
    RecordingPort port;
    BoardRegisters registers{port};
    ChipCycles cycles{registers, port};
};

// Concatenates trace table rows.
inline std::vector<PortEvent> Trace(std::initializer_list<std::vector<PortEvent>> rows) {
    std::vector<PortEvent> all;
    for (const auto &row : rows)
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

#define EXPECT_TRACE(expected, actual) EXPECT_EQ("", CompareTrace((expected), (actual)))
