// The board test itself, below the tool's words: each fault of the simulated
// board gives its findings and the stages it ran, and every stage's progress
// ends with its last step counted.
#include "core/board_test.h"

#include "sim/sim_settings.h"
#include "tests/support/port_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What a row expects of one entry in the report. Entries are compared by index, so a row must list
// them in the order TestBoard reports them; address and expected are compared only when kind is
// Cell.
struct Finding {
    BoardFinding::Kind kind;
    std::vector<uint8_t> lines;
    uint16_t address = 0; // Cell
    uint8_t expected = 0; // Cell
};

struct BoardTestRow {
    const char *name;
    const char *fault; // X2816SIM_FAULT, a 6116 in the socket
    std::vector<Finding> findings;
    // Whether each later stage ran. The test holds both the report's flag and the progress calls
    // against these values.
    bool addressLinesTested, cellsTested;
};

// GoogleTest finds this by argument-dependent lookup and prints the fault text for a failing
// parameter instead of the struct's raw bytes.
void PrintTo(const BoardTestRow &row, std::ostream *out) {
    *out << row.fault;
}

std::vector<Finding> EightStuckAtOne() {
    std::vector<Finding> all;
    for (uint8_t line = 0; line < 8; ++line)
        all.push_back({BoardFinding::DataStuck, {line}});
    return all;
}

const BoardTestRow ROWS[] = {
    {"SoundBoard", "none", {}, true, true},
    {"DataLineStuck", "stuckbit:3:0", {{BoardFinding::DataStuck, {3}}}, true, true},
    {"AddressLineStuck", "addrstuck:7:1", {{BoardFinding::AddressStuckOrOpen, {7}}}, true, false},
    {"AddressLinesShorted", "addrshort:7:8", {{BoardFinding::AddressShorted, {7, 8}}}, true, false},
    {"ThreeAddressLinesShorted",
     "addrshort:3:4,addrshort:4:5",
     {{BoardFinding::AddressShorted, {3, 4, 5}}},
     true,
     false},
    {"CellStuck", "cellstuck:0x2a5:0:0", {{BoardFinding::Cell, {}, 0x2A5, 0x55}}, true, true},
    {"NoWrites", "ignorewrites", {{BoardFinding::NoWrites, {}}}, false, false},
    {"NoBoard", "noboard", EightStuckAtOne(), false, false},
};

class BoardTestTable : public PortTest, public ::testing::WithParamInterface<BoardTestRow> {};

TEST_P(BoardTestTable, FindingsAndStagesRunAndEachStageEndsCounted) {
    const BoardTestRow &row = GetParam();
    SimEnvironment env;
    env.part = L"6116";
    env.fault = std::wstring(row.fault, row.fault + std::char_traits<char>::length(row.fault));
    const SimSettings settings = ParseSimSettings(env);
    // A fault string the parser rejects must end the test here, or the row would be judged against
    // the wrong board.
    ASSERT_TRUE(settings.problems.empty());
    UseBoard(settings.board);
    ProgrammerInit();

    // Each call overwrites its stage's entry, so only the last progress remains, and a stage that
    // never reported has no entry.
    std::map<BoardTestStage, std::pair<uint32_t, uint32_t>> last; // done, total
    const BoardTestReport report =
        TestBoard(cycles, port, [&](BoardTestStage stage, uint32_t done, uint32_t total) {
            EXPECT_LE(done, total);
            last[stage] = {done, total};
            return true;
        });

    EXPECT_FALSE(report.interrupted);
    EXPECT_EQ(row.addressLinesTested, report.addressLinesTested);
    EXPECT_EQ(row.cellsTested, report.cellsTested);
    // An assertion rather than an expectation, because the loop below indexes both lists by the
    // row's size.
    ASSERT_EQ(row.findings.size(), report.findings.size());
    for (size_t i = 0; i < row.findings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row.findings[i].kind, report.findings[i].kind);
        EXPECT_EQ(row.findings[i].lines, report.findings[i].lines);
        if (row.findings[i].kind == BoardFinding::Cell) {
            EXPECT_EQ(row.findings[i].address, report.findings[i].address);
            EXPECT_EQ(row.findings[i].expected, report.findings[i].expected);
        }
    }
    // Every stage that ran told its last step: the progress line ends full.
    for (const auto &[stage, ticks] : last) {
        SCOPED_TRACE(static_cast<int>(stage));
        EXPECT_EQ(ticks.second, ticks.first);
    }
    EXPECT_EQ(1u, last.count(BoardTestStage::DataLines));
    // The count is 0 or 1 in a map, so a skipped stage must also have made no progress call at
    // all.
    EXPECT_EQ(row.addressLinesTested, last.count(BoardTestStage::AddressLines) == 1);
    EXPECT_EQ(row.cellsTested, last.count(BoardTestStage::Cells) == 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardTestTable, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<BoardTestRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
