#include "clock.h"

void PreciseWait(Clock &clock, uint32_t ms, uint32_t marginUs, uint32_t rewakeUs) {
    const uint64_t now = clock.NowUs();
    if (ms == 0) {
        clock.SleepUntilUs(now);
        return;
    }
    const uint64_t deadline = now + static_cast<uint64_t>(ms) * 1000;
    if (deadline - now > marginUs) {
        const uint64_t wake = deadline - marginUs;
        if (rewakeUs > 0 && wake - now > 2 * static_cast<uint64_t>(rewakeUs))
            clock.SleepUntilUs(wake - rewakeUs);
        clock.SleepUntilUs(wake);
    }
    // A spin, not yields: on a busy machine each yield may hand the core away
    // for a whole time slice. Past the deadline's microsecond, not at it: the
    // wait began up to a microsecond after the reading it started from.
    while (clock.NowUs() <= deadline) {
    }
}
