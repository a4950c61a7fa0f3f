// The progress line: its content, its width, at most 10 redraws a second, a
// line per phase, and nothing at all when it is off.
#include "cli/progress.h"

#include "text/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

size_t Count(const std::string &text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

TEST(ProgressTest, LineShowsPercentBytesElapsedAndRemaining) {
    // 5 s into the command, 4 s of them in this phase: 12 s left at its pace.
    EXPECT_EQ("program    [####...............]  25%  512/2048 bytes  5.0 s, 12.0 s left",
              ProgressLine("program", 512, 2048, 5000000, 4000000));
    EXPECT_EQ("read back  [###################] 100%  2048/2048 bytes  0.1 s",
              ProgressLine("read back", 2048, 2048, 60000, 10000));
    EXPECT_EQ("read first [...................]   0%  1/2048 bytes  11:22 h, > 99 h left",
              ProgressLine("read first", 1, 2048, 40920000000, 40920000000));
    EXPECT_EQ("program    [##################.]  99%  2047/2048 bytes  34:08, 1.0 s left",
              ProgressLine("program", 2047, 2048, 2048000000, 2047000000));
    // The board test counts its steps, with a bar as long as the transfers'.
    EXPECT_EQ("cells      [#########..........]  50%  10240/20480 steps  0.5 s, 0.5 s left",
              ProgressLine("cells", 10240, 20480, 500000, 500000, ProgressUnit::Steps));
}

// Whatever the value, the language and the terminal's width, no line wraps;
// the bar keeps its length from phase to phase and goes where there is no room.
TEST(ProgressTest, NoLineIsWiderThanTheTerminal) {
    for (const Language language : {Language::English, Language::Russian}) {
        UseLanguage(language);
        for (const size_t width : {size_t{LINE_WIDTH}, size_t{39}, size_t{20}, size_t{199}}) {
            size_t bar = std::string::npos;
            for (const ProgressUnit unit : {ProgressUnit::Bytes, ProgressUnit::Steps}) {
                const uint32_t total = unit == ProgressUnit::Steps ? 20480 : 2048;
                for (uint64_t s :
                     {1ull, 999ull, 1000ull, 5999ull, 6000ull, 359999ull, 360000ull, 1ull << 40}) {
                    for (const uint32_t done : {0u, 1u, total / 2, total}) {
                        const std::string line = ProgressLine(
                            "read first", done, total, s * 1000000, s * 1000000, unit, width);
                        SCOPED_TRACE(line);
                        EXPECT_GE(width, LineWidth(line));
                        const size_t open = line.find('['), close = line.find(']');
                        const size_t length = open == std::string::npos ? 0 : close - open;
                        if (bar == std::string::npos)
                            bar = length;
                        EXPECT_EQ(bar, length);
                    }
                }
                EXPECT_EQ(width >= LINE_WIDTH, bar > 0) << width;
            }
        }
    }
    UseLanguage(Language::English);
}

TEST(ProgressTest, RussianLinesFitTooCountedInLetters) {
    UseLanguage(Language::Russian);
    const std::string line = ProgressLine("проверка", 1, 2048, 999000000, 20000000);
    UseLanguage(Language::English);
    EXPECT_EQ("проверка   [...............]   0%  1/2048 байт  999,0 с, осталось 11:22 ч", line);
}

// Every label of both languages fits its column, so the bar starts in one place.
TEST(ProgressTest, EveryLabelFitsTheLabelColumn) {
    for (const Msg label :
         {Msg::LabelRead, Msg::LabelReadFirst, Msg::LabelProgram, Msg::LabelReadBack,
          Msg::LabelDataLines, Msg::LabelAddressLines, Msg::LabelCells}) {
        const MessageTexts &texts = MESSAGES[static_cast<size_t>(label)];
        EXPECT_GE(LABEL_WIDTH, LineWidth(texts.english)) << texts.english;
        EXPECT_GE(LABEL_WIDTH, LineWidth(texts.russian)) << texts.russian;
    }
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

// Each redraw covers the terminal's width but its last column, whatever it is.
TEST(ProgressTest, TheLineFillsTheTerminalsWidth) {
    for (const size_t columns : {size_t{120}, size_t{40}}) {
        std::ostringstream out;
        {
            ProgressBar bar(out, true, LineWidthFor(columns));
            bar.Start(0);
            bar.Update("program", 1, 2048, 10000);
            bar.Update("program", 2048, 2048, 20000000);
        }
        const std::string text = out.str();
        EXPECT_EQ(1u, Count(text, '\n'));
        for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at)
            EXPECT_EQ(columns - 1, text.find_first_of("\r\n", at + 1) - at - 1) << text.substr(at);
    }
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
    const ProgressUnit bytes = ProgressUnit::Bytes;
    EXPECT_EQ("program    [###.........]  25%  512/2048 bytes  5.0 s, 12.0 s left",
              ProgressLine("program", 512, 2048, 5000000, 4000000, bytes, 72));
    EXPECT_EQ("program    [#...]  25%  512/2048 bytes  5.0 s, 12.0 s left",
              ProgressLine("program", 512, 2048, 5000000, 4000000, bytes, 64));
    EXPECT_EQ("program     25%  512/2048 bytes  5.0 s, 12.0 s",
              ProgressLine("program", 512, 2048, 5000000, 4000000, bytes, 46));
    UseLanguage(Language::Russian);
    const std::string line = ProgressLine("проверка", 1, 2048, 999000000, 20000000, bytes, 50);
    UseLanguage(Language::English);
    EXPECT_EQ(50u, LineWidth(line)) << line;
}

} // namespace
