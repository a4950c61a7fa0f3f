// The Windows wait after each programmed byte, the sleep for polling and the
// clock, on the performance counter.
#pragma once

#include "driver/clock.h"
#include "platform/platform_clock.h" // PreciseWaits

#include <cstdint>

class Win32Clock : public Clock {
  public:
    // Never shorter than ms and close to it: a sleep to a little before the
    // end, then a spin of the rest (PreciseWait).
    void WaitMilliseconds(uint32_t ms) override;
    uint64_t NowUs() override;
    // A high-resolution waitable timer where the system has one (Windows 10
    // 1803 and later), else Sleep in whole milliseconds.
    void SleepUntilUs(uint64_t deadlineUs) override;
};

// Pauses the calling thread for at least ms milliseconds, and close to it; 0 still yields.
void WaitMilliseconds(uint32_t ms);
