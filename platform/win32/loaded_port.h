// The command-line tool's Windows port: inpout32.dll loaded at run time, so the
// tool starts without it and says clearly what is missing, at any I/O base (a
// PCI or PCIe parallel card sits elsewhere than LPT1).
#pragma once

#include "base/result.h"
#include "driver/port.h"
#include "platform/win32/inpout32_api.h"

#include <cstdint>
#include <memory>
#include <string>

class LoadedInpout32Port : public Port {
  public:
    // Loads the library; a failure names the library and the cure.
    static Result<std::unique_ptr<LoadedInpout32Port>> Open(uint16_t base);
    ~LoadedInpout32Port() override;
    LoadedInpout32Port(const LoadedInpout32Port &) = delete;
    LoadedInpout32Port &operator=(const LoadedInpout32Port &) = delete;

    void WriteData(uint32_t value) override;
    void WriteControl(uint32_t value) override;
    uint8_t ReadStatus() override;

  private:
    LoadedInpout32Port(HMODULE library, Out32Function out, Inp32Function in, uint16_t base)
        : library_(library), out_(out), in_(in), base_(base) {}

    HMODULE library_;
    Out32Function out_;
    Inp32Function in_;
    uint16_t base_;
};
