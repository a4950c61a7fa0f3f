/*
 * Drives the parallel port's registers with x86 port instructions. Open gets access to three
 * consecutive ports from the base before it makes the object; the writes and the read rely on that
 * grant, and the destructor drops it. On other processors Open fails with a message.
 */
#include "raw_io_port.h"

#include "base/hex_digits.h"
#include "driver/board_registers.h"
#include "platform/tool_console.h"
#include "text/messages.h"

#include <cerrno>
#include <cstdio>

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
    switch (error) {
    case EPERM:
        return Say(Msg::RawIoNeedsRoot, HexNumber(base));
    // The range would end past port 0xFFFF: base 0xFFFE with three registers reaches 0x10000.
    case EINVAL:
        return Say(Msg::RawIoPastLastPort, HexNumber(base));
    case ENOSYS:
        return Say(Msg::RawIoUnavailable, HexNumber(base));
    default:
        return Say(Msg::RawIoFailed, HexNumber(base), SystemErrorText(error));
    }
}

#if X2816_RAW_IO

Result<std::unique_ptr<RawIoPort>> RawIoPort::Open(uint16_t base) {
    // The grant belongs to the calling thread, not the process: port access from a thread without
    // it ends in SIGSEGV.
    if (ioperm(base, REGISTER_COUNT, 1) != 0)
        return Fail{RawIoOpenError(base, errno)};
    return std::unique_ptr<RawIoPort>(new RawIoPort(base));
}

RawIoPort::~RawIoPort() {
    ioperm(base_, REGISTER_COUNT, 0);
}

void RawIoPort::WriteData(uint32_t value) {
    // glibc's outb takes the value first, then the port; the cast keeps the low eight bits.
    outb(static_cast<unsigned char>(value), base_);
}

void RawIoPort::WriteControl(uint32_t value) {
    outb(static_cast<unsigned char>(value), static_cast<uint16_t>(base_ + CONTROL_OFFSET));
}

uint8_t RawIoPort::ReadStatus() {
    return inb(static_cast<uint16_t>(base_ + STATUS_OFFSET));
}

#else

Result<std::unique_ptr<RawIoPort>> RawIoPort::Open(uint16_t base) {
    return Fail{Say(Msg::RawIoX86Only, HexNumber(base))};
}

// Never made: Open always fails here.
RawIoPort::~RawIoPort() = default;
void RawIoPort::WriteData(uint32_t) {}
void RawIoPort::WriteControl(uint32_t) {}
uint8_t RawIoPort::ReadStatus() {
    return 0xFF;
}

#endif
