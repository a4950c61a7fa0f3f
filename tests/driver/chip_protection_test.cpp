// The software data protection sequences on the wire, step for step, and what
// they do to a simulated chip that has the protection.
#include "driver/chip_protection.h"
#include "tests/support/port_fixture.h"
#include "tests/support/wire_decoder.h"

namespace {

using ProtectionTest = PortTest;

// One command byte: the address registers only where they change, then the
// write strobe; no wait before the next one.
std::vector<PortEvent> CommandByte(bool loadAddress, uint16_t a, uint8_t value) {
    const uint8_t high = static_cast<uint8_t>(a >> 8);
    std::vector<PortEvent> address;
    if (loadAddress)
        address = Trace({Load(REG_ADDR_LOW, a & 0xFF), Load(REG_ADDR_HIGH, high | 0x08)});
    // The strobe loads the high register again even when the address was not loaded, so high is
    // needed in both cases.
    return Trace({address, Load(REG_DATA, value), Load(REG_CONTROL, CTRL_WRITE),
                  Load(REG_ADDR_HIGH, high), Load(REG_ADDR_HIGH, high | 0x08),
                  Load(REG_CONTROL, CTRL_IDLE)});
}

// Turns recorded events into the decoder's input. Order is kept, waits are dropped because they
// touch no port, and the first field is 0 throughout.
std::vector<wire::PortAccess> Accesses(const std::vector<PortEvent> &events) {
    std::vector<wire::PortAccess> all;
    for (const PortEvent &e : events)
        if (e.kind != PortEvent::Wait)
            all.push_back(
                {0, e.kind == PortEvent::Write ? 'W' : 'R', e.port, static_cast<uint8_t>(e.value)});
    return all;
}

TEST_F(ProtectionTest, UnlockSendsTheSixBytesThenWaitsTheWriteCycle) {
    ProgrammerInit();
    port.Clear();
    // The recorder was cleared after ProgrammerInit, so the trace holds only the unlock. The
    // fourth byte goes to 0x555 like the third and needs no address load; each of the others
    // changes the address.
    UnlockChip(cycles, port, 3);
    EXPECT_TRACE(Trace({CommandByte(true, 0x555, 0xAA),
                        CommandByte(true, 0x2AA, 0x55),
                        CommandByte(true, 0x555, 0x80),
                        CommandByte(false, 0x555, 0xAA),
                        CommandByte(true, 0x2AA, 0x55),
                        CommandByte(true, 0x555, 0x20),
                        {Wait(3)}}),
                 port.events);
    // The decoder works from the raw accesses, so the fourth byte must show address 555 although
    // no load comes just before it.
    EXPECT_EQ("P 555=AA, P 2AA=55, P 555=80, P 555=AA, P 2AA=55, P 555=20",
              wire::Format(wire::ChipAccesses(Accesses(port.events))));
}

TEST_F(ProtectionTest, LockSendsTheThreeBytesThenWaitsTheWriteCycle) {
    ProgrammerInit();
    port.Clear();
    LockChip(cycles, port, 10);
    EXPECT_TRACE(Trace({CommandByte(true, 0x555, 0xAA),
                        CommandByte(true, 0x2AA, 0x55),
                        CommandByte(true, 0x555, 0xA0),
                        {Wait(10)}}),
                 port.events);
}

TEST_F(ProtectionTest, AProtectedChipTakesBytesOnlyBetweenUnlockAndLock) {
    BoardSettings settings;
    // The delay of 3 ms used below equals this write cycle, so no byte is lost for coming too
    // early and the counts show the protection alone.
    settings.writeCycleUs = 3000;
    settings.protectedAtStart = true;
    UseBoard(settings);
    const std::array<uint8_t, 4> bytes = {0x12, 0x34, 0x56, 0x78};
    // Counts the cells that took their byte. Each call gets its own range, so bytes from an
    // earlier call cannot be counted, and none of the four values is the 0xFF of an unwritten
    // cell.
    auto writeAndCount = [&](uint32_t at) {
        WriteChip(bytes.data(), at, 4, 3);
        uint32_t taken = 0;
        for (uint32_t i = 0; i < 4; ++i)
            taken += board.Chip()[at + i] == bytes[i] ? 1 : 0;
        return taken;
    };
    EXPECT_EQ(0u, writeAndCount(0x100));
    UnlockChip(cycles, port, 3);
    EXPECT_FALSE(board.Protected());
    EXPECT_EQ(4u, writeAndCount(0x200));
    LockChip(cycles, port, 3);
    EXPECT_TRUE(board.Protected());
    // Refused again in a range not written before, so the lock took effect.
    EXPECT_EQ(0u, writeAndCount(0x300));
    // The command bytes themselves never reach the cells.
    EXPECT_EQ(0xFF, board.Chip()[0x555]);
    EXPECT_EQ(0xFF, board.Chip()[0x2AA]);
}

} // namespace
