// The simulated board's settings, as the inpout32.dll wrapper reads them from
// its environment once at load. Portable, so the host tests check the parsing.
#pragma once

#include "sim/board_model.h"

#include <string>
#include <vector>

// The raw values of the X2816SIM_* variables; an empty string is an unset variable.
struct SimEnvironment {
    std::wstring chip;         // X2816SIM_CHIP: the chip's content file
    std::wstring trace;        // X2816SIM_TRACE: the port access log
    std::wstring writeCycleUs; // X2816SIM_WRITE_CYCLE_US: decimal microseconds
    // X2816SIM_FAULT: one or more, separated by commas: none, noboard,
    // ignorewrites, stuckbit:<0-7>:<0|1>, protected, addrstuck:<0-10>:<0|1>,
    // addrshort:<0-10>:<0-10>, cellstuck:0x<address>:<0-7>:<0|1>,
    // stall:<N>:<US> (a pause of US microseconds before the N-th byte load)
    std::wstring fault;
    std::wstring modulePath; // the DLL's own file: the default chip file sits beside it
    std::wstring part{};     // X2816SIM_PART: a name of the tool's table of parts
};

// A value rejected, which then falls back to its default.
struct RejectedSetting {
    std::wstring name; // X2816SIM_PART
    std::wstring value;
};

struct SimSettings {
    BoardSettings board;
    std::wstring chipPath;
    std::wstring tracePath; // empty: no trace
    std::vector<RejectedSetting> rejected;
    // The same, a line each for the trace ("bad NAME value: VALUE"): a DLL
    // has nowhere else to show them.
    std::vector<std::wstring> problems;
};

// The chip file's default name, beside the DLL or in the tool's folder.
constexpr char SIM_CHIP_FILE[] = "x2816sim-chip.bin";

SimSettings ParseSimSettings(const SimEnvironment &env);
