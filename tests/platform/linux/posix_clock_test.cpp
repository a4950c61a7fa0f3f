// The POSIX wait after each programmed byte: never shorter than the delay (the
// chip's write cycle needs it), and close to it, or a whole chip takes longer
// than the user was told.
#include "platform/linux/posix_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<uint64_t> WaitsUs(PosixClock &clock, uint32_t ms) {
    std::vector<uint64_t> waits;
    for (int i = 0; i < 15; ++i) {
        const uint64_t start = clock.NowUs();
        clock.WaitMilliseconds(ms);
        waits.push_back(clock.NowUs() - start);
    }
    return waits;
}

TEST(PosixClockTest, WaitsAtLeastTheDelay) {
    PosixClock clock;
    for (uint32_t ms : {1u, 10u}) {
        SCOPED_TRACE("delay " + std::to_string(ms) + " ms");
        for (uint64_t us : WaitsUs(clock, ms))
            EXPECT_GE(us, ms * 1000u);
    }
}

// An upper bound on the real clock: run alone (ctest label wallclock).
TEST(PosixClockWallClockTest, WaitsCloseToTheDelay) {
    PosixClock clock;
    for (uint32_t ms : {1u, 10u}) {
        SCOPED_TRACE("delay " + std::to_string(ms) + " ms");
        std::vector<uint64_t> waits = WaitsUs(clock, ms);
        // The median, not the mean: a loaded machine may stretch a few waits.
        std::nth_element(waits.begin(), waits.begin() + waits.size() / 2, waits.end());
        EXPECT_LE(waits[waits.size() / 2], ms * 1000u + 2000u);
    }
}

} // namespace
