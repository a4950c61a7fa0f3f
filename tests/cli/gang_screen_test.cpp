// Several boards on a terminal, in-process: what the screen shows once the
// cursor moves are played back. Each board keeps one progress line, redrawn
// in place under the lines the boards print, and the tally comes last.
#include "cli/gang.h"
#include "platform/linux/posix_clock.h"
#include "sim/sim_port.h"
#include "tests/support/mask_times.h"
#include "tests/support/pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The rows of a terminal after text, with the few VT100 moves the tool uses:
// CR, LF, ESC[nA and ESC[nB (up, down), ESC[K and ESC[J (clear to the end of
// the line, of the screen). One character a byte: the text is English.
std::vector<std::string> PlayBack(const std::string &text) {
    std::vector<std::string> rows(1);
    size_t row = 0, col = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            col = 0;
        } else if (c == '\n') {
            col = 0;
            if (++row == rows.size())
                rows.emplace_back();
        } else if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            const size_t n = end > i + 2 ? std::stoul(text.substr(i + 2, end - i - 2)) : 1;
            switch (text[end]) {
            case 'A':
                row -= std::min(row, n);
                break;
            case 'B':
                row = std::min(row + n, rows.size() - 1);
                break;
            case 'J':
                rows.resize(row + 1);
                [[fallthrough]];
            case 'K':
                if (rows[row].size() > col)
                    rows[row].resize(col);
                break;
            default:
                ADD_FAILURE() << "unknown escape " << text[end];
            }
            i = end;
        } else {
            std::string &line = rows[row];
            if (line.size() < col)
                line.resize(col, ' ');
            if (col < line.size())
                line[col] = c;
            else
                line += c;
            ++col;
        }
    }
    return rows;
}

// A progress line up to its time, which depends on the machine's load.
std::string UpToTheTime(const std::string &line) {
    return line.substr(0, line.find(" bytes  ") + 6);
}

TEST(GangScreenTest, EachBoardKeepsOneProgressLineUnderTheLinesThatTheBoardsPrint) {
    const std::string dir = ::testing::TempDir() + "gang-screen";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> image = Pattern(64, 7, 1);
    std::ofstream(dir + "/img.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()), 64);
    const std::string img = dir + "/img.bin";
    const char *argv[] = {"x2816",    "-p", "sim:a.bin,sim:bb.bin", "write", img.c_str(), "-d", "0",
                          "--length", "64"};
    std::ostringstream out, err, screen;
    const ParsedCommandLine parsed = ParseCommandLine(9, argv, out, err);
    ASSERT_TRUE(parsed.options) << err.str();

    BoardSettings instant;
    instant.writeCycleUs = 0;
    const BoardOpener open = [&](const PortChoice &port, Clock &clock) {
        return Result<std::unique_ptr<Port>>(
            std::make_unique<SimPort>(clock, instant, dir + "/" + port.chipFile));
    };
    const ClockMaker clocks = [] { return std::unique_ptr<Clock>(std::make_unique<PosixClock>()); };
    const ToolIo io{out, screen, true, nullptr, nullptr, false, nullptr, nullptr, LINE_WIDTH, true};
    EXPECT_EQ(0, RunGang(*parsed.options, open, clocks, io));

    std::vector<std::string> rows = PlayBack(MaskTimes(screen.str()));
    ASSERT_EQ(6u, rows.size()) << screen.str();
    EXPECT_EQ("", rows.back()); // the cursor on a line of its own
    for (const std::string &row : rows)
        EXPECT_GE(LINE_WIDTH, row.size()) << row;
    std::sort(rows.begin(), rows.begin() + 2); // the boards end in either order
    EXPECT_EQ("sim:a.bin: wrote and verified 64 bytes at 0x000 in T", rows[0]);
    EXPECT_EQ("sim:bb.bin: wrote and verified 64 bytes at 0x000 in T", rows[1]);
    // Aligned, each as its board ended; the bar takes the room its name leaves.
    EXPECT_EQ("sim:a.bin:  read back  [#######] 100%  64/64 bytes", UpToTheTime(rows[2]));
    EXPECT_EQ("sim:bb.bin: read back  [#######] 100%  64/64 bytes", UpToTheTime(rows[3]));
    EXPECT_EQ("2 of 2 boards written and verified", rows[4]);
    std::filesystem::remove_all(dir);
}

} // namespace
