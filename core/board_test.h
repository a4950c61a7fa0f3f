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
        NoWrites,           // each address reads one byte, whatever was written there
        Eeprom,             // a byte written back kept the socket busy for busyUs
    } kind;
    std::vector<uint8_t> lines; // data lines 0-7 or address lines 0-10, ascending
    uint8_t level = 0;          // DataStuck
    uint16_t address = 0;       // Cell
    uint8_t expected = 0;       // Cell
    uint32_t busyUs = 0;        // Eeprom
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

// The longest an EEPROM found in the socket may take for the byte written back
// at 0x000: above the longest write cycle of the parts the board takes.
constexpr uint32_t EEPROM_PROBE_US = 25000;

// First the byte at 0x000 written back as it reads: a RAM gives it back at
// once, an EEPROM only after its write cycle (reads in it give bit 7 inverted,
// or 0xFF), and then the test stops there, nothing changed. Then walking 1 and
// walking 0 at two addresses; a distinct byte at address 0 and at each 2^k,
// all read back (and for lines that act alike, one more byte at the two
// lines' sum to tell a short from two stuck lines, and at a short's lines and
// one more to find a third line in it); March C- over the whole RAM. A data
// line found faulty is left out of the later comparisons.
BoardTestReport TestBoard(ChipCycles &cycles, Clock &clock, const BoardTestHook &hook = {});
