#include "platform/linux/posix_clock.h"

#include "platform/platform_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>

namespace {

// How long before the deadline the wait stops sleeping and spins. With the
// timer slack at 1 us, sleeps of 1 and 9 ms woke a median 22-33 us late here,
// 90% within 36-69 us, and 1% of the 9 ms ones 2.5 ms or more late, which no
// margin covers (tools/bench/wake_latency_bench; the README's figures). So the margin
// follows the 90th percentile of the recent sleeps' lateness (up 9 us after a
// wake-up later than it, down 1 us after one within it), from 100 us, within
// 50-300 us: at most 3% of a 10 ms wait spent spinning.
constexpr uint32_t MARGIN_START_US = 100, MARGIN_MIN_US = 50, MARGIN_MAX_US = 300;

// A sleep of 9 ms straight woke a mean 140 us late here (1% of them by 3 ms
// or more: the core had gone idle); waking a millisecond early and sleeping
// that millisecond anew, a mean 47 us.
constexpr uint32_t REWAKE_US = 1000;

} // namespace

PosixClock::PosixClock() : marginUs_(MARGIN_START_US) {
    prctl(PR_SET_TIMERSLACK, 1UL);
}

void PosixClock::WaitMilliseconds(uint32_t ms) {
    PreciseWait(*this, ms, marginUs_, REWAKE_US);
}

uint64_t PosixClock::NowUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void PosixClock::SleepUntilUs(uint64_t deadlineUs) {
    if (deadlineUs <= NowUs()) {
        sched_yield();
        return;
    }
    const timespec deadline{static_cast<time_t>(deadlineUs / 1000000u),
                            static_cast<long>(deadlineUs % 1000000u) * 1000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    const uint64_t lateUs = NowUs() - deadlineUs;
    if (lateUs > marginUs_)
        marginUs_ = std::min(marginUs_ + 9, MARGIN_MAX_US);
    else
        marginUs_ = std::max(marginUs_ - 1, MARGIN_MIN_US);
}

std::unique_ptr<Clock> MakePlatformClock() {
    return std::make_unique<PosixClock>();
}

// Linux's sleeps wake on time without a raised timer.
PreciseWaits::PreciseWaits() = default;
PreciseWaits::~PreciseWaits() = default;
