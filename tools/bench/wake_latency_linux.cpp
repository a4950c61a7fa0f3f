// Linux: clock_nanosleep to an absolute CLOCK_MONOTONIC deadline, with the
// kernel's default timer slack (50 us) and with 1 us as x2816 sets it.
#include "tools/bench/wake_latency.h"

#include <sys/prctl.h>
#include <time.h>

int64_t NowUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void MeasurePlatformSleeps(MeasureSleep measure) {
    auto nanosleepTo = [](int64_t us) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t ns = now.tv_nsec + us * 1000;
        timespec deadline{now.tv_sec + static_cast<time_t>(ns / 1000000000),
                          static_cast<long>(ns % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    };
    measure("clock_nanosleep, absolute, default timer slack", nanosleepTo);
    prctl(PR_SET_TIMERSLACK, 1UL);
    measure("clock_nanosleep, absolute, timer slack 1 us", nanosleepTo);
}
