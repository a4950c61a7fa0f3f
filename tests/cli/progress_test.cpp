// The progress line: its content, at most 10 redraws a second, a line per
// phase, and nothing at all when it is off.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

struct FakeClock : Clock {
    uint64_t us = 0;
    void WaitMilliseconds(uint32_t ms) override { us += ms * 1000ull; }
    uint64_t NowUs() override { return us; }
    void SleepUntilUs(uint64_t deadlineUs) override { us = std::max(us, deadlineUs); }
};

size_t Count(const std::string &text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

TEST(ProgressTest, LineShowsPercentBytesElapsedAndRemaining) {
    EXPECT_EQ("program    [######..................]  25%  512/2048 bytes  5.0 s, 15.0 s left",
              ProgressLine("program", 512, 2048, 5000000));
    EXPECT_EQ("read back  [########################] 100%  2048/2048 bytes  0.1 s",
              ProgressLine("read back", 2048, 2048, 60000));
    EXPECT_EQ("read       [........................]   0%  0/3 bytes  0.0 s",
              ProgressLine("read", 0, 3, 0));
}

TEST(ProgressTest, RedrawsAtMostTenTimesASecondAndEndsEachPhaseOnItsOwnLine) {
    FakeClock clock;
    std::ostringstream out;
    {
        ProgressBar bar(out, clock, true);
        // A byte every 10 ms for 2 s: 200 updates, 20 redraws and the last byte.
        for (uint32_t done = 1; done <= 200; ++done) {
            clock.us += 10000;
            bar.Update("program", done, 200);
        }
        bar.Update("read back", 1, 200);
    }
    const std::string text = out.str();
    EXPECT_EQ(2u, Count(text, '\n'));
    EXPECT_EQ(22u, Count(text, '\r')); // the first draw, 19 more at 100 ms, the last, read back
    EXPECT_NE(std::string::npos, text.find("200/200 bytes  2.0 s   "));
    EXPECT_NE(std::string::npos, text.find("\rread back  ["));
}

TEST(ProgressTest, DrawsNothingWhenOff) {
    FakeClock clock;
    std::ostringstream out;
    {
        ProgressBar bar(out, clock, false);
        bar.Update("read", 1, 2);
        bar.Update("read", 2, 2);
        bar.Finish();
    }
    EXPECT_EQ("", out.str());
}

} // namespace
