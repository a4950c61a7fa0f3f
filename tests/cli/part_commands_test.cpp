// The commands that depend on the part, in-process on the simulated board: the
// board test over its table of faults, software data protection on a
// protected m28c16 from the write that takes nothing to the lock, and the
// table of parts.
#include "cli/messages.h"
#include "cli/part_report.h"
#include "cli/progress.h"
#include "cli/tool.h"
#include "sim/sim_settings.h"
#include "tests/support/board_fault_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The simulated board behind the driver's two seams, with a fake clock that
// moves a microsecond with each access and by every wait.
class BoardPort : public Port, public Clock {
  public:
    explicit BoardPort(const BoardSettings &settings) : board(settings) {}

    void WriteData(uint32_t v) override { board.Out(Tick(), 0x378, static_cast<uint8_t>(v)); }
    void WriteControl(uint32_t v) override { board.Out(Tick(), 0x37A, static_cast<uint8_t>(v)); }
    uint8_t ReadStatus() override { return board.In(Tick(), 0x379); }
    void WaitMilliseconds(uint32_t ms) override { nowUs += uint64_t{ms} * 1000; }
    uint64_t NowUs() override { return nowUs; }
    void SleepUntilUs(uint64_t deadlineUs) override {
        if (deadlineUs > nowUs)
            nowUs = deadlineUs;
    }

    SimBoard board;
    uint64_t nowUs = 0;
    uint64_t accesses = 0;
    // A Ctrl-C that arrives with this access (0: none).
    uint64_t interruptAt = 0;
    std::atomic<int> interrupted{0};

  private:
    uint64_t Tick() {
        if (++accesses == interruptAt)
            interrupted = 2; // SIGINT
        return ++nowUs;
    }
};

struct Borrowed : Port {
    Port &p;
    explicit Borrowed(Port &port) : p(port) {}
    void WriteData(uint32_t v) override { p.WriteData(v); }
    void WriteControl(uint32_t v) override { p.WriteControl(v); }
    uint8_t ReadStatus() override { return p.ReadStatus(); }
};

BoardSettings Simulated(const wchar_t *part, const std::string &fault) {
    SimEnvironment env;
    env.part = part;
    env.fault = std::wstring(fault.begin(), fault.end());
    const SimSettings s = ParseSimSettings(env);
    EXPECT_TRUE(s.problems.empty()) << fault;
    return s.board;
}

struct RunResult {
    int exitCode;
    std::string out, err;
};

// x2816 with these arguments, on the board.
RunResult RunX2816(BoardPort &port, std::vector<const char *> args) {
    args.insert(args.begin(), "x2816");
    std::ostringstream out, err;
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err);
    if (!parsed.options)
        return {parsed.exitCode, out.str(), err.str()};
    ToolIo io{out, err};
    io.interrupted = &port.interrupted;
    const int code = RunTool(
        *parsed.options,
        [&]() -> Result<std::unique_ptr<Port>> {
            return std::unique_ptr<Port>(std::make_unique<Borrowed>(port));
        },
        port, io);
    return {code, out.str(), err.str()};
}

TEST(PartCommandsTest, BoardTestNamesExactlyTheFaultOfEachRow) {
    for (const BoardFaultRow &row : BoardFaultRows()) {
        SCOPED_TRACE(row.fault);
        BoardPort port(Simulated(L"6116", row.fault));
        const RunResult r = RunX2816(port, {"--chip", "6116", "test-board"});
        EXPECT_EQ(row.exitCode, r.exitCode);
        EXPECT_EQ(row.err, r.err);
        EXPECT_EQ("", r.out);
    }
}

TEST(PartCommandsTest, BoardTestSpeaksRussianToo) {
    UseLanguage(Language::Russian);
    BoardPort sound(Simulated(L"6116", "none"));
    const RunResult passed = RunX2816(sound, {"--chip", "6116", "test-board"});
    BoardPort shorted(Simulated(L"6116", "addrshort:7:8"));
    const RunResult failed = RunX2816(shorted, {"--chip", "6116", "test-board"});
    UseLanguage(Language::English);
    EXPECT_EQ("проверка платы пройдена: линии данных D0\u2013D7, линии адреса A0\u2013A10, "
              "2048 ячеек\n",
              passed.err);
    EXPECT_EQ("линии адреса A7 и A8 замкнуты между собой\n"
              "проверка платы не пройдена: 1 неисправность; ячейки не проверялись (нужны все "
              "линии адреса)\n",
              failed.err);
}

TEST(PartCommandsTest, BoardTestOfASoundBoardMakesNoWaitAndHasAFixedLength) {
    BoardPort port(Simulated(L"6116", "none"));
    EXPECT_EQ(0, RunX2816(port, {"--chip", "6116", "test-board", "-q"}).exitCode);
    // No wait at all: the fake clock moved by the accesses alone.
    EXPECT_EQ(port.accesses, port.nowUs);
    // 16 walking bytes, 12 address bytes and March C- (10 operations a cell).
    EXPECT_GT(port.accesses, 10u * 2048 * 12);
    EXPECT_LT(port.accesses, 10u * 2048 * 24);
}

TEST(PartCommandsTest, AStoppedBoardTestSaysTheStageItStoppedIn) {
    // A sound board's test: 32 walking bytes, then 12 address bytes, then
    // March C- over 2048 cells, which takes nearly all of its accesses.
    const struct {
        uint64_t interruptAt;
        const char *stage;
    } rows[] = {{10, "D lines"}, {1200, "A lines"}, {200000, "cells"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stage);
        BoardPort port(Simulated(L"6116", "none"));
        port.interruptAt = row.interruptAt;
        const RunResult r = RunX2816(port, {"--chip", "6116", "test-board"});
        EXPECT_EQ(130, r.exitCode);
        EXPECT_EQ("interrupted: board test stopped in its " + std::string(row.stage) + " stage\n",
                  r.err);
    }
}

class ProtectionRun : public ::testing::Test {
  protected:
    ProtectionRun() : port(Simulated(L"m28c16", "protected")) {
        for (int i = 0; i < 2; ++i) {
            images[i] = ::testing::TempDir() + "x2816_sdp_" + std::to_string(getpid()) + "_" +
                        std::to_string(i) + ".bin";
            std::ofstream file(images[i], std::ios::binary);
            for (int b = 0; b < 16; ++b)
                file.put(static_cast<char>(0x10 * i + b));
        }
    }
    ~ProtectionRun() override {
        for (const std::string &path : images)
            std::remove(path.c_str());
    }

    RunResult Write(int image) {
        return RunX2816(port,
                        {"--chip", "m28c16", "write", images[image].c_str(), "--length", "16"});
    }
    bool ChipHolds(int image) {
        for (int b = 0; b < 16; ++b)
            if (port.board.Chip()[b] != 0x10 * image + b)
                return false;
        return true;
    }

    BoardPort port;
    std::string images[2];
};

TEST_F(ProtectionRun, AProtectedChipTakesNoByteUntilUnlockedAndNoneAfterTheLock) {
    const std::string hint = "not one of the 16 programmed bytes took; the chip may be "
                             "write-protected: try x2816 --chip m28c16 unlock\n";
    RunResult r = Write(0);
    EXPECT_EQ(EXIT_DIFFERS, r.exitCode);
    EXPECT_EQ(hint, r.err.substr(r.err.size() - std::min(r.err.size(), hint.size())));
    EXPECT_EQ(0xFF, port.board.Chip()[1]);

    r = RunX2816(port, {"--chip", "m28c16", "unlock"});
    EXPECT_EQ(EXIT_OK, r.exitCode);
    EXPECT_EQ("m28c16: sent the unlock sequence: software data protection off, waited 3 ms\n",
              r.err);
    r = Write(0);
    EXPECT_EQ(EXIT_OK, r.exitCode) << r.err;
    EXPECT_TRUE(ChipHolds(0));

    r = RunX2816(port, {"--chip", "m28c16", "lock"});
    EXPECT_EQ(EXIT_OK, r.exitCode);
    EXPECT_EQ("m28c16: sent the lock sequence: software data protection on, waited 3 ms\n", r.err);
    r = Write(1);
    EXPECT_EQ(EXIT_DIFFERS, r.exitCode);
    EXPECT_EQ(hint, r.err.substr(r.err.size() - std::min(r.err.size(), hint.size())));
    EXPECT_TRUE(ChipHolds(0));
}

TEST(PartCommandsTest, ChipsPrintsTheTableWithoutOpeningThePort) {
    BoardPort port(BoardSettings{});
    const RunResult r = RunX2816(port, {"chips", "-p", "/dev/nonexistent"});
    EXPECT_EQ(EXIT_OK, r.exitCode);
    EXPECT_EQ(0u, port.accesses);
    EXPECT_NE(std::string::npos,
              r.out.find("at28c16e   200 µs       yes      no   1 ms   Atmel AT28C16E\n"));
    EXPECT_NE(std::string::npos,
              r.out.find("m28c16     3 ms         yes      yes  3 ms   ST M28C16"));
}

// At any width and in either language: a line a part (its description carried
// on under itself), and no line that would wrap.
TEST(PartCommandsTest, ChipsFitsTheTerminal) {
    for (const Language language : {Language::English, Language::Russian}) {
        for (const size_t columns : {size_t{80}, size_t{64}, size_t{200}}) {
            SCOPED_TRACE(std::to_string(columns) + (language == Language::Russian ? " ru" : " en"));
            UseLanguage(language);
            std::ostringstream out;
            PrintChipParts(out, columns);
            UseLanguage(Language::English);
            std::istringstream lines(out.str());
            std::string line;
            std::vector<std::string> names;
            while (std::getline(lines, line)) {
                EXPECT_GT(columns, LineWidth(line)) << line;
                if (line[0] != ' ')
                    names.push_back(line.substr(0, line.find(' ')));
            }
            EXPECT_EQ((std::vector<std::string>{language == Language::Russian ? "имя" : "name",
                                                "x2816", "at28c16", "at28c16e", "28c16a",
                                                "cat28c16a", "m28c16", "2816a", "6116"}),
                      names);
            const std::string text = out.str();
            if (columns == 200) { // room for every description on its own line
                EXPECT_EQ(9, std::count(text.begin(), text.end(), '\n'));
            }
        }
    }
}

} // namespace
