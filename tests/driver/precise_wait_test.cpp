// The fixed wait after each programmed byte, on a fake platform clock: which
// sleep it asks for, and that it never returns before its deadline, whether
// the platform's sleep wakes on time, late, or early (Windows' Sleep in whole
// milliseconds).
#include "driver/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Time moves by a microsecond on each look at it, and a sleep wakes
// wakeOffsetUs after the deadline it was given.
class FakePlatformClock : public Clock {
  public:
    int64_t wakeOffsetUs = 0;
    uint64_t nowUs = 1000000;
    std::vector<uint64_t> sleeps; // the deadlines asked for

    void WaitMilliseconds(uint32_t) override { ADD_FAILURE() << "the platform's wait is not used"; }
    uint64_t NowUs() override { return nowUs++; }
    void SleepUntilUs(uint64_t deadlineUs) override {
        sleeps.push_back(deadlineUs);
        nowUs =
            std::max(nowUs, static_cast<uint64_t>(static_cast<int64_t>(deadlineUs) + wakeOffsetUs));
    }
};

TEST(PreciseWaitTest, SleepsToTheMarginBeforeTheDeadlineAndNeverEndsEarly) {
    struct Case {
        uint32_t ms;
        int64_t wakeOffsetUs;
        std::vector<int64_t> sleepsFromStartUs; // relative to the clock at the call
        uint32_t rewakeUs = 0;
    } cases[] = {
        {0, 0, {0}}, // only a yield
        {1, 0, {900}},      {2, 0, {1900}},
        {10, 0, {9900}},    {10, 60, {9900}}, // late within the margin: the spin ends it on time
        {10, 400, {9900}},                    // later than the margin: it ends late, never early
        {10, -500, {9900}},                   // a sleep that ends early
        {2, -2000, {1900}},                   // or long before the deadline
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms, the sleep waking " +
                     std::to_string(c.wakeOffsetUs) + " us after its deadline");
        FakePlatformClock clock;
        clock.wakeOffsetUs = c.wakeOffsetUs;
        const uint64_t start = clock.nowUs;
        PreciseWait(clock, c.ms, 100, c.rewakeUs);
        const uint64_t end = clock.nowUs;
        std::vector<int64_t> asked;
        for (uint64_t s : clock.sleeps)
            asked.push_back(static_cast<int64_t>(s - start));
        EXPECT_EQ(c.sleepsFromStartUs, asked);
        EXPECT_GE(end, start + c.ms * 1000u);
        // Late only by what the sleep itself overran, and a look at the clock.
        const int64_t overrun = std::max<int64_t>(0, c.wakeOffsetUs - 100);
        EXPECT_LE(end, start + c.ms * 1000u + overrun + 2);
    }
}

TEST(PreciseWaitTest, AMarginLongerThanTheWaitOnlySpins) {
    FakePlatformClock clock;
    const uint64_t start = clock.nowUs;
    PreciseWait(clock, 1, 1000);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_GE(clock.nowUs, start + 1000);
}

} // namespace
