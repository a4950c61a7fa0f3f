#include "ppdev_port.h"

#include "platform/tool_console.h"
#include "text/messages.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// ppdev's register ioctls do not sleep, so EINTR is not expected there; an
// access lost to a signal would break a cycle, so it is retried all the same.
int Ioctl(int fd, unsigned long request, void *arg) {
    int r;
    while ((r = ioctl(fd, request, arg)) != 0 && errno == EINTR) {
    }
    return r;
}

PpdevFailure OpenFailure(int error, std::string &why) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        // The node exists only while ppdev is loaded and a port driver has found a port.
        why = Say(Msg::NoSuchDevice);
        return PpdevFailure::NoDevice;
    case EACCES:
    case EPERM:
        why = Say(Msg::NoDevicePermission);
        return PpdevFailure::Permission;
    case EBUSY:
        why = Say(Msg::PortBusy);
        return PpdevFailure::Busy;
    default:
        why = SystemErrorText(error);
        return PpdevFailure::Other;
    }
}

PpdevFailure ClaimFailure(int fd, int error, std::string &why) {
    switch (error) {
    case ENXIO: {
        // ppdev says ENXIO both when no port has this number and when the port
        // refuses another device (an exclusive one is there, or we asked to be
        // alone and another driver such as lp is registered). Asking for the
        // port's modes tells the two apart: that fails only without a port.
        unsigned int modes = 0;
        if (Ioctl(fd, PPGETMODES, &modes) != 0 && errno == ENODEV) {
            why = Say(Msg::NoPortBehindDevice);
            return PpdevFailure::NoDevice;
        }
        why = Say(Msg::PortBusy);
        return PpdevFailure::Busy;
    }
    case EBUSY:
        why = Say(Msg::PortBusy);
        return PpdevFailure::Busy;
    case ENOTTY:
    case EINVAL:
        why = Say(Msg::NotParport);
        return PpdevFailure::NotParport;
    case EINTR:
        why = Say(Msg::ClaimInterrupted);
        return PpdevFailure::Other;
    default:
        why = SystemErrorText(error);
        return PpdevFailure::Other;
    }
}

} // namespace

Result<std::unique_ptr<PpdevPort>, PpdevOpenFailure> PpdevPort::Open(const std::string &device) {
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::string why;
        const PpdevFailure kind = OpenFailure(errno, why);
        return Fail{PpdevOpenFailure{kind, Say(Msg::CannotOpen, device, why)}};
    }
    // Asks that no other driver even register on the port while we hold it.
    // A refusal is left to the claim to report: on a fresh descriptor it comes
    // only from a node that is not ppdev, where the claim fails too. Without it
    // the claim still keeps the port ours alone while held, as ppdev's devices
    // cannot be preempted.
    ioctl(fd, PPEXCL);
    // Exclusive, the claim never waits: registering fails at once (ENXIO) while
    // any other device is registered on the port, the lp printer driver too.
    // Not retried on EINTR, so a Ctrl-C ends a claim that does wait.
    if (ioctl(fd, PPCLAIM) != 0) {
        const int claimError = errno;
        std::string why;
        const PpdevFailure kind = ClaimFailure(fd, claimError, why);
        close(fd);
        return Fail{PpdevOpenFailure{kind, Say(Msg::CannotClaim, device, why)}};
    }
    return std::unique_ptr<PpdevPort>(new PpdevPort(fd, device));
}

PpdevPort::~PpdevPort() {
    Ioctl(fd_, PPRELEASE, nullptr);
    close(fd_);
}

bool PpdevPort::Access(unsigned long request, const char *name, unsigned char &value) {
    if (!error_.empty())
        return false;
    if (Ioctl(fd_, request, &value) == 0)
        return true;
    error_ = Say(Msg::PortAccessFailed, device_, name, SystemErrorText(errno));
    return false;
}

void PpdevPort::WriteData(uint32_t value) {
    unsigned char byte = static_cast<unsigned char>(value);
    Access(PPWDATA, "PPWDATA", byte);
}

void PpdevPort::WriteControl(uint32_t value) {
    // The PC port driver sets only control bits 0-3 (strobe, autofeed, init,
    // select); the board's select and strobe are bits 0-2.
    unsigned char byte = static_cast<unsigned char>(value);
    Access(PPWCONTROL, "PPWCONTROL", byte);
}

uint8_t PpdevPort::ReadStatus() {
    unsigned char byte = 0;
    return Access(PPRSTATUS, "PPRSTATUS", byte) ? byte : 0xFF;
}
