#include "cli/precise_clock.h"

void PreciseClock::WaitMilliseconds(uint32_t ms) {
    const uint64_t deadline = platform_.NowUs() + static_cast<uint64_t>(ms) * 1000;
    platform_.WaitMilliseconds(ms > 0 ? ms - 1 : 0);
    // A spin, not yields: on a busy machine each yield may hand the core away
    // for a whole time slice.
    while (platform_.NowUs() < deadline) {
    }
}
