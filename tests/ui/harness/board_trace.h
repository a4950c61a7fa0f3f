// The simulated board's trace of port accesses (X2816SIM_TRACE), one line per
// access: "<microseconds since load> <W|R> <port, 3 hex digits> <value, 2 hex digits>".
// Lines that start with '#' are the board's notes: about its settings, and
// "# first window" where the program's first window was created.
#pragma once

#include "tests/support/wire_decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui_test {

// A line that does not parse shows up as kind '?'.
using wire::PortAccess;

// A note line and where it stood: after the first `at` accesses of the trace.
struct TraceNote {
    size_t at = 0;
    std::string text;
};

// What a test compares: the kind, port and value, not the time.
struct PortStep {
    char kind;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortStep &other) const {
        return kind == other.kind && port == other.port && value == other.value;
    }
};

// Follows the trace file while the program writes it. Only complete lines
// count; a line still being written is taken by the next call.
class BoardTrace {
  public:
    explicit BoardTrace(std::wstring path) : path_(std::move(path)) {}
    // The accesses added since the last call (the first call: since the start).
    std::vector<PortAccess> ReadNew();
    // The notes seen so far.
    const std::vector<TraceNote> &Notes() const { return notes_; }

  private:
    std::wstring path_;
    uint64_t offset_ = 0;
    size_t accessesSeen_ = 0;
    std::vector<TraceNote> notes_;
};

// The whole trace as it stands; a missing file reads as empty.
std::vector<PortAccess> ReadTrace(const std::wstring &path);

std::vector<PortStep> Steps(const std::vector<PortAccess> &trace);

// "W 37A 03, R 379 C8, ..." for failure messages; a long trace is cut short.
std::string FormatSteps(const std::vector<PortStep> &steps);

} // namespace ui_test
