// The simulated board on its own, driven by raw port accesses.
#include "sim/board_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr uint16_t DATA = 0x378, STATUS = 0x379, CONTROL = 0x37A;

// The value has to be on the data lines before bit 0 of CONTROL rises, since that edge loads the
// register. The last write lowers the bit again, so the next load has an edge of its own. All four
// accesses carry the same t: a load takes no simulated time.
void LoadRegister(SimBoard &b, uint64_t t, uint8_t select, uint8_t value) {
    b.Out(t, DATA, value);
    b.Out(t, CONTROL, select);
    b.Out(t, CONTROL, select | 1);
    b.Out(t, CONTROL, select);
}

// Bit 3 of register 6 is the write strobe and shares the register with the high address bits, so
// each load repeats both. For 0x345, register 4 takes 0x45 and register 6 takes 0x0B, then 0x03
// and 0x0B again: the pulse that programs. Address and data are in place before 0x50 selects write
// mode; 0xC0 ends it.
void Program(SimBoard &b, uint64_t t, uint16_t addr, uint8_t value) {
    LoadRegister(b, t, 4, addr & 0xFF);
    LoadRegister(b, t, 6, (addr >> 8) | 8);
    LoadRegister(b, t, 0, value);
    LoadRegister(b, t, 2, 0x50);
    LoadRegister(b, t, 6, addr >> 8);
    LoadRegister(b, t, 6, (addr >> 8) | 8);
    LoadRegister(b, t, 2, 0xC0);
}

// The byte comes through the upper four STATUS lines in halves: CONTROL 0x00 selects the low half,
// 0x02 the high one. For 0x42 the first read gives 0x02 after the shift, the second 0x40. The
// write strobe stays high throughout.
uint8_t ReadBack(SimBoard &b, uint64_t t, uint16_t addr) {
    LoadRegister(b, t, 4, addr & 0xFF);
    LoadRegister(b, t, 6, (addr >> 8) | 8);
    LoadRegister(b, t, 2, 0x90);
    b.Out(t, CONTROL, 0x00);
    const uint8_t low = b.In(t, STATUS) >> 4;
    b.Out(t, CONTROL, 0x02);
    const uint8_t high = b.In(t, STATUS) & 0xF0;
    LoadRegister(b, t, 2, 0xC0);
    return high | low;
}

// Programs the bytes gapUs apart, then lets restUs pass.
void ProgramEach(SimBoard &b, uint64_t &t, uint64_t gapUs, uint64_t restUs,
                 std::initializer_list<std::pair<uint16_t, uint8_t>> bytes) {
    for (const auto &w : bytes)
        Program(b, t += gapUs, w.first, w.second);
    t += restUs;
}

TEST(SimBoardTest, RegistersLoadOnlyOnTheStrobe) {
    SimBoard b;
    b.Out(0, DATA, 0x5A);
    b.Out(0, CONTROL, 0x04);
    EXPECT_EQ(0x00, b.Register(4)); // select alone loads nothing
    b.Out(0, CONTROL, 0x05);
    EXPECT_EQ(0x5A, b.Register(4));
    b.Out(0, DATA, 0x66);
    b.Out(0, CONTROL, 0x05); // strobe held high: no new edge
    EXPECT_EQ(0x5A, b.Register(4));
}

TEST(SimBoardTest, ProgramsOnTheWriteStrobeOnlyInWriteMode) {
    SimBoard b;
    Program(b, 0, 0x345, 0x42);
    EXPECT_EQ(0x42, b.Chip()[0x345]);
    EXPECT_EQ(0x42, ReadBack(b, 10000, 0x345));

    // The same strobe pulse with REG_CONTROL idle programs nothing.
    LoadRegister(b, 20000, 0, 0x99);
    // The low address byte is still 0x45 from the read back, so this pulse is aimed at 0x345
    // itself.
    LoadRegister(b, 20000, 6, 0x03);
    LoadRegister(b, 20000, 6, 0x0B);
    EXPECT_EQ(0x42, b.Chip()[0x345]);
    EXPECT_EQ(1u, b.BytesProgrammed());
}

TEST(SimBoardTest, BusyChipLosesWritesAndHidesTheNewByte) {
    SimBoard b(BoardSettings{5000});
    Program(b, 0, 0x010, 0x01);
    EXPECT_NE(0x01, ReadBack(b, 4999, 0x010)); // inside the write cycle
    // One microsecond before the cycle ends a write is dropped, not queued: 0x011 stays 0xFF until
    // the same write is repeated at 5000.
    Program(b, 4999, 0x011, 0x02);
    EXPECT_EQ(1u, b.WritesLost());
    EXPECT_EQ(0xFF, b.Chip()[0x011]);
    EXPECT_EQ(0x01, ReadBack(b, 5000, 0x010));
    Program(b, 5000, 0x011, 0x02);
    EXPECT_EQ(0x02, b.Chip()[0x011]);
}

TEST(SimBoardTest, AddressLineFaultsMoveTheCellAWriteAndAReadReach) {
    BoardSettings settings;
    settings.writeCycleUs = 0;
    settings.addressHigh = 1u << 7;                   // A7 stuck at 1
    settings.addressShorts.push_back({9, 10});        // A9 and A10 read as their AND
    settings.cellFaults.push_back({0x0C0, 0, false}); // bit 0 of one cell stuck at 0
    SimBoard b(settings);
    // A7 reads as 1 whatever is sent, so 0x000 lands in 0x080.
    Program(b, 0, 0x000, 0x11);
    EXPECT_EQ(0x11, b.Chip()[0x080]);
    EXPECT_EQ(0x11, ReadBack(b, 1, 0x080));
    Program(b, 2, 0x200, 0x22); // A9 alone reads as 0: the cell of 0x000
    EXPECT_EQ(0x22, ReadBack(b, 3, 0x000));
    Program(b, 4, 0x600, 0x33); // both high: its own cell
    EXPECT_EQ(0x33, b.Chip()[0x680]);
    // A10 alone is pulled to 0 just as A9 was, so 0x400 also reaches 0x080 and finds the 0x22.
    EXPECT_EQ(0x22, ReadBack(b, 5, 0x400));
    // A7 is set in 0x0C0 already, so the write reaches that very cell, where bit 0 stays 0: 0x55
    // comes back as 0x54.
    Program(b, 6, 0x0C0, 0x55);
    EXPECT_EQ(0x54, ReadBack(b, 7, 0x0C0));
}

TEST(SimBoardTest, ARamTakesEveryWriteAtOnce) {
    BoardSettings settings;
    settings.ram = true;
    SimBoard b(settings);
    // Every access is at time 0, so any busy time after a write would show up as lost writes.
    for (uint16_t a = 0; a < 4; ++a)
        Program(b, 0, a, static_cast<uint8_t>(0xA0 + a));
    for (uint16_t a = 0; a < 4; ++a)
        EXPECT_EQ(0xA0 + a, ReadBack(b, 0, a));
    EXPECT_EQ(0u, b.WritesLost());
}

TEST(SimBoardTest, SoftwareDataProtectionFollowsTheCommandSequences) {
    BoardSettings settings;
    settings.writeCycleUs = 1000;
    settings.protectedAtStart = true;
    SimBoard b(settings);
    uint64_t t = 0;
    auto command = [&](std::initializer_list<std::pair<uint16_t, uint8_t>> bytes) {
        ProgramEach(b, t, 10, 1000, bytes);
    };
    Program(b, t, 0x010, 0x42); // starts a write cycle, keeps the cell
    EXPECT_EQ(0xFF, ReadBack(b, t += 1000, 0x010));
    command(
        {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80}, {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}});
    EXPECT_FALSE(b.Protected());
    Program(b, t, 0x010, 0x42);
    EXPECT_EQ(0x42, ReadBack(b, t += 1000, 0x010));
    // Lock with a byte right behind it: that byte is written, later ones are not.
    command({{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xA0}});
    EXPECT_TRUE(b.Protected());
    Program(b, t, 0x011, 0x43);
    EXPECT_EQ(0xFF, b.Chip()[0x011]);
    command({{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xA0}, {0x012, 0x44}});
    EXPECT_EQ(0x44, b.Chip()[0x012]);
    // Unprotected, the command bytes went in as plain writes and were taken back.
    EXPECT_EQ(0xFF, b.Chip()[0x555]);
    EXPECT_EQ(0xFF, b.Chip()[0x2AA]);
}

BoardSettings PagePart() {
    BoardSettings s{3000};
    s.pageSize = 64;
    s.byteLoadWindowUs = 100;
    return s;
}

TEST(SimBoardTest, APagePartProgramsTheLoadsOfOneWindowInOneCycle) {
    SimBoard b(PagePart());
    // Each load within 100 us of the one before, fall to fall.
    Program(b, 0, 0x040, 0x01);
    Program(b, 90, 0x041, 0x02);
    Program(b, 180, 0x07F, 0x03);
    // Until the window runs out, and through the cycle, reads poll: bit 7 of
    // the last byte loaded inverted.
    EXPECT_EQ(0xFF, ReadBack(b, 279, 0x07F));
    EXPECT_EQ(0xFF, b.Chip()[0x040]);
    EXPECT_EQ(0x83, ReadBack(b, 280 + 2999, 0x07F));
    // A load in the cycle is ignored.
    Program(b, 2000, 0x042, 0x04);
    EXPECT_EQ(1u, b.WritesLost());
    EXPECT_EQ(0x03, ReadBack(b, 280 + 3000, 0x07F));
    EXPECT_EQ(0x01, b.Chip()[0x040]);
    EXPECT_EQ(0x02, b.Chip()[0x041]);
    EXPECT_EQ(0xFF, b.Chip()[0x042]); // only the loaded bytes
    EXPECT_EQ(3u, b.BytesProgrammed());

    // A lone byte is busy for the window and the cycle.
    Program(b, 10000, 0x100, 0x55);
    EXPECT_NE(0x55, ReadBack(b, 10000 + 3099, 0x100));
    EXPECT_EQ(0x55, ReadBack(b, 10000 + 3100, 0x100));
}

TEST(SimBoardTest, ALoadThatChangesPageTakesTheEarlierBytesWithIt) {
    SimBoard b(PagePart());
    Program(b, 0, 0x03E, 0x01);
    Program(b, 20, 0x03F, 0x02);
    Program(b, 40, 0x040, 0x03); // the next page: its address is latched for all three
    ReadBack(b, 5000, 0x040);
    EXPECT_EQ(0x03, b.Chip()[0x040]);
    EXPECT_EQ(0x01, b.Chip()[0x07E]);
    EXPECT_EQ(0x02, b.Chip()[0x07F]);
    EXPECT_EQ(0xFF, b.Chip()[0x03E]);
    EXPECT_EQ(0xFF, b.Chip()[0x03F]);
}

TEST(SimBoardTest, AStallBeforeALoadCutsThePageAndIsOwedToTheCaller) {
    BoardSettings settings = PagePart();
    settings.stalls = {{2, 150}};
    SimBoard b(settings);
    Program(b, 0, 0x040, 0x01);
    EXPECT_EQ(0u, b.TakeStallUs());
    Program(b, 20, 0x041, 0x02); // seen at 170: past the window, in the cycle
    EXPECT_EQ(150u, b.TakeStallUs());
    EXPECT_EQ(0u, b.TakeStallUs());
    EXPECT_EQ(1u, b.WritesLost());
    EXPECT_EQ(2u, b.ByteLoads());
    // The board's clock never runs back behind the stall's end.
    EXPECT_EQ(0x81, ReadBack(b, 30, 0x040));
    EXPECT_EQ(0x01, ReadBack(b, 3100, 0x040));
    EXPECT_EQ(0xFF, b.Chip()[0x041]);
}

TEST(SimBoardTest, OnAPagePartTheCommandSequencesArePageLoadsThatNeverReachTheCells) {
    BoardSettings settings = PagePart();
    settings.sdp = true;
    settings.protectedAtStart = true;
    SimBoard b(settings);
    uint64_t t = 0;
    auto load = [&](std::initializer_list<std::pair<uint16_t, uint8_t>> bytes) {
        ProgramEach(b, t, 30, 4000, bytes);
    };
    load({{0x010, 0x42}}); // protected: the cycle runs, the cell stays
    EXPECT_EQ(0xFF, ReadBack(b, t, 0x010));
    load(
        {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80}, {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}});
    EXPECT_FALSE(b.Protected());
    load({{0x010, 0x42}, {0x011, 0x43}});
    EXPECT_EQ(0x43, ReadBack(b, t, 0x011));
    // The lock with bytes in its window: they are written, later ones are not.
    load({{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0xA0}, {0x012, 0x44}, {0x013, 0x45}});
    EXPECT_TRUE(b.Protected());
    EXPECT_EQ(0x45, ReadBack(b, t, 0x013));
    EXPECT_EQ(0x44, b.Chip()[0x012]);
    load({{0x014, 0x46}});
    EXPECT_EQ(0xFF, ReadBack(b, t, 0x014));
    EXPECT_EQ(0xFF, b.Chip()[0x555]);
    EXPECT_EQ(0xFF, b.Chip()[0x2AA]);
    EXPECT_EQ(0xFF, b.Chip()[0x015]); // 0x555's offset in the page of the bytes after the lock
}

TEST(SimBoardTest, StatusLowBitsAreNoiseAndChipIsOffOutsideReadMode) {
    SimBoard b;
    b.Chip()[0] = 0x3C;
    LoadRegister(b, 0, 2, 0x90);
    bool noisy = false;
    for (int i = 0; i < 16; ++i) {
        b.Out(0, CONTROL, 0x00);
        const uint8_t s = b.In(0, STATUS);
        // The low half of 0x3C is 0xC, seen in the upper four bits.
        EXPECT_EQ(0xC0, s & 0xF0);
        noisy |= (s & 0x0F) != 0;
    }
    EXPECT_TRUE(noisy);
    LoadRegister(b, 0, 2, 0xC0);
    b.Out(0, CONTROL, 0x02);
    // A chip still driving its outputs would give 0x30 here, the high half of 0x3C.
    EXPECT_EQ(0xF0, b.In(0, STATUS) & 0xF0);
}

TEST(SimBoardTest, ChipFileRoundTripAndRejectsWrongSizes) {
    const std::string path = testing::TempDir() + "sim_chip.bin";
    SimBoard a;
    for (uint32_t i = 0; i < SIM_CHIP_SIZE; ++i)
        a.Chip()[i] = static_cast<uint8_t>(i ^ 0x5A);
    ASSERT_TRUE(a.SaveChip(path));
    SimBoard b;
    ASSERT_TRUE(b.LoadChip(path));
    EXPECT_EQ(a.Chip(), b.Chip());

    // Empty, one byte short and one byte long: only exactly 2048 bytes are accepted.
    for (size_t size : {size_t(0), size_t(2047), size_t(2049)}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
        SimBoard c;
        EXPECT_FALSE(c.LoadChip(path)) << size;
        EXPECT_EQ(0xFF, c.Chip()[0]) << size; // left erased
    }
    std::remove(path.c_str());
    EXPECT_FALSE(SimBoard().LoadChip(path));
}

} // namespace
