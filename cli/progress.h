// The progress line on a terminal: phase, bar, percent, count, elapsed and
// remaining time, redrawn in place with a carriage return.
#pragma once

#include "platform/tool_console.h" // TERMINAL_COLUMNS

#include <cstdint>
#include <iosfwd>
#include <string>

// What a terminal of 80 columns shows without wrapping: the last column is
// left free, where a character would move the cursor to the next line.
constexpr size_t LINE_WIDTH = TERMINAL_COLUMNS - 1;
// The label column: the longest label of both languages fits it.
constexpr size_t LABEL_WIDTH = 10;

// What a phase counts: the transfers count bytes, the board test its steps.
enum class ProgressUnit { Bytes, Steps };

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
    // At most 10 redraws a second, and always the first and the last step of a
    // phase; a new label ends the previous phase's line and starts a new one.
    void Update(const std::string &label, uint32_t done, uint32_t total, uint64_t nowUs,
                ProgressUnit unit = ProgressUnit::Bytes);
    // Ends the current line, drawn first with the last update if that was not
    // drawn yet, so that messages start on a line of their own.
    void Finish();

  private:
    void Draw();

    std::ostream &out_;
    bool enabled_;
    size_t width_; // characters of a line
    std::string label_;
    ProgressUnit unit_ = ProgressUnit::Bytes;
    uint32_t done_ = 0, total_ = 0; // the last update
    bool open_ = false;             // a line is open
    bool drawnLast_ = false;        // and shows the last update
    uint64_t startUs_ = 0;          // of the command
    uint64_t phaseStartUs_ = 0;
    uint64_t lastUpdateUs_ = 0;
    uint64_t lastDrawUs_ = 0;
};

// The line for done of total, elapsedUs into the command and phaseUs into the
// phase (the time left comes from the phase's pace), without the carriage
// return. At most width characters in either language: the bar takes the
// room the rest leaves at its widest, so it keeps its length from phase to
// phase, and goes when there is too little room for it.
std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs, uint64_t phaseUs,
                         ProgressUnit unit = ProgressUnit::Bytes, size_t width = LINE_WIDTH);
// Characters, not bytes, of a line in UTF-8.
size_t LineWidth(const std::string &line);
// The line's first width characters.
std::string CutLine(const std::string &line, size_t width);
// The characters of a line on a terminal of columns: its last column stays
// free, where a character would move the cursor to the next line.
inline size_t LineWidthFor(size_t columns) {
    return columns > 1 ? columns - 1 : 1;
}
