// How late the platform's sleep wakes: the spin margin of the precise wait is
// chosen from these figures. Sleeps of 0.1, 1 and 9 ms to an exact deadline,
// 400 each; prints the median, the 90th and 99th percentile and the longest
// wake-up latency in microseconds. It asserts nothing.
//   Linux:   clock_nanosleep to an absolute CLOCK_MONOTONIC deadline, with the
//            kernel's default timer slack (50 us) and with 1 us as x2816 sets it.
//   Windows: a high-resolution waitable timer where the system has one, a
//            plain waitable timer and Sleep, with the timer raised to 1 ms.
#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION // Windows 10 1803; older MinGW headers lack it
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#else
#include <sys/prctl.h>
#include <time.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

#ifdef _WIN32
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
#else
int64_t NowUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
#endif

// sleep(us) sleeps about us microseconds from now; returns how late it woke.
void Measure(const char *name, const std::function<void(int64_t)> &sleep) {
    std::printf("%s\n", name);
    for (int64_t us : {100, 1000, 9000}) {
        std::vector<int64_t> late;
        for (int i = 0; i < 400; ++i) {
            const int64_t deadline = NowUs() + us;
            sleep(us);
            late.push_back(NowUs() - deadline);
        }
        std::sort(late.begin(), late.end());
        std::printf("  sleep %5lld us: late by median %5lld, 90%% %5lld, 99%% %5lld, longest %6lld "
                    "us\n",
                    static_cast<long long>(us), static_cast<long long>(late[late.size() / 2]),
                    static_cast<long long>(late[late.size() * 9 / 10]),
                    static_cast<long long>(late[late.size() * 99 / 100]),
                    static_cast<long long>(late.back()));
    }
}

} // namespace

int main() {
#ifdef _WIN32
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
        Measure("high-resolution waitable timer", timerSleep(fine));
    else
        std::printf("no high-resolution waitable timer (error %lu)\n", GetLastError());
    HANDLE plain = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    Measure("waitable timer, timer at 1 ms", timerSleep(plain));
    Measure("Sleep, timer at 1 ms",
            [](int64_t us) { Sleep(static_cast<DWORD>((us + 999) / 1000)); });
    timeEndPeriod(1);
#else
    auto nanosleepTo = [](int64_t us) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t ns = now.tv_nsec + us * 1000;
        timespec deadline{now.tv_sec + static_cast<time_t>(ns / 1000000000),
                          static_cast<long>(ns % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    };
    Measure("clock_nanosleep, absolute, default timer slack", nanosleepTo);
    prctl(PR_SET_TIMERSLACK, 1UL);
    Measure("clock_nanosleep, absolute, timer slack 1 us", nanosleepTo);
#endif
    return 0;
}
