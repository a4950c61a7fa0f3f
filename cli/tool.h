// The commands of x2816 over any Port and Clock: the library behind main(),
// so that tests run it in-process against a recording port or the simulated
// board. Files are loaded before the port is opened, so a file error never
// touches the board.
#pragma once

#include "cli/command_file.h"
#include "cli/options.h"
#include "cli/port_choice.h"
#include "cli/progress.h"
#include "driver/clock.h"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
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
    // Where the progress line is drawn, when not on err (a board of several:
    // its own line of the screen), and its width there.
    std::ostream *progress = nullptr;
    size_t progressWidth = LINE_WIDTH;
    // err is a terminal that takes cursor moves: several boards' lines are
    // redrawn in place.
    bool errMovesCursor = false;
    // The width of the terminal stdout shows on, for the table of chips.
    size_t outColumns = TERMINAL_COLUMNS;
};

// Called once the files are ready.
using PortOpener = std::function<Result<std::unique_ptr<Port>>()>;

// Runs the command and returns its exit code (ExitCode).
int RunTool(const ToolOptions &options, const PortOpener &openPort, Clock &clock, const ToolIo &io);

// RunTool in two parts, for several boards: what comes before the port, once
// (the file loaded and its warning given), then the command on each board.
struct ToolStart {
    std::optional<int> exitCode; // the run ends before any port with it
    std::optional<LoadedImage> image;
};
ToolStart StartTool(const ToolOptions &options, Clock &clock, const ToolIo &io);
// With --watch each board loads and watches the file itself.
int RunToolOnBoard(const ToolOptions &options, const ToolStart &start, const PortOpener &openPort,
                   Clock &clock, const ToolIo &io);
