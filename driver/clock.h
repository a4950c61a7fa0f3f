// Time as the chip cycles need it: a wait after each programmed byte that is
// never shorter than asked, and a monotonic clock for polling a busy chip.
#pragma once

#include <cstdint>

class Clock {
  public:
    virtual ~Clock() = default;
    // Pauses for at least ms milliseconds, and close to it; 0 still yields.
    virtual void WaitMilliseconds(uint32_t ms) = 0;
    // Microseconds on a clock that only moves forward.
    virtual uint64_t NowUs() = 0;
};
