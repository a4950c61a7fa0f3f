// Software data protection (SDP) of the EEPROMs that have it: the command
// sequences that turn it on and off. While it is on, the chip starts a write
// cycle for a plain byte but keeps its cells as they are.
#pragma once

#include "driver/chip_cycles.h"

#include <cstdint>

// Sends the sequence that turns the protection off, then waits waitMs for the
// chip's write cycle.
void UnlockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs);
// The same for the sequence that turns it on.
void LockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs);
