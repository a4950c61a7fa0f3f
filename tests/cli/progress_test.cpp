// The progress line: its content, at most 10 redraws a second, a line per
// phase, and nothing at all when it is off.
#include "cli/progress.h"

#include "cli/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

size_t Count(const std::string &text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

TEST(ProgressTest, LineShowsPercentBytesElapsedAndRemaining) {
    // 5 s into the command, 4 s of them in this phase: 12 s left at its pace.
    EXPECT_EQ("program    [####............]  25%  512/2048 bytes  5.0 s, 12.0 s left",
              ProgressLine("program", 512, 2048, 5000000, 4000000));
    EXPECT_EQ("read back  [################] 100%  2048/2048 bytes  0.1 s",
              ProgressLine("read back", 2048, 2048, 60000, 10000));
    EXPECT_EQ("read       [................]   0%  0/3 bytes  0.0 s",
              ProgressLine("read", 0, 3, 0, 0));
    // No value makes the line wrap on an 80-column terminal.
    for (uint64_t s : {1ull, 999ull, 1000ull, 5999ull, 6000ull, 359999ull, 360000ull, 1ull << 40})
        EXPECT_GE(LINE_WIDTH, ProgressLine("read first", 1, 2048, s * 1000000, s * 1000000).size())
            << s;
    EXPECT_EQ("read first [................]   0%  1/2048 bytes  11h22m, >99h left",
              ProgressLine("read first", 1, 2048, 40920000000, 40920000000));
    EXPECT_EQ("program    [###############.]  99%  2047/2048 bytes  34m08s, 1.0 s left",
              ProgressLine("program", 2047, 2048, 2048000000, 2047000000));
}

TEST(ProgressTest, RussianLinesFitTooCountedInLetters) {
    UseLanguage(Language::Russian);
    const std::string line = ProgressLine("проверка", 1, 2048, 999000000, 20000000);
    const std::string longest = ProgressLine("проверка", 1, 2048, 999900000, 999900000);
    UseLanguage(Language::English);
    EXPECT_EQ("проверка   [................]   0%  1/2048 байт  999,0 с, осталось 11ч22м", line);
    EXPECT_GE(LINE_WIDTH, LineWidth(longest)) << longest;
}

TEST(ProgressTest, RedrawsAtMostTenTimesASecondAndEndsEachPhaseOnItsOwnLine) {
    std::ostringstream out;
    {
        ProgressBar bar(out, true);
        bar.Start(0);
        // A byte every 10 ms for 2 s: 200 updates, 20 redraws and the last byte.
        uint64_t us = 0;
        for (uint32_t done = 1; done <= 200; ++done) {
            us += 10000;
            bar.Update("program", done, 200, us);
        }
        bar.Update("read back", 1, 200, us + 5000);
    }
    const std::string text = out.str();
    EXPECT_EQ(2u, Count(text, '\n'));
    EXPECT_EQ(22u, Count(text, '\r')); // the first draw, 19 more at 100 ms, the last, read back
    EXPECT_NE(std::string::npos, text.find("200/200 bytes  2.0 s   "));
    EXPECT_NE(std::string::npos, text.find("\rread back  ["));
    for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at)
        EXPECT_EQ(LINE_WIDTH, text.find_first_of("\r\n", at + 1) - at - 1) << text.substr(at);
}

// The clock runs from the command's start: the first byte's time counts, and
// the time left is right at once. A phase is timed from the end of the last.
TEST(ProgressTest, TimeLeftCountsFromTheStartOfTheCommandAndOfEachPhase) {
    std::ostringstream out;
    ProgressBar bar(out, true);
    bar.Start(1000000);
    bar.Update("program", 1, 4, 1000000 + 20000); // 20 ms for the first byte
    EXPECT_NE(std::string::npos, out.str().find("1/4 bytes  0.0 s, 0.1 s left")) << out.str();
    bar.Update("program", 4, 4, 1000000 + 80000);
    bar.Update("read back", 1, 4, 1000000 + 580000); // 0.5 s for its first byte
    EXPECT_NE(std::string::npos, out.str().find("1/4 bytes  0.6 s, 1.5 s left")) << out.str();
}

// An interrupted phase ends its line on the last byte done, not the last drawn.
TEST(ProgressTest, FinishShowsTheLastUpdateEvenWhenItWasNotDrawn) {
    std::ostringstream out;
    {
        ProgressBar bar(out, true);
        bar.Start(0);
        bar.Update("program", 1, 2048, 10000);
        bar.Update("program", 2, 2048, 20000); // within 100 ms: not drawn
        bar.Update("program", 291, 2048, 30000);
        EXPECT_EQ(std::string::npos, out.str().find("291/2048"));
        bar.Finish();
    }
    const std::string text = out.str();
    EXPECT_NE(std::string::npos, text.find("291/2048 bytes")) << text;
    EXPECT_EQ('\n', text.back());
    EXPECT_EQ(1u, Count(text, '\n'));
}

TEST(ProgressTest, DrawsNothingWhenOff) {
    std::ostringstream out;
    {
        ProgressBar bar(out, false);
        bar.Start(0);
        bar.Update("read", 1, 2, 1);
        bar.Update("read", 2, 2, 2);
        bar.Finish();
    }
    EXPECT_EQ("", out.str());
}

} // namespace

namespace {

// Beside a board's name the line is narrower: the bar gives way first, then the end.
TEST(ProgressTest, ANarrowerLineShrinksItsBarFirst) {
    EXPECT_EQ("program    [##........]  25%  512/2048 bytes  5.0 s, 12.0 s left",
              ProgressLine("program", 512, 2048, 5000000, 4000000, 64));
    EXPECT_EQ("program    []  25%  512/2048 bytes  5.0 s, 12.",
              ProgressLine("program", 512, 2048, 5000000, 4000000, 46));
    UseLanguage(Language::Russian);
    const std::string line = ProgressLine("проверка", 1, 2048, 999000000, 20000000, 50);
    UseLanguage(Language::English);
    EXPECT_EQ(50u, LineWidth(line)) << line;
}

} // namespace
