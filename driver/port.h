// The parallel port as the driver sees it: three registers, one access per call,
// in the order of the calls. Each adapter (the linked or loaded port library,
// ppdev, raw I/O, the simulated board, the tests' recording port) is one small
// class behind this; the driver never knows which one it drives.
#pragma once

#include <cstdint>

class Port {
  public:
    virtual ~Port() = default;
    // The register values go through as they are: nothing is inverted either way.
    // Only the low 8 bits of value reach the port; callers pass wider values.
    virtual void WriteData(uint32_t value) = 0;
    virtual void WriteControl(uint32_t value) = 0;
    virtual uint8_t ReadStatus() = 0;
};
