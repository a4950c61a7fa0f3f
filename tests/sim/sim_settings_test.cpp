// The simulated DLL's X2816SIM_* settings, from raw variable values.
#include "sim/sim_settings.h"

#include <gtest/gtest.h>

namespace {

const wchar_t MODULE[] = L"C:\\Пример\\sim\\inpout32.dll";

TEST(SimSettingsTest, UnsetVariablesGiveTheDefaults) {
    const SimSettings s = ParseSimSettings({L"", L"", L"", L"", MODULE});
    EXPECT_EQ(L"C:\\Пример\\sim\\x2816sim-chip.bin", s.chipPath); // beside the DLL
    EXPECT_EQ(L"", s.tracePath);
    EXPECT_EQ(5000u, s.board.writeCycleUs);
    EXPECT_EQ(BoardFault::None, s.board.fault);
    EXPECT_TRUE(s.problems.empty());
}

TEST(SimSettingsTest, PathsAreTakenAsGiven) {
    const SimSettings s = ParseSimSettings({L"чип.bin", L"D:\\log\\trace.txt", L"", L"", MODULE});
    EXPECT_EQ(L"чип.bin", s.chipPath);
    EXPECT_EQ(L"D:\\log\\trace.txt", s.tracePath);
    // A module path without a folder puts the default chip file in the current one.
    EXPECT_EQ(L"x2816sim-chip.bin",
              ParseSimSettings({L"", L"", L"", L"", L"inpout32.dll"}).chipPath);
    EXPECT_EQ(L"/tmp/x2816sim-chip.bin",
              ParseSimSettings({L"", L"", L"", L"", L"/tmp/inpout32.dll"}).chipPath);
}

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
            ASSERT_EQ(1u, s.problems.size()) << c.text;
            EXPECT_EQ(std::wstring(L"bad X2816SIM_WRITE_CYCLE_US value: ") + c.text, s.problems[0]);
        }
    }
}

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
