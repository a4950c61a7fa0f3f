// The commands in-process on the recording port with the simulated board
// behind it: what they do on the wire (reads before writes, only the bytes
// that differ programmed, polling in place of the wait), what they say, and
// how they stop.
#include "cli/tool.h"
#include "driver/chip_cycles.h"
#include "tests/support/board_port.h"
#include "tests/support/recording_port.h"
#include "tests/support/wire_decoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The chip cycles a trace drove, one token each: "R010" a byte read, "P012=AA"
// a byte programmed, "w10" a wait; runs of reads over consecutive addresses
// fold into "R010-017", and reads at one address into "R012*4".
std::string Cycles(const std::vector<PortEvent> &events) {
    // The wire decoder reads accesses; the waits stay here, at their places.
    std::vector<wire::PortAccess> accesses;
    std::vector<size_t> waitsBefore; // per access: the waits recorded before it
    std::vector<uint32_t> waits;
    for (const PortEvent &e : events) {
        if (e.kind == PortEvent::Wait) {
            waits.push_back(e.value);
            continue;
        }
        accesses.push_back(
            {0, e.kind == PortEvent::Write ? 'W' : 'R', e.port, static_cast<uint8_t>(e.value)});
        waitsBefore.push_back(waits.size());
    }
    waitsBefore.push_back(waits.size());

    std::vector<std::string> tokens;
    int runFirst = -1, runLast = -1, runCount = 0;
    bool sameAddress = false;
    auto endRun = [&] {
        if (runFirst < 0)
            return;
        char t[24];
        if (sameAddress)
            std::snprintf(t, sizeof t, "R%03X*%d", runFirst, runCount);
        else if (runLast != runFirst)
            std::snprintf(t, sizeof t, "R%03X-%03X", runFirst, runLast);
        else
            std::snprintf(t, sizeof t, "R%03X", runFirst);
        tokens.push_back(t);
        runFirst = -1;
    };
    size_t waitsShown = 0;
    auto showWaitsUpTo = [&](size_t accessIndex) {
        for (; waitsShown < waitsBefore[accessIndex]; ++waitsShown) {
            endRun();
            tokens.push_back("w" + std::to_string(waits[waitsShown]));
        }
    };
    for (const wire::ChipAccess &c : wire::ChipAccesses(accesses)) {
        showWaitsUpTo(c.index);
        const int a = c.address;
        if (c.kind == wire::ChipAccess::Program) {
            endRun();
            char t[16];
            std::snprintf(t, sizeof t, "P%03X=%02X", a, c.value);
            tokens.push_back(t);
        } else if (runFirst >= 0 && !sameAddress && a == runLast + 1) {
            runLast = a;
            ++runCount;
        } else if (runFirst >= 0 && a == runFirst && runLast == runFirst) {
            sameAddress = true;
            ++runCount;
        } else {
            endRun();
            runFirst = runLast = a;
            runCount = 1;
            sameAddress = false;
        }
    }
    showWaitsUpTo(accesses.size());
    endRun();
    std::string all;
    for (const std::string &t : tokens)
        all += (all.empty() ? "" : " ") + t;
    return all;
}

// Waits a fixed number of times, then raises the interrupt flag as Ctrl-C would.
class InterruptingPort : public RecordingPort {
  public:
    std::atomic<int> flag{0};
    int interruptInWait = 0; // 1: the first wait; 0: never
    void WaitMilliseconds(uint32_t ms) override {
        RecordingPort::WaitMilliseconds(ms);
        if (++waits_ == interruptInWait)
            flag = SIGINT;
    }

  private:
    int waits_ = 0;
};

class ToolTest : public ::testing::Test {
  protected:
    ToolTest() {
        port.board = &board;
        image.assign(CHIP_SIZE, 0);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        imagePath = ::testing::TempDir() + "x2816_tool_test_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        std::ofstream(imagePath, std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data()), image.size());
    }
    ~ToolTest() override { std::remove(imagePath.c_str()); }

    ToolOptions Block(ToolCommand command, uint32_t chipOffset, uint32_t length) {
        ToolOptions o;
        o.command = command;
        o.chipOffset = chipOffset;
        o.fileOffset = chipOffset; // the image file holds the whole chip
        o.length = length;
        if (command == ToolCommand::Write || command == ToolCommand::Verify)
            o.file = imagePath;
        return o;
    }

    int Run(const ToolOptions &o) {
        opened = 0;
        out.str("");
        err.str("");
        auto open = [this]() -> Result<std::unique_ptr<Port>> {
            ++opened;
            // From access failAt on, as a ppdev port whose device went away.
            return std::unique_ptr<Port>(
                std::make_unique<BorrowedPort>(port, &portFailure, failAtAccess));
        };
        const ToolIo io{out, err, false, &port.flag};
        return RunTool(o, open, port, io);
    }

    // The chip's bytes as the test wants them before a run.
    void ChipHoldsImageExcept(std::initializer_list<std::pair<uint16_t, uint8_t>> changes) {
        std::copy(image.begin(), image.end(), board.Chip().begin());
        for (const auto &c : changes)
            board.Chip()[c.first] = c.second;
    }

    SimBoard board;
    InterruptingPort port;
    std::vector<uint8_t> image;
    std::string imagePath;
    std::function<std::string()> portFailure;
    uint64_t failAtAccess = 0; // the port's first failing access; 0: none
    int opened = 0;
    std::ostringstream out, err;
};

TEST_F(ToolTest, SkipSameReadsFirstThenProgramsOnlyTheDifferingBytes) {
    board = SimBoard(BoardSettings{0, BoardFault::None, 0, false});
    ChipHoldsImageExcept({{0x012, 0x00}, {0x015, 0xFF}, {0x016, 0x00}});
    ToolOptions o = Block(ToolCommand::Write, 0x010, 8);
    o.skipSame = true;
    o.delayMs = 3;
    EXPECT_EQ(EXIT_OK, Run(o)) << err.str();
    EXPECT_EQ("R010-017 P012=81 w3 P015=96 w3 P016=9D w3 R010-017", Cycles(port.events));
    EXPECT_EQ("wrote and verified 8 bytes at 0x010 in 9.4 ms: 3 programmed, 5 already right\n",
              err.str());
}

TEST_F(ToolTest, EraseWithSkipSameOnAnErasedChipProgramsNothing) {
    std::fill(board.Chip().begin(), board.Chip().end(), 0xFF);
    ToolOptions o = Block(ToolCommand::Erase, 0, CHIP_SIZE);
    o.skipSame = true;
    EXPECT_EQ(EXIT_OK, Run(o)) << err.str();
    EXPECT_EQ("R000-7FF R000-7FF", Cycles(port.events));
    EXPECT_EQ(0u, board.BytesProgrammed());
    const std::string tail = ": 0 programmed, 2048 already 0xFF\n";
    EXPECT_EQ(0u, err.str().rfind("erased and verified 2048 bytes at 0x000 in ", 0)) << err.str();
    EXPECT_TRUE(err.str().size() > tail.size() &&
                err.str().compare(err.str().size() - tail.size(), tail.size(), tail) == 0)
        << err.str();
}

TEST_F(ToolTest, BlankLooksAtEveryByteOfTheBlock) {
    // The first byte and most of the rest are erased; two later ones are not.
    std::fill(board.Chip().begin(), board.Chip().end(), 0xFF);
    board.Chip()[0x123] = 0x5A;
    board.Chip()[0x7FF] = 0x00;
    EXPECT_EQ(EXIT_DIFFERS, Run(Block(ToolCommand::Blank, 0, CHIP_SIZE)));
    EXPECT_EQ(
        "0x123: expected FF, chip 5A\n0x7FF: expected FF, chip 00\n2 of 2048 bytes are not 0xFF\n",
        err.str());
    EXPECT_EQ("R000-7FF", Cycles(port.events));
}

TEST_F(ToolTest, PlainWriteProgramsEveryByteInOrderThenReadsBack) {
    board = SimBoard(BoardSettings{0, BoardFault::None, 0, false});
    ToolOptions o = Block(ToolCommand::Write, 0x7FE, 2);
    o.delayMs = 1;
    EXPECT_EQ(EXIT_OK, Run(o));
    EXPECT_EQ("P7FE=F5 w1 P7FF=FC w1 R7FE-7FF", Cycles(port.events));
}

TEST_F(ToolTest, PollReadsTheByteUntilBitSevenTurnsInsteadOfWaiting) {
    // 20 us per access and a 600 us write cycle: the chip is busy for a few reads.
    board = SimBoard(BoardSettings{600, BoardFault::None, 0, false});
    port.accessUs = 20;
    ToolOptions o = Block(ToolCommand::Erase, 0x1FF, 2);
    board.Chip()[0x1FF] = board.Chip()[0x200] = 0x00;
    o.poll = true;
    o.delayMs = 10;
    EXPECT_EQ(EXIT_OK, Run(o)) << err.str();
    // Each byte: two polls while busy (a poll takes 240 us here), the one that
    // sees bit 7 turn, and one more for the whole byte; no wait at all.
    EXPECT_EQ("P1FF=FF R1FF*4 P200=FF R200*4 R1FF-200", Cycles(port.events));
    EXPECT_NE(std::string::npos, err.str().find("busy per byte min 0."));
}

TEST_F(ToolTest, PollOnAChipThatNeverFinishesTimesOutEachByteAndReportsIt) {
    board = SimBoard(BoardSettings{5000, BoardFault::IgnoresWrites, 0, false});
    ToolOptions o = Block(ToolCommand::Write, 0x100, 3);
    o.poll = true;
    o.delayMs = 1;
    EXPECT_EQ(EXIT_DIFFERS, Run(o));
    EXPECT_EQ("3 of 3 bytes were still busy after the 1 ms delay\n"
              "0x100: file 03, chip FF\n0x101: file 0A, chip FF\n0x102: file 11, chip FF\n"
              "3 of 3 bytes differ\nnot one of the 3 programmed bytes took\n",
              err.str());
}

TEST_F(ToolTest, InterruptStopsAfterTheCurrentByteWithTheBoardAtRest) {
    ToolOptions o = Block(ToolCommand::Write, 0x000, 0x800);
    port.interruptInWait = 291; // Ctrl-C during the wait after byte 291
    EXPECT_EQ(EXIT_INTERRUPTED, Run(o));
    EXPECT_EQ("interrupted: 291 of 2048 bytes programmed, up to 0x122\n", err.str());
    EXPECT_EQ(291u, board.BytesProgrammed());
    for (uint32_t a = 0; a < CHIP_SIZE; ++a)
        ASSERT_EQ(a < 291 ? image[a] : 0xFF, board.Chip()[a]) << a;
    EXPECT_EQ(CTRL_IDLE, board.Register(REG_CONTROL));
    EXPECT_TRUE(board.Register(REG_ADDR_HIGH) & WRITE_STROBE_BIT);
    EXPECT_EQ(W(0x37A, REG_ADDR_LOW), port.events.back()); // the last load ended cleanly
}

TEST_F(ToolTest, InterruptedReadLeavesTheFileAsItWas) {
    ToolOptions o = Block(ToolCommand::Read, 0, 0x800);
    o.file = imagePath;
    port.flag = SIGINT;
    EXPECT_EQ(EXIT_INTERRUPTED, Run(o));
    EXPECT_EQ("interrupted: 1 of 2048 bytes read; " + imagePath + " left as it was\n", err.str());
    EXPECT_EQ(CTRL_IDLE, board.Register(REG_CONTROL)) << "a stopped read leaves the board at rest";
    std::ifstream in(imagePath, std::ios::binary);
    std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(image, kept);
}

TEST_F(ToolTest, FileErrorsComeBeforeThePortIsOpened) {
    ToolOptions o = Block(ToolCommand::Verify, 0x700, 0x100);
    o.fileOffset = 0x701; // the file has 0x800 bytes, the block needs 0x801
    EXPECT_EQ(EXIT_FILE, Run(o));
    EXPECT_EQ("x2816: " + imagePath +
                  " is 2048 bytes; the block needs 256 bytes from offset 0x701, a file of at "
                  "least 2049 bytes (or give --length)\n",
              err.str());
    o.file = imagePath + ".missing";
    EXPECT_EQ(EXIT_FILE, Run(o));
    EXPECT_EQ("x2816: cannot open " + o.file + ": No such file or directory\n", err.str());
    EXPECT_EQ(0, opened);
    EXPECT_TRUE(port.events.empty());
}

// Every count the tool gives covers each byte once and only the bytes whose
// port accesses all succeeded, whatever the port did.
TEST_F(ToolTest, CountsNameOnlyWholeBytesAndEachByteOnce) {
    // A port that fails at the last access of the fourth byte, after the
    // chip took it (the access before the fourth wait of a sound write).
    ASSERT_EQ(EXIT_OK, Run(Block(ToolCommand::Write, 0, 4))) << err.str();
    uint64_t inFourthByte = 0;
    for (size_t i = 0, waits = 0; waits < 4; ++i)
        port.events[i].kind == PortEvent::Wait ? ++waits : ++inFourthByte;
    // Bytes 0x80-0xBF: a chip still busy with the first reads bit 7 as 0 for every one.
    std::vector<uint8_t> high(CHIP_SIZE);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = static_cast<uint8_t>(0x80 | (i & 0x3F));
    const std::string stopped = "x2816: PPWDATA on /dev/parport0 failed: No such device\nstopped: ";
    const struct Row {
        const char *name;
        ToolCommand command;
        uint32_t length;
        uint64_t failAt; // 0: a sound port
        uint32_t writeCycleUs;
        int exitCode;
        std::string err;
        uint32_t programmed; // bytes on the chip afterwards
    } rows[] = {
        {"a read failing at its first access", ToolCommand::Read, CHIP_SIZE, 1, 0, EXIT_PORT,
         stopped + "0 of 2048 bytes read; OUT left as it was\n", 0},
        {"a read failing in its last byte", ToolCommand::Read, 16, 0, 0, EXIT_PORT,
         stopped + "15 of 16 bytes read; OUT left as it was\n", 0},
        {"a write failing at its first access", ToolCommand::Write, CHIP_SIZE, 1, 0, EXIT_PORT,
         stopped + "0 of 2048 bytes programmed\n", 0},
        {"a write failing in its fourth byte", ToolCommand::Write, CHIP_SIZE, inFourthByte, 0,
         EXIT_PORT, stopped + "3 of 2048 bytes programmed, up to 0x002\n", 4},
        {"a polled write on a chip busy past the delay", ToolCommand::Write, 64, 0, 1000000,
         EXIT_DIFFERS, "64 of 64 bytes were still busy after the 3 ms delay\n", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        board = SimBoard(BoardSettings{row.writeCycleUs, BoardFault::None, 0, false});
        port.events.clear();
        ToolOptions o = Block(row.command, 0, row.length);
        const bool polled = row.writeCycleUs > 0;
        if (polled) {
            std::ofstream(imagePath, std::ios::binary)
                .write(reinterpret_cast<const char *>(high.data()), high.size());
            o.poll = true;
            o.delayMs = 3;
        }
        const std::string outPath = imagePath + ".out";
        if (row.command == ToolCommand::Read) {
            o.file = outPath;
            std::remove(outPath.c_str());
        }
        // The last byte of a read: the port fails at its second half.
        failAtAccess = row.failAt;
        int checks = 0;
        if (row.command == ToolCommand::Read && row.failAt == 0)
            portFailure = [&] {
                return ++checks >= 16 ? "PPWDATA on /dev/parport0 failed: No such device" : "";
            };
        const int code = Run(o);
        failAtAccess = 0;
        portFailure = nullptr;
        EXPECT_EQ(row.exitCode, code);
        std::string said = err.str();
        for (size_t at; (at = said.find(outPath)) != std::string::npos;)
            said.replace(at, outPath.size(), "OUT");
        if (polled)
            said = said.substr(0, said.find('\n') + 1); // the differences follow
        EXPECT_EQ(row.err, said);
        EXPECT_FALSE(std::ifstream(outPath).good()); // no file from a failed read
        for (uint32_t a = 0; a < CHIP_SIZE; ++a)
            ASSERT_EQ(a < row.programmed ? (polled ? high : image)[a] : 0xFF, board.Chip()[a]) << a;
    }
}

TEST_F(ToolTest, PortThatCannotOpenIsExitFour) {
    ToolOptions o = Block(ToolCommand::Blank, 0, 0x800);
    std::ostringstream e;
    const ToolIo io{out, e};
    EXPECT_EQ(EXIT_PORT, RunTool(
                             o,
                             []() -> Result<std::unique_ptr<Port>> {
                                 return Fail{"cannot open /dev/parport0: permission denied"};
                             },
                             port, io));
    EXPECT_EQ("x2816: cannot open /dev/parport0: permission denied\n", e.str());
}

TEST_F(ToolTest, APortThatFailsStopsEveryCommandThroughPortFailure) {
    // The port's own Failure() is the only way the tool learns of it, as with a
    // ppdev port whose device went away: from the 300th access on.
    const ToolCommand commands[] = {ToolCommand::Read,  ToolCommand::Write, ToolCommand::Verify,
                                    ToolCommand::Blank, ToolCommand::Erase, ToolCommand::Checksum};
    for (ToolCommand command : commands) {
        SCOPED_TRACE(static_cast<int>(command));
        port.events.clear();
        portFailure = [&] {
            return port.events.size() >= 300 ? "port access failed on the test port"
                                             : std::string();
        };
        ToolOptions o = Block(command, 0, 0x800);
        o.delayMs = 0;
        if (command == ToolCommand::Read)
            o.file = imagePath + ".out";
        EXPECT_EQ(EXIT_PORT, Run(o));
        if (command == ToolCommand::Read) {
            EXPECT_FALSE(std::ifstream(o.file).good()); // no file from a failed read
        }
        // Then how far it got, in the words of an interrupt.
        EXPECT_EQ(0u, err.str().rfind("x2816: port access failed on the test port\nstopped: ", 0))
            << err.str();
        // Stopped after the byte in progress: a programmed byte's cycle, the
        // longest, is 28 accesses with the address carry.
        EXPECT_LE(port.events.size(), 300u + 28);
    }
}

} // namespace
