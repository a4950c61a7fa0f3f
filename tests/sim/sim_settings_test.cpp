// The simulated DLL's X2816SIM_* settings, from raw variable values.
#include "sim/sim_settings.h"

#include <gtest/gtest.h>

namespace {

// The five positional values in every call are the chip path, trace path, write cycle, fault text
// and module path, in that order. The folder in this one has Cyrillic letters, so a default path
// built from it must keep wide characters intact.
const wchar_t MODULE[] = L"C:\\Пример\\sim\\inpout32.dll";

TEST(SimSettingsTest, UnsetVariablesGiveTheDefaults) {
    const SimSettings s = ParseSimSettings({L"", L"", L"", L"", MODULE});
    EXPECT_EQ(L"C:\\Пример\\sim\\x2816sim-chip.bin", s.chipPath); // beside the DLL
    EXPECT_EQ(L"", s.tracePath);
    // 5000 is also what a rejected write cycle or an unknown part falls back to, so only an empty
    // problem list tells a default from a refusal.
    EXPECT_EQ(5000u, s.board.writeCycleUs);
    EXPECT_EQ(BoardFault::None, s.board.fault);
    EXPECT_TRUE(s.problems.empty());
}

// A relative chip path stays as it is and isn't joined to the module's folder. Only an empty value
// leads to the default beside the DLL.
TEST(SimSettingsTest, PathsAreTakenAsGiven) {
    const SimSettings s = ParseSimSettings({L"чип.bin", L"D:\\log\\trace.txt", L"", L"", MODULE});
    EXPECT_EQ(L"чип.bin", s.chipPath);
    EXPECT_EQ(L"D:\\log\\trace.txt", s.tracePath);
    // A module path without a folder puts the default chip file in the current one.
    EXPECT_EQ(L"x2816sim-chip.bin",
              ParseSimSettings({L"", L"", L"", L"", L"inpout32.dll"}).chipPath);
    // A forward slash ends the folder part just as a backslash does.
    EXPECT_EQ(L"/tmp/x2816sim-chip.bin",
              ParseSimSettings({L"", L"", L"", L"", L"/tmp/inpout32.dll"}).chipPath);
}

// Only ASCII decimal digits count: no sign, blank, unit or 0x prefix, and leading zeros don't make
// the number octal. The largest 32-bit value passes, and one more is rejected rather than wrapping
// to 0.
TEST(SimSettingsTest, WriteCycleTime) {
    struct Case {
        const wchar_t *text;
        uint32_t us; // 5000 with a problem when the text is rejected
        bool valid;
    };
    const Case cases[] = {
        {L"0", 0, true},
        {L"1", 1, true},
        {L"10000", 10000, true},
        {L"007", 7, true},
        {L"4294967295", UINT32_MAX, true},
        {L"4294967296", 5000, false},
        {L"99999999999", 5000, false},
        {L"-1", 5000, false},
        {L"+5", 5000, false},
        {L" 5", 5000, false},
        {L"5 ", 5000, false},
        {L"5ms", 5000, false},
        {L"0x10", 5000, false},
        {L"١٢", 5000, false},
    };
    for (const Case &c : cases) {
        const SimSettings s = ParseSimSettings({L"", L"", c.text, L"", MODULE});
        EXPECT_EQ(c.us, s.board.writeCycleUs) << c.text;
        if (c.valid) {
            EXPECT_TRUE(s.problems.empty()) << c.text;
        } else {
            // The size must be asserted, not just expected, because the next line indexes the
            // first problem.
            ASSERT_EQ(1u, s.problems.size()) << c.text;
            EXPECT_EQ(std::wstring(L"bad X2816SIM_WRITE_CYCLE_US value: ") + c.text, s.problems[0]);
        }
    }
}

// stuckbit takes a data bit from 0 to 7 and a level of 0 or 1, so stuckbit:7:1 holds bit 7 high.
// The other faults must leave bit and level at 0 and false.
TEST(SimSettingsTest, Faults) {
    struct Case {
        const wchar_t *text;
        BoardFault fault;
        uint8_t bit;
        bool high;
    };
    const Case valid[] = {
        {L"none", BoardFault::None, 0, false},
        {L"noboard", BoardFault::NoBoard, 0, false},
        {L"ignorewrites", BoardFault::IgnoresWrites, 0, false},
        {L"stuckbit:0:0", BoardFault::StuckDataBit, 0, false},
        {L"stuckbit:7:1", BoardFault::StuckDataBit, 7, true},
        {L"stuckbit:3:1", BoardFault::StuckDataBit, 3, true},
    };
    for (const Case &c : valid) {
        const SimSettings s = ParseSimSettings({L"", L"", L"", c.text, MODULE});
        EXPECT_EQ(c.fault, s.board.fault) << c.text;
        EXPECT_EQ(c.bit, s.board.stuckBit) << c.text;
        EXPECT_EQ(c.high, s.board.stuckHigh) << c.text;
        EXPECT_TRUE(s.problems.empty()) << c.text;
    }

    // Matching is exact: case and trailing blanks matter, and the level is a single character, so
    // 01 fails although its number would be in range.
    const wchar_t *invalid[] = {L"None",        L"noboard ",      L"stuck",         L"stuckbit",
                                L"stuckbit:",   L"stuckbit:8:1",  L"stuckbit:1:2",  L"stuckbit:1",
                                L"stuckbit:1:", L"stuckbit:1:01", L"stuckbit:-1:0", L"stuckbit:1;0",
                                L"ignore"};
    for (const wchar_t *text : invalid) {
        const SimSettings s = ParseSimSettings({L"", L"", L"", text, MODULE});
        EXPECT_EQ(BoardFault::None, s.board.fault) << text;
        ASSERT_EQ(1u, s.problems.size()) << text;
        EXPECT_EQ(std::wstring(L"bad X2816SIM_FAULT value: ") + text, s.problems[0]);
    }
}

// A part supplies its own write cycle, but an explicit one wins: m28c16 gives 3000 us, and with
// 700 set it gives 700 while keeping its polling, protection and pages.
TEST(SimSettingsTest, PartsSetTheWriteCycleAndWhatTheChipHas) {
    struct Case {
        const wchar_t *part, *writeCycleUs;
        uint32_t us;
        bool polling, sdp, ram;
    } cases[] = {
        {L"x2816", L"", 10000, false, false, false}, {L"at28c16e", L"", 200, true, false, false},
        {L"m28c16", L"", 3000, true, true, false},   {L"2816a", L"", 10000, false, false, false},
        {L"6116", L"", 0, false, false, true},       {L"m28c16", L"700", 700, true, true, false},
    };
    for (const Case &c : cases) {
        SimEnvironment env{L"", L"", c.writeCycleUs, L"", MODULE};
        // The part isn't among the five positional values, so it is assigned by name. Tests that
        // leave it out get the plain 5000 us board.
        env.part = c.part;
        const SimSettings s = ParseSimSettings(env);
        EXPECT_EQ(c.us, s.board.writeCycleUs) << c.part;
        EXPECT_EQ(c.polling, s.board.dataPolling) << c.part;
        EXPECT_EQ(c.sdp, s.board.sdp) << c.part;
        EXPECT_EQ(c.ram, s.board.ram) << c.part;
        // The wstring makes this compare text; two bare pointers would compare addresses.
        const bool pages = std::wstring(c.part) == L"m28c16";
        EXPECT_EQ(pages ? 64u : 0u, s.board.pageSize) << c.part;
        EXPECT_EQ(pages ? 100u : 0u, s.board.byteLoadWindowUs) << c.part;
        EXPECT_TRUE(s.problems.empty()) << c.part;
    }
    SimEnvironment env{L"", L"", L"", L"", MODULE};
    // Part names are case-sensitive, so this one gets the general 5000 us and not the 3000 us of
    // m28c16.
    env.part = L"M28C16";
    const SimSettings s = ParseSimSettings(env);
    EXPECT_EQ(5000u, s.board.writeCycleUs);
    ASSERT_EQ(1u, s.problems.size());
    EXPECT_EQ(L"bad X2816SIM_PART value: M28C16", s.problems[0]);
}

TEST(SimSettingsTest, SeveralFaultsSeparatedByCommas) {
    const SimSettings s = ParseSimSettings(
        {L"", L"", L"",
         L"stuckbit:3:0,stuckbit:5:1,protected,addrstuck:10:1,addrstuck:0:0,addrshort:7:8,"
         L"cellstuck:0x2a5:6:1,stall:30:500,stall:1:0",
         MODULE});
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(BoardFault::StuckDataBit, s.board.fault);
    // The first stuckbit fills stuckBit and stuckHigh; the second, 5:1, goes into the dataHigh
    // mask as 0x20.
    EXPECT_EQ(3, s.board.stuckBit);
    EXPECT_FALSE(s.board.stuckHigh);
    EXPECT_EQ(1u << 5, s.board.dataHigh);
    EXPECT_TRUE(s.board.protectedAtStart);
    // Address lines become mask bits: 10:1 sets 0x400 in addressHigh. A bit set in addressLow
    // means the line is stuck at 0.
    EXPECT_EQ(1u << 10, s.board.addressHigh);
    EXPECT_EQ(1u, s.board.addressLow);
    ASSERT_EQ(1u, s.board.addressShorts.size());
    EXPECT_EQ(7, s.board.addressShorts[0].a);
    EXPECT_EQ(8, s.board.addressShorts[0].b);
    ASSERT_EQ(1u, s.board.cellFaults.size());
    EXPECT_EQ(0x2A5, s.board.cellFaults[0].address);
    EXPECT_EQ(6, s.board.cellFaults[0].bit);
    EXPECT_TRUE(s.board.cellFaults[0].high);
    // Stalls keep the order of the text and aren't sorted by load. A length of 0 us is accepted,
    // but loads count from 1, so stall:0:100 is refused below.
    ASSERT_EQ(2u, s.board.stalls.size());
    EXPECT_EQ(30u, s.board.stalls[0].load);
    EXPECT_EQ(500u, s.board.stalls[0].us);
    EXPECT_EQ(1u, s.board.stalls[1].load);
    EXPECT_EQ(0u, s.board.stalls[1].us);

    // One bad fault rejects the whole value.
    const wchar_t *invalid[] = {L"addrstuck:11:0",    L"addrstuck:3",
                                L"addrstuck:3:2",     L"addrshort:4:4",
                                L"addrshort:4:11",    L"cellstuck:0x800:0:0",
                                L"cellstuck:2a5:0:0", L"noboard,ignorewrites",
                                L"protected,",        L",",
                                L"protected,melted",  L"stall:0:100",
                                L"stall:5",           L"stall:5:-1",
                                L"stall:0x10:5"};
    // Address lines run from 0 to 10 and cells to 0x7FF, with 0x required. A short needs two
    // different lines, an empty item between commas is an error, and noboard and ignorewrites
    // exclude each other because both set the one fault field.
    for (const wchar_t *text : invalid) {
        const SimSettings bad = ParseSimSettings({L"", L"", L"", text, MODULE});
        // In "protected,melted" the first item is good, yet it must leave no trace once the second
        // fails.
        EXPECT_FALSE(bad.board.protectedAtStart) << text;
        EXPECT_EQ(BoardFault::None, bad.board.fault) << text;
        // The problem is counted per variable, not per item: a lone comma still gives one.
        EXPECT_EQ(1u, bad.problems.size()) << text;
    }
}

// A bad write cycle doesn't discard a good fault: noboard still takes effect beside "fast", and
// only one problem is reported.
TEST(SimSettingsTest, EachBadValueFallsBackOnItsOwn) {
    const SimSettings s = ParseSimSettings({L"", L"", L"fast", L"stuckbit:9:9", MODULE});
    EXPECT_EQ(5000u, s.board.writeCycleUs);
    EXPECT_EQ(BoardFault::None, s.board.fault);
    EXPECT_EQ(2u, s.problems.size());
    const SimSettings t = ParseSimSettings({L"", L"", L"fast", L"noboard", MODULE});
    EXPECT_EQ(BoardFault::NoBoard, t.board.fault);
    EXPECT_EQ(1u, t.problems.size());
}

} // namespace
