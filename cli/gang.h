// Several boards at once (-p PORT,PORT,...): the same command, image and
// options on every board, each in a thread of its own, so that one that
// fails, differs or loses its port stops only itself. Every line a board
// prints starts with its port; on a terminal each board has a progress line
// of its own, redrawn in place; at the end a tally. With --log, one log per
// board in that folder (a single port too, its output then unchanged).
#pragma once

#include "cli/tool.h"

#include <functional>
#include <memory>

using BoardOpener =
    std::function<Result<std::unique_ptr<Port>>(const PortChoice &port, Clock &clock)>;
// A clock for each board's thread: a clock keeps its waits' state.
using ClockMaker = std::function<std::unique_ptr<Clock>()>;

// The exit code: a stop signal's; else 1 when any board differs or fails its
// check; else 4 when a port could not be opened or failed; else 0.
int RunGang(const ToolOptions &options, const BoardOpener &openPort, const ClockMaker &makeClock,
            const ToolIo &io);
