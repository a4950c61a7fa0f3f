#include "cli/precise_clock.h"

void PreciseClock::WaitMilliseconds(uint32_t ms) {
    const uint64_t deadline = platform_.NowUs() + static_cast<uint64_t>(ms) * 1000;
    platform_.WaitMilliseconds(ms > 0 ? ms - 1 : 0);
    while (platform_.NowUs() < deadline)
        platform_.WaitMilliseconds(0); // a yield
}
