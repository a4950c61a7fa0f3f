// What the probe program does over the ppdev port and the tests do again over
// the recording port, so the two traces can be laid side by side: the board
// put to rest, a block programmed, compared and read back.
#pragma once

#include "driver/clock.h"
#include "driver/port.h"

#include <cstdint>
#include <vector>

struct SessionBlock {
    uint32_t chipOffset;
    uint32_t length;
};

struct SessionResult {
    bool verify = false; // VerifyChip's answer
    std::vector<uint8_t> readBack;
};

// The bytes the session programs: none of them 0xFF, so an erased chip differs everywhere.
std::vector<uint8_t> SessionPattern(uint32_t length);

SessionResult RunSession(Port &port, Clock &clock, const SessionBlock &block);
