// The Windows wait after each programmed byte: the chip's write cycle needs at
// least the delay, so no wait may end early, with or without the raised timer
// resolution of a write. (How close to the delay it stays is a figure for
// write_timing_bench, not a test.)
#include <windows.h>

#include "platform/win32/win32_clock.h"

#include <gtest/gtest.h>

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

} // namespace
