// The driver against the simulated board: what is programmed reads back, and
// every way the board can fail shows as a difference, never as a pass.
#include "driver/board_registers.h"
#include "driver/chip_cycles.h"
#include "tests/support/pattern.h"
#include "tests/support/port_fixture.h"

#include <array>

namespace {

using RoundTripTest = PortTest;

// The blocks are the whole chip, its last two bytes, one across 0x200, the last byte alone, and
// 0x0F0 to 0x20F, which crosses two 256-byte boundaries.
TEST_F(RoundTripTest, WriteVerifyReadOverBlocks) {
    struct Block {
        uint32_t offset, length;
    } blocks[] = {{0x000, CHIP_SIZE}, {0x7FE, 2}, {0x1FE, 3}, {0x7FF, 1}, {0x0F0, 0x120}};
    ProgrammerInit();
    uint8_t seed = 1;
    for (const Block &b : blocks) {
        SCOPED_TRACE("offset " + std::to_string(b.offset) + " length " + std::to_string(b.length));
        const auto pattern = Pattern(CHIP_SIZE, 7, seed++, 1);
        const auto before = board.Chip();
        // The data is the first b.length bytes of the pattern whatever the offset: index 0 lands
        // on b.offset.
        WriteChip(pattern.data(), b.offset, b.length, 10);
        EXPECT_TRUE(VerifyChip(pattern.data(), b.offset, b.length));
        std::array<uint8_t, CHIP_SIZE> back{};
        ReadChip(back.data(), b.offset, b.length);
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.begin() + b.length, back.begin()));
        // Nothing outside the block changed.
        for (uint32_t a = 0; a < CHIP_SIZE; ++a) {
            if (a < b.offset || a >= b.offset + b.length) {
                ASSERT_EQ(before[a], board.Chip()[a]) << "address " << a;
            }
        }
        // The address ends one past the block. For a block that reaches the chip's end this is
        // 0x800, high 8 and low 0.
        EXPECT_EQ(b.offset + b.length, registers.Address().high * 256u + registers.Address().low);
        EXPECT_EQ(CTRL_IDLE, board.Register(REG_CONTROL));
    }
}

TEST_F(RoundTripTest, DelayShorterThanTheWriteCycleFailsVerify) {
    struct Case {
        uint32_t delayMs;
        bool verifies;
    } cases[] = {{0, false}, {4, false}, {5, true}, {10, true}};
    // With a write cycle of 5 ms, a delay of 4 ms loses writes and one of exactly 5 ms is enough.
    // Each case sets up its own board, so one delay's result does not rest on another's.
    for (const Case &c : cases) {
        UseBoard(BoardSettings{5000});
        ProgrammerInit();
        const auto pattern = Pattern(CHIP_SIZE, 7, c.delayMs, 1);
        WriteChip(pattern.data(), 0, 64, c.delayMs);
        EXPECT_EQ(c.verifies, VerifyChip(pattern.data(), 0, 64)) << "delay " << c.delayMs;
        EXPECT_EQ(c.verifies, board.WritesLost() == 0) << "delay " << c.delayMs;
    }
}

TEST_F(RoundTripTest, EveryFaultShowsAsADifference) {
    struct Case {
        const char *name;
        BoardSettings settings;
    } cases[] = {
        {"no board", {5000, BoardFault::NoBoard}},
        {"data bit 3 stuck low", {5000, BoardFault::StuckDataBit, 3, false}},
        {"data bit 7 stuck high", {5000, BoardFault::StuckDataBit, 7, true}},
        {"chip ignores writes", {5000, BoardFault::IgnoresWrites}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseBoard(c.settings);
        ProgrammerInit();
        const auto pattern = Pattern(CHIP_SIZE, 7, 0x40, 1);
        WriteChip(pattern.data(), 0, CHIP_SIZE, 10);
        EXPECT_FALSE(VerifyChip(pattern.data(), 0, CHIP_SIZE));
        std::vector<uint8_t> back(CHIP_SIZE);
        // VerifyChip ends at the first difference; reading the whole chip is a second path that
        // must show the fault as well.
        ReadChip(back.data(), 0, CHIP_SIZE);
        EXPECT_NE(pattern, back);
    }
}

TEST_F(RoundTripTest, MissingBoardReadsAsAllOnes) {
    UseBoard({5000, BoardFault::NoBoard});
    // The buffer starts at zero, so the ones must come from the read. An unwritten cell is 0xFF
    // too, so reading alone cannot tell a missing board from a blank chip.
    std::array<uint8_t, 16> back{};
    ReadChip(back.data(), 0, back.size());
    for (uint8_t b : back)
        EXPECT_EQ(0xFF, b);
}

} // namespace
