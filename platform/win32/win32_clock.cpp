#include <windows.h>
#include <mmsystem.h>

#include "win32_clock.h"

#include <algorithm>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION // Windows 10 1803; older MinGW headers lack it
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

int64_t TicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

uint64_t NowUs() {
    static const int64_t perSecond = TicksPerSecond();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t t = now.QuadPart;
    return static_cast<uint64_t>(t / perSecond * 1000000 + t % perSecond * 1000000 / perSecond);
}

bool SleepOn(HANDLE timer, uint64_t us) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(us * 10); // relative, in 100 ns
    return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
           WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
}

// A high-resolution waitable timer, or null where the system has none. Older
// Windows refuse the flag; Wine accepts it but wakes such a timer no sooner
// than a plain one, about 1 ms late on a 0.1 ms sleep, and later than Sleep
// on long ones. So the timer counts only when the best of three 0.2 ms
// sleeps on it ends within 0.3 ms of its time.
HANDLE FineTimer() {
    static const HANDLE timer = [] {
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
        uint64_t bestUs = UINT64_MAX;
        for (int i = 0; t && i < 3; ++i) {
            const uint64_t start = NowUs();
            if (!SleepOn(t, 200))
                break;
            bestUs = std::min(bestUs, NowUs() - start);
        }
        if (t && bestUs > 500) {
            CloseHandle(t);
            t = nullptr;
        }
        return t;
    }();
    return timer;
}

// How long before the deadline a wait stops sleeping and spins. Sleep ends on
// a timer tick, up to a millisecond late with the timer raised. The
// high-resolution timer keeps the same margin for now: it could not be
// measured on a real Windows here (tools/bench/wake_latency_bench).
constexpr uint32_t SPIN_MARGIN_US = 1000;

} // namespace

uint64_t Win32Clock::NowUs() {
    return ::NowUs();
}

void Win32Clock::SleepUntilUs(uint64_t deadlineUs) {
    const HANDLE timer = FineTimer();
    const uint64_t now = NowUs();
    if (timer && deadlineUs > now && SleepOn(timer, deadlineUs - now))
        return;
    // Sleep counts whole milliseconds: under one only a yield, so polls near a
    // byte's end stay dense. Else the nearest: it may end half a millisecond
    // early, which the wait's margin covers and a poll does not mind.
    Sleep(deadlineUs < now + 1000 ? 0 : static_cast<DWORD>((deadlineUs - now + 500) / 1000));
}

void Win32Clock::WaitMilliseconds(uint32_t ms) {
    PreciseWait(*this, ms, SPIN_MARGIN_US);
}

void WaitMilliseconds(uint32_t ms) {
    Win32Clock clock;
    clock.WaitMilliseconds(ms);
}

PreciseWaits::PreciseWaits() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {
    FineTimer(); // its trial sleeps before the first wait, not in it
}

PreciseWaits::~PreciseWaits() {
    if (raised_)
        timeEndPeriod(1);
}

std::unique_ptr<Clock> MakePlatformClock() {
    return std::make_unique<Win32Clock>();
}
