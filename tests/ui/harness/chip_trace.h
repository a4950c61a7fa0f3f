// The board trace read back as the chip cycles it drove: which chip bytes were
// read and programmed, at which address, and how long the program waited after
// each programmed byte. The exact port steps of one cycle are the driver
// tests' business; the command tests look at which bytes moved, and when, and
// the write benchmark at how long each byte took.
#pragma once

#include "tests/ui/harness/board_trace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui_test {

struct ChipAccess {
    enum Kind { Read, Program } kind;
    uint16_t address = 0; // as latched on the board: 11 bits
    uint8_t value = 0;    // the byte read back, or the byte programmed
    size_t index = 0;     // of the trace line that completed it
    uint64_t us = 0;      // and its time: for a Program, the write strobe
    // Program only: microseconds between the access that completed the board's
    // return to idle (REG_CONTROL C0) and the next access; -1 if none came.
    int64_t waitUs = -1;
    uint64_t waitEndUs = 0;         // the time of that next access
    bool nextIsAddressLoad = false; // that next access starts a REG_ADDR_LOW load
};

// Replays trace[from, end) on a model of the board's registers; the registers
// start as start-up leaves them (the trace before `from` is replayed silently).
std::vector<ChipAccess> ChipAccesses(const std::vector<PortAccess> &trace, size_t from = 0);

// The accesses of one kind, as "R 010=5A, R 011=..." for failure messages.
std::string Format(const std::vector<ChipAccess> &accesses);

// Addresses first..first+count-1, the order a block is moved in.
std::vector<uint16_t> Addresses(uint16_t first, size_t count);
std::vector<uint16_t> AddressesOf(const std::vector<ChipAccess> &accesses, ChipAccess::Kind kind);

} // namespace ui_test
