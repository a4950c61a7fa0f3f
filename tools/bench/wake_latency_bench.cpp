// How late the platform's sleep wakes: the spin margin of the precise wait is
// chosen from these figures. Sleeps of 0.1, 1 and 9 ms to an exact deadline,
// 400 each; prints the median, the 90th and 99th percentile and the longest
// wake-up latency in microseconds. It asserts nothing. The sleeps measured
// are each platform's (wake_latency_linux.cpp, wake_latency_win32.cpp).
#include "tools/bench/wake_latency.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// sleep(us) sleeps about us microseconds from now; returns how late it woke.
void Measure(const char *name, const SleepFor &sleep) {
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
    MeasurePlatformSleeps(Measure);
    return 0;
}
