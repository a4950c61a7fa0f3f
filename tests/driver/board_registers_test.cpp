#include "driver/board_registers.h"
#include "tests/support/port_fixture.h"

namespace {

using RegistersTest = PortTest;

TEST_F(RegistersTest, ProgrammerInitMakesTheSixteenWritesOfTheIdleState) {
    registers.AssumeAddress({0x34, 0x05});
    const std::vector<PortEvent> expected = {
        // REG_CONTROL <- CTRL_IDLE
        W(0x378, 0xC0),
        W(0x37A, 0x02),
        W(0x37A, 0x03),
        W(0x37A, 0x02),
        // REG_DATA <- 0xFF
        W(0x378, 0xFF),
        W(0x37A, 0x00),
        W(0x37A, 0x01),
        W(0x37A, 0x00),
        // REG_ADDR_HIGH <- 0x08: address bits 8-10 zero, write strobe inactive
        W(0x378, 0x08),
        W(0x37A, 0x06),
        W(0x37A, 0x07),
        W(0x37A, 0x06),
        // REG_ADDR_LOW <- 0x00
        W(0x378, 0x00),
        W(0x37A, 0x04),
        W(0x37A, 0x05),
        W(0x37A, 0x04),
    };
    ProgrammerInit();
    EXPECT_TRACE(expected, port.events);
    EXPECT_EQ(0, registers.Address().low);
    EXPECT_EQ(0, registers.Address().high);

    // A second init is the same 16 writes and resets the counter again.
    registers.AssumeAddress({0xFF, 0x07});
    port.Clear();
    ProgrammerInit();
    EXPECT_TRACE(expected, port.events);
    EXPECT_EQ(0, registers.Address().low);
    EXPECT_EQ(0, registers.Address().high);

    // The board model agrees on the idle state.
    EXPECT_EQ(0xC0, board.Register(REG_CONTROL));
    EXPECT_EQ(0xFF, board.Register(REG_DATA));
    EXPECT_EQ(0x08, board.Register(REG_ADDR_HIGH));
    EXPECT_EQ(0x00, board.Register(REG_ADDR_LOW));
}

TEST_F(RegistersTest, LatchWritePassesOnlyTheLowByteToThePort) {
    struct Case {
        BoardRegister reg;
        uint32_t value;
        uint8_t onDataPort;
        uint32_t passed; // the value as the driver passed it on
    } cases[] = {
        {REG_ADDR_LOW, 0x7FE, 0xFE, 0x7FE},
        {REG_DATA, 0xFFFFFFFFu, 0xFF, 0xFFFFFFFFu},
        {REG_ADDR_HIGH, 0x09, 0x09, 0x09},
        {REG_CONTROL, CTRL_READ, 0x90, 0x90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Describe(W(c.reg, c.value)));
        port.Clear();
        LatchWrite(c.reg, c.value);
        EXPECT_TRACE(Load(c.reg, c.onDataPort), port.events);
        EXPECT_EQ(c.passed, port.rawWrites.at(0));
        EXPECT_EQ(c.onDataPort, board.Register(c.reg));
    }
}

TEST_F(RegistersTest, AdvanceAddressLoadsHighByteOnlyOnACarry) {
    struct Case {
        uint16_t from;
        std::vector<PortEvent> loads;
        uint8_t low, high;
    } cases[] = {
        {0x1FE, Load(REG_ADDR_LOW, 0xFF), 0xFF, 0x01},
        {0x010, Load(REG_ADDR_LOW, 0x11), 0x11, 0x00},
        {0x1FF, Trace({Load(REG_ADDR_LOW, 0x00), Load(REG_ADDR_HIGH, 0x0A)}), 0x00, 0x02},
        // Past the chip's last byte the high byte is 8, not wrapped to 0;
        // the register sees only bits 0-2 of it plus the write strobe.
        {0x7FF, Trace({Load(REG_ADDR_LOW, 0x00), Load(REG_ADDR_HIGH, 0x08)}), 0x00, 0x08},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("from 0x" + std::to_string(c.from));
        registers.AssumeAddress(
            {static_cast<uint8_t>(c.from & 0xFF), static_cast<uint8_t>(c.from >> 8)});
        port.Clear();
        AdvanceAddress();
        EXPECT_TRACE(c.loads, port.events);
        EXPECT_EQ(c.low, registers.Address().low);
        EXPECT_EQ(c.high, registers.Address().high);
    }
}

TEST_F(RegistersTest, HighByteIsNotLimitedToThreeBits) {
    registers.AssumeAddress({0xFF, 0xFF});
    AdvanceAddress();
    EXPECT_EQ(0x00, registers.Address().high); // wraps at 8 bits only
    registers.AssumeAddress({0xFF, 0x08});
    port.Clear();
    AdvanceAddress();
    EXPECT_EQ(0x09, registers.Address().high);
    EXPECT_TRACE(Trace({Load(REG_ADDR_LOW, 0x00), Load(REG_ADDR_HIGH, 0x09)}), port.events);
}

} // namespace
