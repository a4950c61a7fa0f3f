// The real ppdev adapter in a program of its own, for the tests to run under
// the fake /dev/parport0:
//   ppdev_probe DEVICE open                      open and claim, then end
//   ppdev_probe DEVICE session OFFSET LENGTH     the session of ppdev_session.h
//   ppdev_probe DEVICE read-until-sigint         read the chip over and over until
//                                                SIGINT, then end normally
// Exit codes: 0 done, 3 a port access failed, 4 the port did not open (as the
// command-line tool), 2 bad arguments. A failed open prints its message on
// stderr and "failure <kind>" on stdout.
#include "platform/linux/posix_clock.h"
#include "platform/linux/ppdev_port.h"
#include "tests/ppdev/ppdev_session.h"

#include "driver/board_registers.h"
#include "driver/chip_cycles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t Interrupted = 0;

void OnSigint(int) {
    Interrupted = 1;
}

const char *KindName(PpdevFailure failure) {
    switch (failure) {
    case PpdevFailure::NoDevice:
        return "nodevice";
    case PpdevFailure::Permission:
        return "permission";
    case PpdevFailure::Busy:
        return "busy";
    case PpdevFailure::NotParport:
        return "notparport";
    case PpdevFailure::Other:
        break;
    }
    return "other";
}

int Finish(const Port &port) {
    const std::string failure = port.Failure();
    if (failure.empty())
        return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 3;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3)
        return 2;
    const std::string command = argv[2];
    // Before the open, so a SIGINT sent once the port is claimed is always caught.
    struct sigaction action = {};
    action.sa_handler = OnSigint;
    sigaction(SIGINT, &action, nullptr);

    const auto opened = PpdevPort::Open(argv[1]);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.Error().message.c_str());
        std::printf("failure %s\n", KindName(opened.Error().kind));
        return 4;
    }
    PpdevPort *port = opened->get();
    PosixClock clock;
    if (command == "open")
        return Finish(*port);
    if (command == "session" && argc == 5) {
        const SessionBlock block{static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16)),
                                 static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 16))};
        const SessionResult result = RunSession(*port, clock, block);
        std::printf("verify %s\nread %s\n", result.verify ? "match" : "differs",
                    result.readBack == SessionPattern(block.length) ? "match" : "differs");
        return Finish(*port);
    }
    if (command == "read-until-sigint") {
        BoardRegisters registers(*port);
        ChipCycles cycles(registers, clock);
        uint8_t chip[CHIP_SIZE];
        registers.ProgrammerInit();
        while (!Interrupted && port->Failure().empty())
            cycles.ReadChip(chip, 0, CHIP_SIZE, [](uint32_t) { return !Interrupted; });
        return Finish(*port);
    }
    return 2;
}
