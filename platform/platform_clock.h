// The platform's clock behind the driver, and what keeps its waits close to
// their length. One implementation per platform (platform/linux,
// platform/win32).
#pragma once

#include "driver/clock.h"

#include <memory>

// A clock for one board: each waits in a thread of its own. Linux: on
// CLOCK_MONOTONIC, its thread's timer slack at 1 us. Windows: on the
// performance counter.
std::unique_ptr<Clock> MakePlatformClock();

// Windows' default timer tick (about 15.6 ms) would stretch every Sleep after
// a programmed byte to a whole tick: a 2048-byte write at 10 ms would take
// 32 s instead of 20.5 s. While a PreciseWaits lives, the timer runs at 1 ms.
// Only Sleep needs it; the high-resolution timer does not, and is tried here.
// It also keeps Windows 11 from dropping the resolution while the process's
// windows are hidden (where the system has that). Linux's sleeps need nothing
// of the kind.
class PreciseWaits {
  public:
    PreciseWaits();
    ~PreciseWaits();
    PreciseWaits(const PreciseWaits &) = delete;
    PreciseWaits &operator=(const PreciseWaits &) = delete;

  private:
    bool raised_ = false;
};
