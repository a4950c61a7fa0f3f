// A test of the programmer board with a 2K x 8 static RAM (6116) in the
// socket: the data lines, the address lines, then every cell. A RAM takes each
// byte at once and never wears out, so the test may write as much as it likes.
// The faults come back as findings; each front-end puts them into words.
#pragma once

#include "driver/chip_cycles.h"

#include <cstdint>
#include <functional>
#include <vector>

struct BoardFinding {
    enum Kind {
        DataStuck,          // lines[0] always reads level
        DataShorted,        // the lines always read alike
        DataFaulty,         // lines[0] reads wrong, neither stuck nor like another line
        AddressStuckOrOpen, // lines[0]: with a RAM, stuck at 0 and at 1 look the same
        AddressShorted,     // the lines act as one
        Cell,               // the cell at address did not hold expected
    } kind;
    std::vector<uint8_t> lines; // data lines 0-7 or address lines 0-10, ascending
    uint8_t level = 0;          // DataStuck
    uint16_t address = 0;       // Cell
    uint8_t expected = 0;       // Cell
};

enum class BoardTestStage { DataLines, AddressLines, Cells };
// Told after every byte; answering false stops the test there.
using BoardTestHook = std::function<bool(BoardTestStage stage, uint32_t done, uint32_t total)>;

struct BoardTestReport {
    std::vector<BoardFinding> findings; // lines first, then cells by address
    // A later stage runs only on lines the earlier ones found sound: the
    // address lines need 4 working data lines, the cells all address lines.
    bool addressLinesTested = false;
    bool cellsTested = false;
    bool interrupted = false;
    BoardTestStage stoppedIn = BoardTestStage::DataLines; // when interrupted
};

// The RAM's addresses where the data lines are walked: two that differ on
// every address line, so that a bad bit of one cell is not taken for a line.
constexpr uint16_t DATA_LINE_TEST_ADDRESSES[] = {0x000, 0x7FF};
// The byte March C- starts each cell with; its complement is the other one.
constexpr uint8_t MARCH_BACKGROUND = 0x55;

// Walking 1 and walking 0 at two addresses; a distinct byte at address 0 and at
// each 2^k, all read back (and for lines that act alike, one more byte at the
// two lines' sum to tell a short from two stuck lines); March C- over the
// whole RAM. A data line found faulty is left out of the later comparisons.
BoardTestReport TestBoard(ChipCycles &cycles, const BoardTestHook &hook = {});
