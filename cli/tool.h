// The commands of x2816 over any Port and Clock: the library behind main(),
// so that tests run it in-process against a recording port or the simulated
// board. Files are loaded before the port is opened, so a file error never
// touches the board.
#pragma once

#include "cli/options.h"
#include "cli/port_choice.h"
#include "cli/progress.h"
#include "driver/clock.h"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>

struct ToolIo {
    std::ostream &out; // checksum's line, and read's block for the file "-"
    std::ostream &err; // progress, summaries and errors
    bool errIsTerminal = false;
    // Not 0: stop between two bytes, and exit 128 + this signal number.
    const std::atomic<int> *interrupted = nullptr;
    std::istream *in = nullptr; // the file "-" of write, verify, checksum
    bool outIsTerminal = false; // read - then takes records only
    // read -: the bytes as they are, where out would change them (Windows
    // makes CRLF of LF); empty: into out.
    std::function<Status(const std::string &bytes)> rawOut = nullptr;
    // The terminals' widths, for the progress line and the table of chips.
    size_t errColumns = TERMINAL_COLUMNS;
    size_t outColumns = TERMINAL_COLUMNS;
};

// Called once the files are ready.
using PortOpener = std::function<Result<std::unique_ptr<Port>>()>;

// Runs the command and returns its exit code (ExitCode).
int RunTool(const ToolOptions &options, const PortOpener &openPort, Clock &clock, const ToolIo &io);
