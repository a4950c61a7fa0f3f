// The simulated board's live trace (X2816SIM_TRACE) as the end-to-end tests read it.
#pragma once

#include "tests/support/wire_decoder.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// The simulated board's live trace, decoded: the bytes programmed so far, and
// how the run left the board's registers.
struct TraceSoFar {
    uint32_t programmed = 0;
    std::vector<uint16_t> programmedAt; // in the order programmed
    wire::Registers registers;
    std::string lastLine;
    std::vector<std::string> accesses; // each line without its time, "W 37A 04"
    explicit TraceSoFar(const std::string &path) {
        std::ifstream in(path);
        std::vector<wire::PortAccess> trace;
        std::string line;
        while (std::getline(in, line)) {
            const std::optional<wire::PortAccess> access = wire::ParseTraceLine(line);
            if (!access)
                continue;
            trace.push_back(*access);
            lastLine = line.substr(line.find(' ') + 1);
            accesses.push_back(lastLine);
        }
        const wire::Decoded decoded = wire::Decode(trace);
        programmedAt = wire::AddressesOf(decoded.chip, wire::ChipAccess::Program);
        programmed = static_cast<uint32_t>(programmedAt.size());
        registers = decoded.registers;
    }
};
