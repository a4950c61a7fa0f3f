#include <windows.h>
#include <mmsystem.h>

#include "win32_clock.h"

namespace {

int64_t Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t TicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

} // namespace

void WaitMilliseconds(uint32_t ms) {
    if (ms == 0) {
        Sleep(0);
        return;
    }
    // Sleep may end up to a tick late but never early; sleeping one millisecond
    // short and spinning up to the deadline keeps the wait at least ms and
    // close to it. A spin, not Sleep(0): on a busy machine each Sleep(0) hands
    // the core to another thread for a whole time slice, and the waits grew
    // from 10 to 13 ms.
    static const int64_t perSecond = TicksPerSecond();
    const int64_t deadline = Ticks() + static_cast<int64_t>(ms) * perSecond / 1000;
    if (ms > 1)
        Sleep(ms - 1);
    while (Ticks() < deadline)
        YieldProcessor();
}

uint64_t Win32Clock::NowUs() {
    static const int64_t perSecond = TicksPerSecond();
    const int64_t t = Ticks();
    return static_cast<uint64_t>(t / perSecond * 1000000 + t % perSecond * 1000000 / perSecond);
}

PreciseWaits::PreciseWaits() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

PreciseWaits::~PreciseWaits() {
    if (raised_)
        timeEndPeriod(1);
}
