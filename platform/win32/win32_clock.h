// The Windows wait after each programmed byte and the clock for polling.
#pragma once

#include "driver/clock.h"

#include <cstdint>

// Pauses the calling thread for at least ms milliseconds, and close to it; 0 still yields.
void WaitMilliseconds(uint32_t ms);

class Win32Clock : public Clock {
  public:
    void WaitMilliseconds(uint32_t ms) override { ::WaitMilliseconds(ms); }
    uint64_t NowUs() override;
};

// Windows' default timer tick (about 15.6 ms) would stretch every wait after a
// programmed byte to a whole tick: a 2048-byte write at 10 ms would take 32 s
// instead of 20.5 s. While a PreciseWaits lives, the timer runs at 1 ms.
class PreciseWaits {
  public:
    PreciseWaits();
    ~PreciseWaits();
    PreciseWaits(const PreciseWaits &) = delete;
    PreciseWaits &operator=(const PreciseWaits &) = delete;

  private:
    bool raised_;
};
