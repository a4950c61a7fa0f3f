// Software data protection (SDP) of the EEPROMs that have it: the command
// sequences that turn it on and off. While it is on, the chip starts a write
// cycle for a plain byte but keeps its cells as they are.
#pragma once

#include "driver/chip_cycles.h"

#include <cstdint>

// How many times a sequence is sent on a page part when each try is cut by a stall.
constexpr int SEQUENCE_TRIES = 3;

// What sending a sequence came to. The chip cannot be asked whether it took
// it; on a page part the clock tells whether it may have been cut.
struct SequenceReport {
    int stalls = 0;                                       // tries a stall may have cut
    bool Sent() const { return stalls < SEQUENCE_TRIES; } // false: every try was cut
};

// Sends the sequence that turns the protection off, then waits waitMs for the
// chip's write cycle. On a page part (windowUs, its byte-load window, above 0)
// the loads are stamped as a page's are: a sequence whose loads may lie
// further apart than the window may have been cut, and is sent again once
// the wait is over, up to SEQUENCE_TRIES times in all.
SequenceReport UnlockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs, uint32_t windowUs = 0);
// The same for the sequence that turns it on.
SequenceReport LockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs, uint32_t windowUs = 0);
