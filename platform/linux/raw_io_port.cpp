#include "raw_io_port.h"

#include "base/hex_digits.h"
#include "driver/board_registers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Port I/O instructions exist on x86 alone, and glibc has <sys/io.h> only there.
#if defined(__i386__) || defined(__x86_64__)
#define X2816_RAW_IO 1
#include <sys/io.h>
#else
#define X2816_RAW_IO 0
#endif

namespace {

// Data, status and control.
constexpr unsigned long REGISTER_COUNT = 3;

} // namespace

std::string RawIoOpenError(uint16_t base, int error) {
    const std::string where = "raw I/O at " + HexNumber(base);
    switch (error) {
    case EPERM:
        return where + " needs root (or use /dev/parport0)";
    case EINVAL:
        return where + ": the registers would pass the last I/O port (0xFFFF)";
    case ENOSYS:
        return where + " is not available on this system (use /dev/parport0)";
    default:
        return where + ": " + std::strerror(error);
    }
}

#if X2816_RAW_IO

std::unique_ptr<RawIoPort> RawIoPort::Open(uint16_t base, std::string &error) {
    if (ioperm(base, REGISTER_COUNT, 1) != 0) {
        error = RawIoOpenError(base, errno);
        return nullptr;
    }
    return std::unique_ptr<RawIoPort>(new RawIoPort(base));
}

RawIoPort::~RawIoPort() {
    ioperm(base_, REGISTER_COUNT, 0);
}

void RawIoPort::WriteData(uint32_t value) {
    outb(static_cast<unsigned char>(value), base_);
}

void RawIoPort::WriteControl(uint32_t value) {
    outb(static_cast<unsigned char>(value), static_cast<uint16_t>(base_ + CONTROL_OFFSET));
}

uint8_t RawIoPort::ReadStatus() {
    return inb(static_cast<uint16_t>(base_ + STATUS_OFFSET));
}

#else

std::unique_ptr<RawIoPort> RawIoPort::Open(uint16_t base, std::string &error) {
    error = "raw I/O at " + HexNumber(base) + " exists only on x86 machines (use /dev/parport0)";
    return nullptr;
}

// Never made: Open always fails here.
RawIoPort::~RawIoPort() = default;
void RawIoPort::WriteData(uint32_t) {}
void RawIoPort::WriteControl(uint32_t) {}
uint8_t RawIoPort::ReadStatus() {
    return 0xFF;
}

#endif
