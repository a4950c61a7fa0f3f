// The one reading of the programmer board's wire protocol for all tests: a
// sequence of port accesses (the simulated board's trace, or any other record
// of them) replayed on the board's four registers and read back as the chip
// cycles it drove: which bytes were read and programmed, at which address, and
// how long the program waited after each programmed byte. The exact port steps
// of a cycle are the driver tests' business; this tells which bytes moved, and
// when. Portable, and its constants are the driver's own: a board model that
// disagrees with the driver shows up against it.
#pragma once

#include "driver/board_registers.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wire {

// One access to the port block.
struct PortAccess {
    uint64_t us = 0; // microseconds on a clock that only moves forward
    char kind = 'W'; // 'W' write, 'R' read; anything else (a line that did not parse) is skipped
    uint16_t port = 0;
    uint8_t value = 0;
};

// One line of the simulated board's trace, "<us> <W|R> <port> <value>" (port
// and value in hexadecimal); nullopt for any other line (a "#" note).
std::optional<PortAccess> ParseTraceLine(const std::string &line);

// The board's write-only registers as the load strobes left them.
struct Registers {
    uint8_t data = 0;
    uint8_t control = 0;
    uint8_t addressLow = 0;
    uint8_t addressHigh = 0;
    uint16_t Address() const { return static_cast<uint16_t>((addressHigh & 7) << 8 | addressLow); }
};

struct ChipAccess {
    enum Kind { Read, Program } kind;
    uint16_t address = 0; // as latched on the board: 11 bits
    uint8_t value = 0;    // the byte read back, or the byte programmed
    size_t index = 0;     // of the access that completed it
    uint64_t us = 0;      // and its time: for a Program, the rising write strobe
    // Program only: microseconds from the access that ends the board's return
    // to idle (the load of CTRL_IDLE) to the next access; -1 if none came.
    int64_t waitUs = -1;
    uint64_t waitEndUs = 0;         // the time of that next access
    bool nextIsAddressLoad = false; // that next access starts a REG_ADDR_LOW load
};

struct Decoded {
    std::vector<ChipAccess> chip; // in the order of the trace
    Registers registers;          // at the trace's end
};

// Replays trace[from, end) on a model of the board's registers; the trace
// before `from` is replayed silently, so the registers start as it left them.
// A chip read is a high half read on the status port after a low half, both
// while REG_CONTROL holds CTRL_READ; a programmed byte is a rising write strobe
// while REG_CONTROL holds CTRL_WRITE. `base` is the data port of the block.
Decoded Decode(const std::vector<PortAccess> &trace, size_t from = 0, uint16_t base = DATA_PORT);
std::vector<ChipAccess> ChipAccesses(const std::vector<PortAccess> &trace, size_t from = 0,
                                     uint16_t base = DATA_PORT);

// "R 010=5A, P 011=..." for failure messages.
std::string Format(const std::vector<ChipAccess> &accesses);

// Addresses first..first+count-1, the order a block is moved in.
std::vector<uint16_t> Addresses(uint16_t first, size_t count);
std::vector<uint16_t> AddressesOf(const std::vector<ChipAccess> &accesses, ChipAccess::Kind kind);

} // namespace wire
