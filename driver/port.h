// The parallel port as the driver sees it: three registers, one access per call,
// in the order of the calls. Each adapter (the linked or loaded port library,
// ppdev, raw I/O, the simulated board, the tests' recording port) is one small
// class behind this; the driver never knows which one it drives.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>

class Port {
  public:
    virtual ~Port() = default;
    // The register values go through as they are: nothing is inverted either way.
    // Only the low 8 bits of value reach the port; callers pass wider values.
    virtual void WriteData(uint32_t value) = 0;
    virtual void WriteControl(uint32_t value) = 0;
    virtual uint8_t ReadStatus() = 0;

    // Why the port stopped working, empty while it works. The cycles have no
    // error path, so an adapter whose accesses can fail (ppdev) keeps its first
    // failure here and the caller asks when a command ends, or in its progress
    // hook to stop early. The port libraries and raw I/O cannot fail an access.
    virtual std::string Failure() const { return std::string(); }

    // At the end of a run: what the port could not keep (the simulated
    // board's chip file that could not be saved). The ports of a real board
    // have nothing to keep.
    virtual Status Close() { return {}; }
};
