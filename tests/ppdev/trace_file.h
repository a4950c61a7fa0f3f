// The fake device's trace file, one register access per line in the simulated
// DLL's format ("<us> W 378 C0"), as the recording port's events.
#pragma once

#include "tests/support/recording_port.h"

#include <string>
#include <vector>

// The accesses in order. Notes ('#') go to notes when given; a line that does
// not parse becomes a read of port 0, which no comparison passes.
std::vector<PortEvent> ReadTraceFile(const std::string &path,
                                     std::vector<std::string> *notes = nullptr);

// The port accesses alone, the recording port's waits left out: the fake's
// trace has no waits, its clock is real.
std::vector<PortEvent> Accesses(const std::vector<PortEvent> &events);
