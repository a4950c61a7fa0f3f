// Waits that end close to their deadline on a loaded machine too. A sleep ends
// when the scheduler gets round to it, often 0.1 ms late and sometimes more:
// after each of 2048 programmed bytes that is 1-2% of a write. So the wait
// sleeps a millisecond short and spins up to its deadline, as the Windows
// clock does.
#pragma once

#include "driver/clock.h"

class PreciseClock : public Clock {
  public:
    explicit PreciseClock(Clock &platform) : platform_(platform) {}

    void WaitMilliseconds(uint32_t ms) override;
    uint64_t NowUs() override { return platform_.NowUs(); }

  private:
    Clock &platform_;
};
