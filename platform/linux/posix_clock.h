// The POSIX wait after each programmed byte and the clock for polling.
#pragma once

#include "driver/clock.h"

class PosixClock : public Clock {
  public:
    // clock_nanosleep to an absolute CLOCK_MONOTONIC deadline: never shorter
    // than ms, and a signal that wakes it early does not cut the wait short.
    void WaitMilliseconds(uint32_t ms) override;
    uint64_t NowUs() override;
};
