// The progress line on a terminal: phase, bar, percent, bytes, elapsed and
// remaining time, redrawn in place with a carriage return.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// What a terminal of 80 columns shows without wrapping.
constexpr size_t LINE_WIDTH = 79;

class ProgressBar {
  public:
    // A bar that is not enabled draws nothing at all (stderr not a terminal,
    // or -q). Its lines take width columns at most (less beside a board's name).
    ProgressBar(std::ostream &out, bool enabled, size_t width = LINE_WIDTH)
        : out_(out), enabled_(enabled), width_(width) {}
    ~ProgressBar() { Finish(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // The command starts: the time shown runs from here, and so does the first
    // phase's, so the time left is right from the first byte.
    void Start(uint64_t nowUs);
    // At most 10 redraws a second, and always the first and the last byte of a
    // phase; a new label ends the previous phase's line and starts a new one.
    void Update(const std::string &label, uint32_t done, uint32_t total, uint64_t nowUs);
    // Ends the current line, drawn first with the last update if that was not
    // drawn yet, so that messages start on a line of their own.
    void Finish();

  private:
    void Draw();

    std::ostream &out_;
    bool enabled_;
    size_t width_;
    std::string label_;
    uint32_t done_ = 0, total_ = 0; // the last update
    bool open_ = false;             // a line is open
    bool drawnLast_ = false;        // and shows the last update
    uint64_t startUs_ = 0;          // of the command
    uint64_t phaseStartUs_ = 0;
    uint64_t lastUpdateUs_ = 0;
    uint64_t lastDrawUs_ = 0;
};

// The line for done of total bytes, elapsedUs into the command and phaseUs
// into the phase (the time left comes from the phase's pace), without the
// carriage return. At most LINE_WIDTH characters in either language; a
// narrower width takes the bar's room first, then cuts the end.
std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs, uint64_t phaseUs, size_t width = LINE_WIDTH);
// Characters, not bytes, of a line in UTF-8.
size_t LineWidth(const std::string &line);
// The line's first width characters.
std::string CutLine(const std::string &line, size_t width);
