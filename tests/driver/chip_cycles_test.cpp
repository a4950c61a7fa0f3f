/*
 * Checks the chip's read, verify and programming cycles by comparing the recorded port accesses
 * with traces built from small helpers, and often the simulated chip's contents as well. The
 * helpers build on one another, from single register loads through byte cycles to whole page
 * loads. The address counter, the control register and the event list carry over from one call to
 * the next within a test, so tests clear the events before a second measurement. Later tests cover
 * stepwise programming, then polling, then page loads with stalls, where the fake clock decides
 * what the chip accepts.
 */
#include "driver/board_registers.h"
#include "driver/chip_cycles.h"
#include "tests/support/port_fixture.h"

#include <array>

namespace {

using CycleTest = PortTest;

// The address load that opens a cycle, low register first. Bit 3 of the high register is the
// inactive write strobe and must stay set here, or loading an address would start a write: 0x1FE
// gives 0xFE, then 0x09. This is 8 port writes.
std::vector<PortEvent> Start(uint32_t a) {
    return Trace({Load(REG_ADDR_LOW, a & 0xFF), Load(REG_ADDR_HIGH, (a >> 8) | 0x08)});
}

// Data and the write state are in place before the strobe bit drops, and control returns to idle
// only after it is high again. The caller passes high without the strobe bit; the second load adds
// it. Five loads make 20 port writes, followed by the wait.
std::vector<PortEvent> ByteWrite(uint8_t b, uint8_t high, uint32_t delayMs) {
    return Trace({Load(REG_DATA, b),
                  Load(REG_CONTROL, CTRL_WRITE),
                  Load(REG_ADDR_HIGH, high),
                  Load(REG_ADDR_HIGH, high | 0x08),
                  Load(REG_CONTROL, CTRL_IDLE),
                  {Wait(delayMs)}});
}

// A byte arrives as two status reads, the low half first, each in bits 4 to 7. The control port
// write before each read selects the half. The return to idle is left to the caller, since a
// failed verify makes none.
std::vector<PortEvent> ByteRead(uint8_t first, uint8_t second) {
    return Trace({Load(REG_CONTROL, CTRL_READ),
                  {W(0x37A, 0x00), R(0x379, first), W(0x37A, 0x02), R(0x379, second)}});
}

// The byte cycle is spelled out in raw port values, so an error in ByteWrite or in the register
// constants cannot hide in both the expected and the recorded trace.
TEST_F(CycleTest, OneProgrammedByteMatchesTheWorkedTrace) {
    const uint8_t b = 0xA5;
    WriteChip(&b, 0x010, 1, 10);
    const std::vector<PortEvent> expected = Trace({
        Start(0x010),
        {W(0x378, 0xA5), W(0x37A, 0x00), W(0x37A, 0x01), W(0x37A, 0x00)},
        {W(0x378, 0x50), W(0x37A, 0x02), W(0x37A, 0x03), W(0x37A, 0x02)},
        {W(0x378, 0x00), W(0x37A, 0x06), W(0x37A, 0x07), W(0x37A, 0x06)},
        {W(0x378, 0x08), W(0x37A, 0x06), W(0x37A, 0x07), W(0x37A, 0x06)},
        {W(0x378, 0xC0), W(0x37A, 0x02), W(0x37A, 0x03), W(0x37A, 0x02)},
        {Wait(10)},
        {W(0x378, 0x11), W(0x37A, 0x04), W(0x37A, 0x05), W(0x37A, 0x04)},
    });
    EXPECT_TRACE(expected, port.events);
    EXPECT_EQ(0xA5, board.Chip()[0x010]);
}

TEST_F(CycleTest, OneReadByteMatchesTheWorkedTrace) {
    // The scripted answers fix all eight bits of both status reads, so the trace can be compared
    // exactly.
    port.statusScript = {0xC8, 0x37};
    uint8_t b = 0;
    ReadChip(&b, 0x010, 1);
    const std::vector<PortEvent> expected = Trace({
        Start(0x010),
        {W(0x378, 0x90), W(0x37A, 0x02), W(0x37A, 0x03), W(0x37A, 0x02)},
        {W(0x37A, 0x00), R(0x379, 0xC8), W(0x37A, 0x02), R(0x379, 0x37)},
        {W(0x378, 0xC0), W(0x37A, 0x02), W(0x37A, 0x03), W(0x37A, 0x02)},
        {W(0x378, 0x11), W(0x37A, 0x04), W(0x37A, 0x05), W(0x37A, 0x04)},
    });
    EXPECT_TRACE(expected, port.events);
    // 0xC8 supplies the low half C and 0x37 the high half 3, which gives 0x3C.
    EXPECT_EQ(0x3C, b);
}

TEST_F(CycleTest, StatusBitsZeroToThreeDoNotReachTheByte) {
    // The upper halves stay C and 3 while the lower four bits change, so all three pairs must read
    // as the same byte.
    const std::array<std::array<uint8_t, 2>, 3> pairs = {
        {{0xC8, 0x37}, {0xC0, 0x30}, {0xCF, 0x3F}}};
    for (const auto &pair : pairs) {
        port.statusScript = {pair[0], pair[1]};
        uint8_t b = 0;
        ReadChip(&b, 0, 1);
        EXPECT_EQ(0x3C, b) << std::hex << int(pair[0]) << "," << int(pair[1]);
    }
}

// After 0x1FF the counter becomes 0x200: the low register gets 0x00, then the high register gets
// 0x02 with the strobe bit, 0x0A. Both loads come before the third byte's data.
TEST_F(CycleTest, BlockAcrossA256ByteBoundaryReloadsTheHighRegisterFirst) {
    const uint8_t block[3] = {0x11, 0x22, 0x33};
    WriteChip(block, 0x1FE, 3, 10);
    const std::vector<PortEvent> expected = Trace({
        Start(0x1FE),
        ByteWrite(0x11, 0x01, 10),
        Load(REG_ADDR_LOW, 0xFF),
        ByteWrite(0x22, 0x01, 10),
        Load(REG_ADDR_LOW, 0x00),
        Load(REG_ADDR_HIGH, 0x0A),
        ByteWrite(0x33, 0x02, 10),
        Load(REG_ADDR_LOW, 0x01),
    });
    EXPECT_TRACE(expected, port.events);
    EXPECT_EQ(0x01, registers.Address().low);
    EXPECT_EQ(0x02, registers.Address().high);

    // The read cycles make the same start and advance loads around their byte reads.
    board.Chip()[0x1FE] = 0x11;
    board.Chip()[0x1FF] = 0x22;
    board.Chip()[0x200] = 0x33;
    port.Clear();
    // Two answers per byte: 0x10 and 0x10 join to 0x11, the first byte of the block, so the verify
    // runs through all three.
    port.statusScript = {0x10, 0x10, 0x20, 0x20, 0x30, 0x30};
    EXPECT_TRUE(VerifyChip(block, 0x1FE, 3));
    const std::vector<PortEvent> verify = Trace({
        Start(0x1FE),
        ByteRead(0x10, 0x10),
        Load(REG_CONTROL, CTRL_IDLE),
        Load(REG_ADDR_LOW, 0xFF),
        ByteRead(0x20, 0x20),
        Load(REG_CONTROL, CTRL_IDLE),
        Load(REG_ADDR_LOW, 0x00),
        Load(REG_ADDR_HIGH, 0x0A),
        ByteRead(0x30, 0x30),
        Load(REG_CONTROL, CTRL_IDLE),
        Load(REG_ADDR_LOW, 0x01),
    });
    EXPECT_TRACE(verify, port.events);
}

// From 0x7FF the counter goes on to 0x800 and is not wrapped. Its high byte 8 falls on the strobe
// bit, so the register receives 0x08, the same value as for address 0x000.
TEST_F(CycleTest, BlockEndingAtTheChipEndLeavesHighByteAtEight) {
    uint8_t block[2] = {};
    ReadChip(block, 0x7FE, 2);
    EXPECT_EQ(0x00, registers.Address().low);
    EXPECT_EQ(0x08, registers.Address().high);
    const std::vector<PortEvent> tail =
        Trace({Load(REG_ADDR_LOW, 0x00), Load(REG_ADDR_HIGH, 0x08)});
    // The two loads of the final advance are 4 events each, hence the last 8.
    const std::vector<PortEvent> last(port.events.end() - 8, port.events.end());
    EXPECT_TRACE(tail, last);
    // Two bytes: start (8 writes) + 2 x (14 writes, 2 reads) + the carry's extra load.
    EXPECT_EQ(8u + 2 * 16 + 4, port.events.size());
}

// 0xF810 masked with 0x7FF is 0x010. The low register's port value would be 0x10 even without the
// mask, so the raw value passed by the driver is checked too.
TEST_F(CycleTest, ChipOffsetIsMaskedToElevenBits) {
    uint8_t b = 0;
    ReadChip(&b, 0xF810, 1);
    const std::vector<PortEvent> first(port.events.begin(), port.events.begin() + 8);
    EXPECT_TRACE(Start(0x010), first);
    EXPECT_EQ(0x10, port.rawWrites.at(0)); // the masked address, not the caller's value
}

// The answers join to 0x3D against 0x3C. The verify returns without an idle load or an advance,
// which leaves the counter on the differing address.
TEST_F(CycleTest, DifferenceAtTheFirstByteStopsWithNoFurtherAccess) {
    const uint8_t block[4] = {0x3C, 0, 0, 0};
    port.statusScript = {0xD0, 0x30}; // 0x3D
    EXPECT_FALSE(VerifyChip(block, 0x123, 4));
    EXPECT_TRACE(Trace({Start(0x123), ByteRead(0xD0, 0x30)}), port.events);
    EXPECT_EQ(0x23, registers.Address().low);
    EXPECT_EQ(0x01, registers.Address().high);
    EXPECT_EQ(CTRL_READ, board.Register(REG_CONTROL)); // no CTRL_IDLE after a difference
}

// The write neither expects nor restores an idle control register: it loads its address and data
// first, and only then switches control from read to write.
TEST_F(CycleTest, WriteAfterAFailedVerifyStartsWithControlStillAtRead) {
    const uint8_t differs = 0x00;
    port.statusScript = {0xF0, 0xF0};
    ASSERT_FALSE(VerifyChip(&differs, 0x000, 1));
    port.Clear();
    const uint8_t b = 0x5A;
    WriteChip(&b, 0x040, 1, 10);
    EXPECT_TRACE(Trace({Start(0x040), ByteWrite(0x5A, 0x00, 10), Load(REG_ADDR_LOW, 0x41)}),
                 port.events);
    EXPECT_EQ(0x5A, board.Chip()[0x040]);
}

// A delay of zero still makes one wait call per byte, so the trace keeps the same shape for any
// delay.
TEST_F(CycleTest, EveryProgrammedByteWaitsTheDelayEvenZero) {
    const std::array<uint8_t, 5> block = {1, 2, 3, 4, 5};
    for (uint32_t delay : {0u, 10u, 250u}) {
        port.Clear();
        WriteChip(block.data(), 0x100, block.size(), delay);
        std::vector<uint32_t> waits;
        for (const PortEvent &e : port.events)
            if (e.kind == PortEvent::Wait)
                waits.push_back(e.value);
        EXPECT_EQ(std::vector<uint32_t>(block.size(), delay), waits) << "delay " << delay;
    }
}

// A programmed byte takes 20 writes for its cycle and 4 to advance the low register, or 28 in all
// at 0x0FF, where the carry loads the high register too. The 8 added below are the address load at
// the start.
TEST_F(CycleTest, PortAccessCountsPerByte) {
    struct Case {
        uint32_t offset;
        int writes, reads; // per byte step, its advance included
    } cases[] = {{0x010, 24, 0}, {0x0FF, 28, 0}};
    for (const Case &c : cases) {
        port.Clear();
        const uint8_t b = 0;
        WriteChip(&b, c.offset, 1, 0);
        int writes = 0;
        for (const PortEvent &e : port.events)
            writes += e.kind == PortEvent::Write;
        EXPECT_EQ(8 + c.writes, writes) << std::hex << c.offset;

        port.Clear();
        uint8_t r;
        ReadChip(&r, c.offset, 1);
        writes = 0;
        int reads = 0;
        for (const PortEvent &e : port.events) {
            writes += e.kind == PortEvent::Write;
            reads += e.kind == PortEvent::Read;
        }
        // A read byte has 4 writes for the read state, 2 to select the halves, 4 for idle and 4 to
        // advance: 14, or 10 fewer than a programmed byte.
        EXPECT_EQ(8 + c.writes - 10, writes); // a read byte is 14 (18) writes
        EXPECT_EQ(2, reads);
    }
}

// --- programming by steps: the tool's writes -----------------------------------

std::vector<PortEvent> ByteWriteAt(uint32_t a, uint8_t b, uint32_t delayMs) {
    // The strobe bit is left out here because ByteWrite adds it for the second half of the pulse.
    return ByteWrite(b, static_cast<uint8_t>(a >> 8), delayMs);
}

// The loads that move the counter from one address to the next. The high register is loaded only
// on a carry: 0x010 needs just 0x11 in the low register, while 0x1FF needs 0x00 and then 0x0A.
std::vector<PortEvent> Advance(uint32_t from) {
    const uint32_t to = from + 1;
    if ((to & 0xFF) != 0)
        return Load(REG_ADDR_LOW, to & 0xFF);
    return Trace({Load(REG_ADDR_LOW, 0x00), Load(REG_ADDR_HIGH, (to >> 8) | 0x08)});
}

// WriteChip's own trace is the reference. The offsets cover a carry in the middle of the block
// (0x1FE), a block that ends on the chip's last byte (0x7FD) and a plain start (0x000).
TEST_F(CycleTest, StepsOfAWholeBlockMakeExactlyTheWriteTrace) {
    const uint8_t block[] = {0x11, 0x22, 0x33};
    for (uint32_t offset : {0x1FEu, 0x7FDu, 0x000u}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        port.Clear();
        WriteChip(block, offset, 3, 10);
        const std::vector<PortEvent> written = port.events;
        std::vector<ProgramStep> steps;
        for (uint32_t i = 0; i < 3; ++i)
            steps.push_back({static_cast<uint16_t>(offset + i), block[i]});
        port.Clear();
        EXPECT_EQ(3u, cycles.ProgramSteps(steps.data(), steps.size(), {10, false}));
        EXPECT_TRACE(written, port.events);
    }
}

TEST_F(CycleTest, StepsJumpByLoadingTheAddressLikeACycleStart) {
    // After a difference the counter sits elsewhere: the first step loads its own address.
    registers.AssumeAddress({0x10, 0x00});
    // 0x011 follows where the advance left the counter and needs no address load; 0x1FF and 0x7FF
    // do not follow and load both registers. The first step loads its address even though the
    // counter already holds 0x010.
    const ProgramStep steps[] = {{0x010, 0xA1}, {0x011, 0xA2}, {0x1FF, 0xA3}, {0x7FF, 0xA4}};
    EXPECT_EQ(4u, cycles.ProgramSteps(steps, 4, {7, false}));
    EXPECT_TRACE(Trace({Start(0x010), ByteWriteAt(0x010, 0xA1, 7), Advance(0x010),
                        ByteWriteAt(0x011, 0xA2, 7), Advance(0x011), Start(0x1FF),
                        ByteWriteAt(0x1FF, 0xA3, 7), Advance(0x1FF), Start(0x7FF),
                        ByteWriteAt(0x7FF, 0xA4, 7), Advance(0x7FF)}),
                 port.events);
    for (const ProgramStep &s : steps)
        EXPECT_EQ(s.value, board.Chip()[s.address]);
}

// The hook receives the number of bytes finished so far, and its answer is acted on only after a
// byte is complete. At 2 it returns false, so the call returns 2.
TEST_F(CycleTest, AHookThatSaysStopEndsBetweenTwoBytes) {
    const ProgramStep steps[] = {{0x100, 1}, {0x101, 2}, {0x102, 3}};
    std::vector<uint32_t> seen;
    const uint32_t done = cycles.ProgramSteps(steps, 3, {10, false}, nullptr, [&](uint32_t n) {
        seen.push_back(n);
        return n < 2;
    });
    EXPECT_EQ(2u, done);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), seen);
    // The second byte completed with its wait and advance; the third was never begun.
    EXPECT_TRACE(Trace({Start(0x100), ByteWriteAt(0x100, 1, 10), Advance(0x100),
                        ByteWriteAt(0x101, 2, 10), Advance(0x101)}),
                 port.events);
    // The cell still holds the simulated chip's initial 0xFF, and control rests at idle, so a stop
    // leaves no write half done.
    EXPECT_EQ(0xFF, board.Chip()[0x102]);
    EXPECT_EQ(CTRL_IDLE, board.Register(REG_CONTROL));
}

// While a write cycle runs, the chip returns bit 7 inverted. For 0x5A, whose bit 7 is 0, a busy
// read shows it as 1. The busy time may miss 300 us by a little, since it can only be sampled once
// per round of 12 us.
TEST_F(CycleTest, PollingReadsTheByteUntilBitSevenTurnsThenOnceMore) {
    // Write cycle 300 us; each poll round is 12 accesses of 1 us on the fake clock.
    UseBoard(BoardSettings{300});
    const ProgramStep step = {0x123, 0x5A};
    PollRecord polled;
    ASSERT_EQ(1u, cycles.ProgramSteps(&step, 1, {10, true}, &polled));
    EXPECT_EQ(0x5A, board.Chip()[0x123]);
    ASSERT_EQ(1u, polled.busyUs.size());
    EXPECT_GE(polled.busyUs[0], 280u);
    EXPECT_LE(polled.busyUs[0], 320u);
    EXPECT_EQ(0u, polled.timedOut);

    // No wait at all; after the write, only read rounds at the same address,
    // each back to idle, the last two of them showing the true byte.
    std::vector<PortEvent> rest(port.events.begin() + 8 + 20, port.events.end());
    // The remaining events begin after 8 writes of address load and 20 of the byte cycle, which
    // has no wait when polling. The advance is cut off the end so that only whole read rounds are
    // left.
    const std::vector<PortEvent> advance = Advance(0x123);
    ASSERT_GT(rest.size(), advance.size());
    EXPECT_TRACE(advance, std::vector<PortEvent>(rest.end() - advance.size(), rest.end()));
    rest.resize(rest.size() - advance.size());
    ASSERT_EQ(0u, rest.size() % 12);
    for (const PortEvent &e : rest)
        ASSERT_NE(PortEvent::Wait, e.kind);
    const size_t rounds = rest.size() / 12;
    for (size_t r = 0; r < rounds; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        const std::vector<PortEvent> round(rest.begin() + r * 12, rest.begin() + r * 12 + 12);
        // In a round, events 0 to 3 load the read state, 5 and 7 are the two status reads, and 8
        // to 11 load idle.
        const uint8_t low = static_cast<uint8_t>(round[5].value & 0xF0);
        const uint8_t high = static_cast<uint8_t>(round[7].value & 0xF0);
        // The expected round is built from the recorded answers, so this checks only the order and
        // targets of the accesses; the byte itself is checked below.
        EXPECT_TRACE(
            Trace({ByteRead(round[5].value, round[7].value), Load(REG_CONTROL, CTRL_IDLE)}), round);
        const uint8_t seen = static_cast<uint8_t>(high | low >> 4);
        if (r + 2 < rounds)
            EXPECT_EQ(0x80, (seen ^ 0x5A) & 0x80) << "still busy: bit 7 inverted";
        else
            EXPECT_EQ(0x5A, seen);
    }
}

// When polling, the delay becomes the time limit. A time-out is counted but does not end the run:
// the second byte is still programmed, both count as done, and only the verify shows the failure.
TEST_F(CycleTest, PollingGivesUpAfterTheDelayAndLeavesTheByteToTheReadBack) {
    struct Case {
        const char *name;
        BoardSettings board;
        uint8_t value;
    } cases[] = {
        {"write cycle longer than the delay", {20000}, 0x5A},
        {"chip ignores writes", {5000, BoardFault::IgnoresWrites}, 0x00},
    };
    // The value 0x00 suits the chip that ignores writes: its cells keep bit 7 set, so the awaited
    // 0 never appears. A value with bit 7 set would seem finished at once.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseBoard(c.board);
        const ProgramStep steps[] = {{0x040, c.value}, {0x041, c.value}};
        PollRecord polled;
        port.Clear();
        ASSERT_EQ(2u, cycles.ProgramSteps(steps, 2, {2, true}, &polled));
        EXPECT_EQ(2u, polled.timedOut);
        ASSERT_EQ(2u, polled.busyUs.size());
        for (uint32_t us : polled.busyUs) {
            // The limit is 2 ms, and the extra 100 us leaves room for the poll round that runs
            // past it.
            EXPECT_GE(us, 2000u);
            EXPECT_LE(us, 2100u);
        }
        EXPECT_FALSE(VerifyChip(&steps[0].value, 0x040, 1));
    }
}

// --- page writes ----------------------------------------------------------------

BoardSettings PagePart(std::vector<LoadStall> stalls = {}) {
    // A write cycle of 3 ms, pages of 64 bytes and a load window of 100 us. Window and cycle
    // together take 3.1 ms, which the fixed wait of 4 ms covers. Each stall names the load it
    // precedes, counted from 1, and its length in microseconds.
    BoardSettings s{3000};
    s.pageSize = 64;
    s.byteLoadWindowUs = 100;
    s.stalls = std::move(stalls);
    return s;
}

// The fixed wait of 4 ms (window and cycle), no polling: the trace is the driver's alone.
constexpr ProgramPacing PAGES{4, false, 100, 64};

// One byte of a page load after its address and data: /WE low and high again.
std::vector<PortEvent> Strobe(uint8_t high) {
    return Trace({Load(REG_ADDR_HIGH, high), Load(REG_ADDR_HIGH, high | 0x08)});
}

// A page load's start: its first byte's data, the write state, its pulse.
std::vector<PortEvent> PageStart(uint8_t first, uint8_t high = 0x00) {
    // Control enters the write state once here and stays there for the whole page; the bytes that
    // follow only change address and data before their pulse.
    return Trace({Load(REG_DATA, first), Load(REG_CONTROL, CTRL_WRITE), Strobe(high)});
}

// A later byte of the page: the address advanced, the data, the pulse.
std::vector<PortEvent> NextInPage(uint32_t at, uint8_t value, uint8_t high = 0x00) {
    // Loading the low register is enough, because a 64-byte page lies within one 256-byte block
    // and the high bits cannot change inside it. The 16 port writes take 16 us on the fake clock,
    // well within the window.
    return Trace({Load(REG_ADDR_LOW, at & 0xFF), Load(REG_DATA, value), Strobe(high)});
}

// Back to rest, the fixed wait, the counter past the last byte.
std::vector<PortEvent> PageEnd(uint32_t last) {
    return Trace({Load(REG_CONTROL, CTRL_IDLE), {Wait(4)}, Advance(last)});
}

// The reads of a trace take the board's answers: the driver chose only where they go.
std::vector<PortEvent> WithReadsOf(std::vector<PortEvent> expected,
                                   const std::vector<PortEvent> &actual) {
    // Answers are copied only where both traces have a read at the same index, so a missing or
    // misplaced read still shows as a difference.
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        if (expected[i].kind == PortEvent::Read && actual[i].kind == PortEvent::Read)
            expected[i].value = actual[i].value;
    return expected;
}

// One byte of the read-back, including the advance to the next. WithReadsOf replaces the two zero
// answers before the comparison.
std::vector<PortEvent> ReadRound(uint32_t at) {
    return Trace({ByteRead(0, 0), Load(REG_CONTROL, CTRL_IDLE), Advance(at)});
}

TEST_F(CycleTest, APageIsOneLoadInTheWriteStateWithTheAddressAdvanced) {
    UseBoard(PagePart());
    // 0x042 repeats the byte before it: the data register keeps it. 0x045
    // comes past a gap: only the low address register is loaded.
    const ProgramStep steps[] = {{0x040, 0x11}, {0x041, 0x22}, {0x042, 0x22}, {0x045, 0x33}};
    PageRecord pages;
    EXPECT_EQ(4u, cycles.ProgramPages(steps, 4, PAGES, nullptr, &pages));
    EXPECT_TRACE(
        Trace({Start(0x040), PageStart(0x11), NextInPage(0x041, 0x22), Load(REG_ADDR_LOW, 0x42),
               Strobe(0x00), NextInPage(0x045, 0x33), PageEnd(0x045)}),
        port.events);
    for (const ProgramStep &s : steps)
        EXPECT_EQ(s.value, board.Chip()[s.address]);
    // The gap is skipped, not filled: a cell without a step keeps its old content even though its
    // page is programmed.
    EXPECT_EQ(0xFF, board.Chip()[0x043]);
    EXPECT_EQ(1u, pages.pages);
    EXPECT_EQ(0u, pages.stalled);
    EXPECT_EQ(0u, board.WritesLost());
}

// Pages begin at multiples of 0x40, so 0x07F and 0x080 need separate loads. The advance past 0x07F
// already leaves the counter at 0x080; after that page it stands at 0x081, so 0x0C0 needs a full
// address load.
TEST_F(CycleTest, NoPageLoadCrossesAPageBoundary) {
    UseBoard(PagePart());
    const ProgramStep steps[] = {{0x07E, 0x01}, {0x07F, 0x02}, {0x080, 0x03}, {0x0C0, 0x04}};
    PageRecord pages;
    EXPECT_EQ(4u, cycles.ProgramPages(steps, 4, PAGES, nullptr, &pages));
    EXPECT_TRACE(Trace({Start(0x07E), PageStart(0x01), NextInPage(0x07F, 0x02), PageEnd(0x07F),
                        // the next page follows at the counter's address
                        PageStart(0x03), PageEnd(0x080),
                        // one elsewhere loads its address as a cycle starts
                        Start(0x0C0), PageStart(0x04), PageEnd(0x0C0)}),
                 port.events);
    EXPECT_EQ(3u, pages.pages);
    for (const ProgramStep &s : steps)
        EXPECT_EQ(s.value, board.Chip()[s.address]);
}

TEST_F(CycleTest, APageCutByAStallIsReadBackAndOnlyItsLostBytesLoadedAgain) {
    // The board pauses 200 us before the third load: the window runs out after
    // the second, the chip programs the two bytes and ignores the rest.
    UseBoard(PagePart({{3, 200}}));
    const ProgramStep steps[] = {{0x040, 0x11}, {0x041, 0x22}, {0x042, 0x33}, {0x043, 0x44}};
    PageRecord pages;
    EXPECT_EQ(4u, cycles.ProgramPages(steps, 4, PAGES, nullptr, &pages));
    const std::vector<PortEvent> expected =
        Trace({Start(0x040),
               PageStart(0x11),
               NextInPage(0x041, 0x22),
               NextInPage(0x042, 0x33), // the stall
               NextInPage(0x043, 0x44),
               Load(REG_CONTROL, CTRL_IDLE),
               {Wait(4)}, // the cycle waited out, not polled: the last byte may never have loaded
               Start(0x040),
               ReadRound(0x040),
               ReadRound(0x041),
               ReadRound(0x042),
               ReadRound(0x043),
               // the two bytes the chip dropped, as a page load of their own
               Start(0x042),
               PageStart(0x33),
               NextInPage(0x043, 0x44),
               PageEnd(0x043)});
    // The counter stands on 0x043 after the cut load, so the read-back loads 0x040 again. It then
    // leaves the counter at 0x044, and the repair has to load 0x042.
    EXPECT_TRACE(WithReadsOf(expected, port.events), port.events);
    EXPECT_EQ(2u, board.WritesLost());
    for (const ProgramStep &s : steps)
        EXPECT_EQ(s.value, board.Chip()[s.address]);
    // The repair load is not counted as another page: one page was programmed, it stalled, and it
    // was mended.
    EXPECT_EQ(1u, pages.pages);
    EXPECT_EQ(1u, pages.stalled);
    EXPECT_EQ(1u, pages.mended);
    EXPECT_EQ(0u, pages.givenUp);
}

// The pulses are normally 16 us apart, so with the stall they are about 86 us apart: over the 60
// us that the driver accepts unchecked, under the 100 us at which the chip closes the page. The
// page counts as stalled, but no byte is loaded again.
TEST_F(CycleTest, AStallTheWindowCoversIsReadBackAndTrusted) {
    // 70 us more between two loads: past the safe 60 %, within the window.
    UseBoard(PagePart({{2, 70}}));
    const ProgramStep steps[] = {{0x100, 0x5A}, {0x101, 0xA5}};
    PageRecord pages;
    EXPECT_EQ(2u, cycles.ProgramPages(steps, 2, PAGES, nullptr, &pages));
    EXPECT_EQ(0u, board.WritesLost());
    EXPECT_EQ(0xA5, board.Chip()[0x101]);
    EXPECT_EQ(1u, pages.stalled);
    EXPECT_EQ(0u, pages.mended);
}

TEST_F(CycleTest, PollingAPageStartsAfterTheWindowAndEndsWithTheCycle) {
    UseBoard(PagePart());
    std::vector<ProgramStep> steps;
    // The 64 steps fill the page from 0x200 to 0x23F. The factor 7 is odd, so all 64 byte values
    // differ and a misplaced byte would show.
    for (uint16_t a = 0x200; a < 0x240; ++a)
        steps.push_back({a, static_cast<uint8_t>(a * 7)});
    PollRecord polled;
    ProgramPacing pacing = PAGES;
    pacing.poll = true;
    EXPECT_EQ(64u, cycles.ProgramPages(steps.data(), steps.size(), pacing, &polled));
    // A page is polled once as a whole, so there is one busy time for 64 bytes. The upper bound
    // allows for the 3000 us cycle, the 100 us window and a few poll rounds, and stays below the 4
    // ms limit.
    ASSERT_EQ(1u, polled.busyUs.size());
    EXPECT_GE(polled.busyUs[0], 3000u);
    EXPECT_LE(polled.busyUs[0], 3150u);
    EXPECT_EQ(0u, polled.timedOut);
    for (const ProgramStep &s : steps)
        EXPECT_EQ(s.value, board.Chip()[s.address]);
}

} // namespace
