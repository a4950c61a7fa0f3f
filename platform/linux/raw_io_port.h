// The parallel port by raw I/O at a base address: the fallback for machines
// without ppdev. x86 only, and root only (ioperm needs CAP_SYS_RAWIO). Nothing
// keeps the kernel's own port drivers off the port meanwhile: /dev/parportN is
// the better way wherever it exists.
#pragma once

#include "base/result.h"
#include "driver/port.h"

#include <cstdint>
#include <memory>
#include <string>

class RawIoPort : public Port {
  public:
    // Gets access to the three registers at base; a failure names the base and the cure.
    static Result<std::unique_ptr<RawIoPort>> Open(uint16_t base);
    // Gives the access back.
    ~RawIoPort() override;
    RawIoPort(const RawIoPort &) = delete;
    RawIoPort &operator=(const RawIoPort &) = delete;

    void WriteData(uint32_t value) override;
    void WriteControl(uint32_t value) override;
    uint8_t ReadStatus() override;

  private:
    explicit RawIoPort(uint16_t base) : base_(base) {}

    uint16_t base_;
};

// Open's message for an ioperm that failed with error at base.
std::string RawIoOpenError(uint16_t base, int error);
