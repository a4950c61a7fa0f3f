// The parts the socket takes, with the figures that matter for programming
// them, from the makers' datasheets. Data only: the tool picks an entry with
// --chip, and the simulated board plays one (X2816SIM_PART).
#pragma once

#include <cstdint>
#include <string>

enum class PartKind : uint8_t { Eeprom, Ram };

struct ChipPart {
    const char *name;        // as given to --chip
    const char *description; // the maker's name of the part, in no language
    uint32_t writeCycleUs;   // the longest byte write cycle; 0 for a RAM
    bool dataPolling;        // can be relied on: a read while busy gives bit 7 inverted
    bool sdp;                // software data protection (lock and unlock sequences)
    PartKind kind;
    // Page mode: the chip latches up to pageSize bytes of one page (aligned, the
    // address bits from log2(pageSize) up alike) and programs them in one write
    // cycle. After each byte load (the fall of /WE) the next must come within the
    // byte-load window, or the cycle starts with the bytes loaded so far. 0 for
    // a part without page mode.
    uint32_t pageSize = 0;
    uint32_t byteLoadWindowUs = 0;
};

// The table, the default first.
const ChipPart *ChipPartsBegin();
const ChipPart *ChipPartsEnd();
const ChipPart &DefaultChipPart();
// nullptr for a name the table does not hold; names are matched exactly.
const ChipPart *FindChipPart(const std::string &name);
// "x2816, at28c16, ..., 6116", for messages.
std::string ChipPartNames();

// How long the chip is busy after one byte (or one page) is loaded: the longest
// write cycle, and on a page part the byte-load window before it, as each lone
// byte waits out the window before its cycle starts.
uint32_t BusyAfterLoadUs(const ChipPart &part);
// The default wait after a programmed byte (or page): BusyAfterLoadUs rounded
// up to whole milliseconds and at least 1; a RAM needs none.
uint32_t DefaultDelayMs(const ChipPart &part);
