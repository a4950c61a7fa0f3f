// x2816: the platform's clock, port and console wired to the tool's commands.
#include "cli/options.h"
#include "cli/precise_clock.h"
#include "cli/tool.h"
#include "platform/interrupt.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/tool_system.h"
#include "platform/win32/win32_clock.h"
#include <io.h>
#else
#include "platform/linux/posix_clock.h"
#include "platform/linux/tool_system.h"
#include <sys/prctl.h>
#include <unistd.h>
#endif

int main(int argc, char **argv) {
    UseLanguage(StartLanguage());
    const std::atomic<int> &interrupted = CatchInterrupt();
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.options) {
        errno = 0;
        std::cout.flush(); // the help or the version
        if (!std::cout) {
            std::cerr << "x2816: "
                      << Say(Msg::OutputLost, errno ? std::strerror(errno) : Say(Msg::IoError))
                      << '\n';
            return EXIT_OUTPUT;
        }
        return parsed.exitCode;
    }
    const ToolOptions &options = *parsed.options;

#ifdef _WIN32
    Win32Clock clock;
    const PreciseWaits precise; // 1 ms waits instead of the 15.6 ms tick
    const bool terminal = _isatty(_fileno(stderr));
#else
    PosixClock platformClock;
    PreciseClock clock(platformClock);
    // The kernel may end a sleep up to its timer slack late (50 us by default).
    prctl(PR_SET_TIMERSLACK, 1UL);
    const bool terminal = isatty(STDERR_FILENO);
#endif
    const ToolIo io{std::cout, std::cerr, terminal, &interrupted};
    const int exitCode = RunTool(
        options, [&] { return OpenPort(options.port, clock); }, clock, io);
    InterruptHandled();
    return exitCode;
}
