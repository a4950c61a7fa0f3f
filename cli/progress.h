// The progress line on a terminal: phase, bar, percent, bytes, elapsed and
// remaining time, redrawn in place with a carriage return.
#pragma once

#include "driver/clock.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class ProgressBar {
  public:
    // A bar that is not enabled draws nothing at all (stderr not a terminal, or -q).
    ProgressBar(std::ostream &out, Clock &clock, bool enabled)
        : out_(out), clock_(clock), enabled_(enabled) {}
    ~ProgressBar() { Finish(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // At most 10 redraws a second, and always the last byte of a phase; a new
    // label ends the previous phase's line and starts a new one.
    void Update(const std::string &label, uint32_t done, uint32_t total);
    // Ends the current line so that messages start on a line of their own.
    void Finish();

  private:
    void Draw(uint32_t done, uint32_t total, uint64_t nowUs);

    std::ostream &out_;
    Clock &clock_;
    bool enabled_;
    std::string label_;
    bool drawn_ = false;   // a line is open
    uint64_t startUs_ = 0; // of the current phase
    uint64_t lastDrawUs_ = 0;
};

// The line for done of total bytes after elapsedUs, without the carriage return.
std::string ProgressLine(const std::string &label, uint32_t done, uint32_t total,
                         uint64_t elapsedUs);
