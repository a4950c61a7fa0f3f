// The Windows wait after each programmed byte: the chip's write cycle needs at
// least the delay, so no wait may end early, with or without the raised timer
// resolution of a write; and while a write raises it, the waits stay close to
// the delay (a wait 4 ms long stretches a whole chip from 20.5 s to 28.7 s).
#include "driver/port_io.h"
#include "driver/write_timing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

double ElapsedMs(uint32_t delayMs) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    WaitMilliseconds(delayMs);
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

void ExpectNoEarlyEnd() {
    for (uint32_t delay : {1u, 2u, 5u, 10u, 16u}) {
        for (int i = 0; i < 10; ++i) {
            const double ms = ElapsedMs(delay);
            ASSERT_GE(ms, delay) << "a wait of " << delay << " ms ended after " << ms << " ms";
        }
    }
}

TEST(PlatformWaitTest, NeverEndsBeforeTheDelay) {
    ExpectNoEarlyEnd();
}

TEST(PlatformWaitTest, NeverEndsBeforeTheDelayWhileTheTimerIsRaised) {
    PreciseWaits precise;
    ExpectNoEarlyEnd();
}

// A loaded machine stretches a wait now and then, never shortens one: the
// median of many carries the check, and the longest only has to stay far
// from a wait gone wrong for good.
TEST(PlatformWaitTest, MedianStaysWithin2MsOfTheDelayWhileTheTimerIsRaised) {
    PreciseWaits precise;
    for (uint32_t delay : {1u, 2u, 5u, 10u, 16u}) {
        std::vector<double> ms;
        for (int i = 0; i < 25; ++i)
            ms.push_back(ElapsedMs(delay));
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        EXPECT_LE(median, delay + 2.0) << "waits of " << delay << " ms: median " << median
                                       << " ms, " << ms.front() << " to " << ms.back() << " ms";
        EXPECT_LT(ms.back(), delay + 200.0) << "the longest wait of " << delay << " ms";
    }
}

} // namespace
