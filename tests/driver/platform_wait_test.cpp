// The Windows wait after each programmed byte: the chip's write cycle needs at
// least the delay, so no wait may end early, with or without the raised timer
// resolution of a write; and while a write raises it, the waits stay close to
// the delay (a wait 4 ms long stretches a whole chip from 20.5 s to 28.7 s).
#include <windows.h>

#include "platform/win32/win32_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the machine adds to a wait right now: how far the platform's closest
// wait (sleep to a millisecond short of the deadline, then yield up to it)
// runs over. On a machine whose every core is busy a yield gives the core
// away for a whole time slice, and a wait of 10 ms lasts 13 ms however it is
// written.
double ReferenceOvershootMs(uint32_t delayMs) {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    const LONGLONG deadline = now.QuadPart + delayMs * frequency.QuadPart / 1000;
    if (delayMs > 1)
        Sleep(delayMs - 1);
    for (QueryPerformanceCounter(&now); now.QuadPart < deadline; QueryPerformanceCounter(&now))
        Sleep(0);
    return static_cast<double>(now.QuadPart - deadline) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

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

// A loaded machine stretches waits, never shortens them: each wait runs
// beside a reference wait, and the median of many, less the median of what
// the machine adds to the reference, must stay within 2 ms of the delay. The
// longest only has to stay far from a wait gone wrong for good. An upper bound
// on the real clock: run alone (ctest label wallclock).
TEST(PlatformWaitWallClockTest, MedianStaysWithin2MsOfTheDelayWhileTheTimerIsRaised) {
    PreciseWaits precise;
    for (uint32_t delay : {1u, 2u, 5u, 10u, 16u}) {
        std::vector<double> ms, machine;
        for (int i = 0; i < 25; ++i) {
            ms.push_back(ElapsedMs(delay));
            machine.push_back(ReferenceOvershootMs(delay));
        }
        const double median = Median(ms), allowance = Median(machine);
        const double longest = *std::max_element(ms.begin(), ms.end());
        EXPECT_LE(median, delay + 2.0 + allowance)
            << "waits of " << delay << " ms: median " << median << " ms, longest " << longest
            << " ms; the machine adds " << allowance << " ms to a reference wait";
        EXPECT_LT(longest, delay + 200.0) << "the longest wait of " << delay << " ms";
    }
}

} // namespace
