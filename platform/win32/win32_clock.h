// The Windows wait after each programmed byte, the sleep for polling and the
// clock, on the performance counter.
#pragma once

#include "driver/clock.h"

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

// Windows' default timer tick (about 15.6 ms) would stretch every Sleep after
// a programmed byte to a whole tick: a 2048-byte write at 10 ms would take
// 32 s instead of 20.5 s. While a PreciseWaits lives, the timer runs at 1 ms.
// Only Sleep needs it; the high-resolution timer does not, and is tried here.
// It also keeps Windows 11 from dropping the resolution while the process's
// windows are hidden (where the system has that).
class PreciseWaits {
  public:
    PreciseWaits();
    ~PreciseWaits();
    PreciseWaits(const PreciseWaits &) = delete;
    PreciseWaits &operator=(const PreciseWaits &) = delete;

  private:
    bool raised_;
};
