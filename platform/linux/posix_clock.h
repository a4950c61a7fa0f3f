// The Linux wait after each programmed byte, the sleep for polling and the
// clock, on CLOCK_MONOTONIC.
#pragma once

#include "driver/clock.h"

class PosixClock : public Clock {
  public:
    // Sets this thread's timer slack to 1 us: the kernel may otherwise end
    // each sleep up to 50 us late on purpose, to group wake-ups.
    PosixClock();

    // Never shorter than ms and close to it: a sleep to an absolute deadline
    // a little before the end, then a spin of the rest (PreciseWait).
    void WaitMilliseconds(uint32_t ms) override;
    uint64_t NowUs() override;
    // clock_nanosleep to an absolute deadline: a signal that wakes it early
    // does not cut the sleep short.
    void SleepUntilUs(uint64_t deadlineUs) override;

  private:
    uint32_t marginUs_; // how long before its deadline a wait stops sleeping
};
