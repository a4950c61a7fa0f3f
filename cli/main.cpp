// x2816: the platform's clock, port and console wired to the tool's commands.
#include "cli/gang.h"
#include "cli/options.h"
#include "cli/tool.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/platform_clock.h"
#include "platform/tool_console.h"

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Run(const std::vector<std::string> &args) {
    KeepStandardDescriptors(); // before anything is opened
    UseLanguage(StartLanguage());
    const ConsoleOutput console;
    const std::atomic<int> &interrupted = CatchInterrupt();
    std::vector<const char *> argv;
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), std::cout, std::cerr);
    if (!parsed.options) {
        errno = 0;
        std::cout.flush(); // the help or the version
        if (!std::cout) {
            std::cerr << "x2816: " << Say(Msg::OutputLost, SystemErrorText(errno)) << '\n';
            return EXIT_OUTPUT;
        }
        return parsed.exitCode;
    }
    const ToolOptions &options = *parsed.options;

    const std::unique_ptr<Clock> clock = MakePlatformClock();
    const PreciseWaits precise; // Windows: 1 ms waits instead of the 15.6 ms tick
    const bool outTerminal = StdoutIsTerminal();
    if (options.file == STDIO_FILE)
        ReadStandardInputAsBytes();
    const ToolIo io{std::cout,
                    std::cerr,
                    console.ErrIsTerminal(),
                    &interrupted,
                    &std::cin,
                    outTerminal,
                    [](const std::string &bytes) {
                        std::cout.flush();
                        return WriteStandardOutput(bytes);
                    },
                    nullptr,
                    LineWidthFor(console.ErrColumns()),
                    console.ErrMovesCursor(),
                    console.OutColumns()};
    // Several boards, or a log: each board in a thread with a clock of its own.
    const bool gang = options.ports.size() > 1 || !options.logDir.empty();
    const int exitCode =
        gang ? RunGang(
                   options, [](const PortChoice &port, Clock &c) { return OpenPort(port, c); },
                   [] { return MakePlatformClock(); }, io)
             : RunTool(
                   options, [&] { return OpenPort(options.ports.front(), *clock); }, *clock, io);
    std::cout.flush();
    InterruptHandled();
    return exitCode;
}

} // namespace

#ifdef _WIN32
#include "platform/win32/windows_error.h" // Utf8

// The command line as UTF-16 (the ANSI argv would turn a name outside the
// code page into question marks), and names UTF-8 from here on.
int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    return Run(args);
}
#else
int main(int argc, char **argv) {
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
