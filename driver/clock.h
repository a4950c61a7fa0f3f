// Time as the chip cycles need it: a wait after each programmed byte that is
// never shorter than asked, a sleep for polling a busy chip, and a monotonic
// clock.
#pragma once

#include <cstdint>

class Clock {
  public:
    virtual ~Clock() = default;
    // Pauses for at least ms milliseconds, and close to it; 0 still yields.
    virtual void WaitMilliseconds(uint32_t ms) = 0;
    // Microseconds on a clock that only moves forward.
    virtual uint64_t NowUs() = 0;
    // Sleeps until NowUs() reaches deadlineUs, or a little later (the
    // platform's wake-up latency); a deadline already past only yields.
    virtual void SleepUntilUs(uint64_t deadlineUs) = 0;
};

// The fixed wait built from a clock's sleep and its now: sleeps to marginUs
// before the deadline, ms from now, and spins the rest, so a wake-up that is
// late by less than the margin still ends the wait on time. With rewakeUs, a
// sleep longer than twice that first wakes rewakeUs before its end and sleeps
// the rest anew: after a long sleep a core may wake far later than after a
// short one. Never returns before the deadline, whatever the sleep does; 0
// only yields.
void PreciseWait(Clock &clock, uint32_t ms, uint32_t marginUs, uint32_t rewakeUs = 0);
