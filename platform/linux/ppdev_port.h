// The command-line tool's port on Linux: the kernel's ppdev driver behind
// /dev/parportN. It needs no root (the node belongs to the lp group), reaches
// any port the kernel knows (PCI and PCIe cards too), and while the port is
// claimed no other driver touches it.
#pragma once

#include "base/result.h"
#include "driver/port.h"

#include <cstdint>
#include <memory>
#include <string>

// Why Open failed, for callers that act on more than the message.
enum class PpdevFailure {
    NoDevice,   // no such node, or no parallel port behind it
    Permission, // the node's permissions: the lp group
    Busy,       // another program or driver has the port
    NotParport, // the path is no ppdev node
    Other,
};

struct PpdevOpenFailure {
    PpdevFailure kind;
    std::string message; // one line that names the device and the cure
};

class PpdevPort : public Port {
  public:
    // Opens the device and claims its port.
    static Result<std::unique_ptr<PpdevPort>, PpdevOpenFailure> Open(const std::string &device);
    // Releases the port and closes the device. A process that dies without it
    // loses nothing: closing the last descriptor releases the claim as well.
    ~PpdevPort() override;
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    // ppdev takes and gives the registers' own values: nothing is inverted.
    void WriteData(uint32_t value) override;
    void WriteControl(uint32_t value) override;
    uint8_t ReadStatus() override;

    // The first access that failed. After it the port makes no more calls:
    // writes go nowhere and reads give 0xFF, as the lines of a port with no
    // board, so a command ends as a difference unless the caller stops it.
    std::string Failure() const override { return error_; }

  private:
    PpdevPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
    bool Access(unsigned long request, const char *name, unsigned char &value);

    int fd_;
    std::string device_;
    std::string error_;
};
