// Windows: a high-resolution waitable timer where the system has one, a
// plain waitable timer and Sleep, with the timer raised to 1 ms.
#include "tools/bench/wake_latency.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION // Windows 10 1803; older MinGW headers lack it
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int64_t NowUs() {
    static const int64_t perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / perSecond * 1000000 + now.QuadPart % perSecond * 1000000 / perSecond;
}

void MeasurePlatformSleeps(MeasureSleep measure) {
    timeBeginPeriod(1);
    auto timerSleep = [](HANDLE timer) {
        return [timer](int64_t us) {
            LARGE_INTEGER due;
            due.QuadPart = -us * 10; // relative, in 100 ns
            SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
            WaitForSingleObject(timer, INFINITE);
        };
    };
    HANDLE fine = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
    if (fine)
        measure("high-resolution waitable timer", timerSleep(fine));
    else
        std::printf("no high-resolution waitable timer (error %lu)\n", GetLastError());
    HANDLE plain = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    measure("waitable timer, timer at 1 ms", timerSleep(plain));
    measure("Sleep, timer at 1 ms",
            [](int64_t us) { Sleep(static_cast<DWORD>((us + 999) / 1000)); });
    timeEndPeriod(1);
}
