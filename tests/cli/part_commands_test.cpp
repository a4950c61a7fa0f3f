// The commands that depend on the part, in-process on the simulated board: the
// board test over its table of faults, software data protection on a
// protected m28c16 from the write that takes nothing to the lock, page writes
// on the m28c16 with stalls forced into its pages, and the table of parts.
#include "cli/part_report.h"
#include "cli/progress.h"
#include "cli/tool.h"
#include "driver/chip_cycles.h"
#include "sim/sim_settings.h"
#include "tests/support/board_fault_rows.h"
#include "tests/support/board_port.h"
#include "tests/support/mask_times.h"
#include "tests/support/pattern.h"
#include "tests/support/wire_decoder.h"
#include "text/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

BoardSettings Simulated(const wchar_t *part, const std::string &fault) {
    SimEnvironment env;
    env.part = part;
    // Widens character by character, which is right for plain ASCII fault names such as
    // addrshort:7:8.
    env.fault = std::wstring(fault.begin(), fault.end());
    const SimSettings s = ParseSimSettings(env);
    // Fails the test if the settings were not understood; otherwise a mistyped fault could pass
    // for a test of that fault.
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
            return std::unique_ptr<Port>(std::make_unique<BorrowedPort>(port));
        },
        port, io);
    return {code, out.str(), err.str()};
}

TEST(PartCommandsTest, BoardTestNamesExactlyTheFaultOfEachRow) {
    for (const BoardFaultRow &row : BoardFaultRows()) {
        SCOPED_TRACE(row.fault);
        // A new board for each row, so that no fault or cell content carries over to the next.
        BoardPort port(Simulated(L"6116", row.fault));
        const RunResult r = RunX2816(port, {"--chip", "6116", "test-board"});
        EXPECT_EQ(row.exitCode, r.exitCode);
        EXPECT_EQ(row.err, r.err);
        EXPECT_EQ("", r.out);
    }
}

// An EEPROM under --chip 6116, told by the write cycle of the byte at 0x000
// written back as it was: the test stops there and the chip keeps its bytes.
// An erased one without DATA polling reads 0xFF while busy, as it holds: that
// one cannot be told.
TEST(PartCommandsTest, BoardTestTellsAnEepromByItsWriteCycleAndLeavesIt) {
    const struct {
        const wchar_t *part;
        uint8_t atZero;
        const char *busy;
    } rows[] = {
        {L"m28c16", 0xFF, "3.1 ms"}, {L"x2816", 0x12, "10.0 ms"}, {L"at28c16", 0x5A, "1.0 ms"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.part, row.part + wcslen(row.part)));
        BoardPort port(Simulated(row.part, "none"));
        std::vector<uint8_t> before = RandomBytes(SIM_CHIP_SIZE, 5);
        before[0] = row.atZero;
        std::copy(before.begin(), before.end(), port.board.Chip().begin());
        const RunResult r = RunX2816(port, {"--chip", "6116", "test-board"});
        EXPECT_EQ(EXIT_DIFFERS, r.exitCode);
        EXPECT_EQ(
            BOARD_TEST_WRITES_ALL +
                "the socket holds an EEPROM, not a RAM: the byte at 0x000, written back as it "
                "was, kept it busy " +
                row.busy + " (a write cycle); test stopped, nothing changed\n",
            r.err);
        EXPECT_EQ(before, std::vector<uint8_t>(port.board.Chip().begin(), port.board.Chip().end()));
        EXPECT_EQ(1u, port.board.BytesProgrammed());
    }
}

TEST(PartCommandsTest, BoardTestSpeaksRussianToo) {
    UseLanguage(Language::Russian);
    BoardPort sound(Simulated(L"6116", "none"));
    const RunResult passed = RunX2816(sound, {"--chip", "6116", "test-board"});
    BoardPort shorted(Simulated(L"6116", "addrshort:7:8"));
    const RunResult failed = RunX2816(shorted, {"--chip", "6116", "test-board"});
    UseLanguage(Language::English);
    const std::string writesAll =
        "test-board перезаписывает все байты микросхемы в панельке: "
        "только для ОЗУ 6116 (содержимое ПЗУ в панельке будет потеряно)\n";
    EXPECT_EQ(writesAll +
                  "проверка платы пройдена: линии данных D0\u2013D7, линии адреса A0\u2013A10, "
                  "2048 ячеек\n",
              passed.err);
    EXPECT_EQ(writesAll +
                  "линии адреса A7 и A8 замкнуты между собой\n"
                  "проверка платы не пройдена: 1 неисправность; ячейки не проверялись (нужны все "
                  "линии адреса)\n",
              failed.err);
}

TEST(PartCommandsTest, BoardTestOfASoundBoardMakesNoWaitAndHasAFixedLength) {
    BoardPort port(Simulated(L"6116", "none"));
    EXPECT_EQ(0, RunX2816(port, {"--chip", "6116", "test-board", "-q"}).exitCode);
    // No wait at all: the fake clock moved by the accesses alone.
    EXPECT_EQ(port.accesses, port.nowUs);
    // 32 walking bytes, 12 address bytes and March C- (10 operations a cell).
    EXPECT_GT(port.accesses, 10u * 2048 * 12);
    // March C- makes 10 * 2048 = 20480 operations, so the limits are 245760 and 491520 accesses,
    // or 12 to 24 for each operation, with the short line tests included.
    EXPECT_LT(port.accesses, 10u * 2048 * 24);
}

// March C-, the test's last ten accesses a cell: each element from its first
// cell to its last, up, up, up, down, down, up, reading what the one before wrote.
TEST(PartCommandsTest, BoardTestMarchesEachElementInItsDirection) {
    BoardPort port(Simulated(L"6116", "none"));
    port.record = true;
    ASSERT_EQ(0, RunX2816(port, {"--chip", "6116", "test-board", "-q"}).exitCode);
    const std::vector<wire::ChipAccess> chip = wire::ChipAccesses(port.accessLog);
    const struct {
        const char *element;
        size_t accesses;
        const char *firstAndLast;
    } elements[] = {
        {"up w55", CHIP_SIZE, "P 000=55, P 7FF=55"},
        {"up r55 wAA", 2 * CHIP_SIZE, "R 000=55, P 7FF=AA"},
        {"up rAA w55", 2 * CHIP_SIZE, "R 000=AA, P 7FF=55"},
        {"down r55 wAA", 2 * CHIP_SIZE, "R 7FF=55, P 000=AA"},
        {"down rAA w55", 2 * CHIP_SIZE, "R 7FF=AA, P 000=55"},
        {"up r55", CHIP_SIZE, "R 000=55, R 7FF=55"},
    };
    ASSERT_GE(chip.size(), 10u * CHIP_SIZE);
    size_t at = chip.size() - 10 * CHIP_SIZE;
    for (const auto &e : elements) {
        EXPECT_EQ(e.firstAndLast, wire::Format({chip[at], chip[at + e.accesses - 1]}))
            << "March C- element " << e.element;
        at += e.accesses;
    }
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
        EXPECT_EQ(BOARD_TEST_WRITES_ALL + "interrupted: board test stopped in its " +
                      std::string(row.stage) + " stage\n",
                  r.err);
    }
}

// One board serves all commands of a test, so chip contents and protection carry over from one
// RunX2816 call to the next.
class ProtectionRun : public ::testing::Test {
  protected:
    ProtectionRun() : port(Simulated(L"m28c16", "protected")) {
        for (int i = 0; i < 2; ++i) {
            // The process id keeps test processes that run at the same time from sharing files.
            images[i] = ::testing::TempDir() + "x2816_sdp_" + std::to_string(getpid()) + "_" +
                        std::to_string(i) + ".bin";
            // Image 0 holds 0x00 to 0x0F and image 1 holds 0x10 to 0x1F, so they differ in every
            // byte. The stream closes at the end of each round, before a command reads the file.
            std::ofstream file(images[i], std::ios::binary);
            for (int b = 0; b < 16; ++b)
                file.put(static_cast<char>(0x10 * i + b));
        }
    }
    ~ProtectionRun() override {
        for (const std::string &path : images)
            std::remove(path.c_str());
    }

    // The length is given because the default block would be the whole 0x800 bytes, and the file
    // has 16.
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
    EXPECT_EQ("m28c16: sent the unlock sequence: software data protection off, waited 4 ms\n"
              "a chip without SDP takes the sequence as data: 0x555 may now hold AA\n",
              r.err);
    r = Write(0);
    EXPECT_EQ(EXIT_OK, r.exitCode) << r.err;
    EXPECT_TRUE(ChipHolds(0));

    r = RunX2816(port, {"--chip", "m28c16", "lock"});
    EXPECT_EQ(EXIT_OK, r.exitCode);
    EXPECT_EQ("m28c16: sent the lock sequence: software data protection on, waited 4 ms\n"
              "a chip without SDP takes the sequence as data: 0x555 may now hold AA\n",
              r.err);
    r = Write(1);
    EXPECT_EQ(EXIT_DIFFERS, r.exitCode);
    EXPECT_EQ(hint, r.err.substr(r.err.size() - std::min(r.err.size(), hint.size())));
    EXPECT_TRUE(ChipHolds(0));
}

// A chip without SDP takes the sequence as plain writes: the first byte goes
// in, the rest come while it is busy and are lost. The summary says so.
TEST(PartCommandsTest, UnlockOnAChipWithoutSdpSaysWhatItMayHaveWritten) {
    BoardPort port(Simulated(L"x2816", "none"));
    const RunResult r = RunX2816(port, {"--chip", "m28c16", "unlock"});
    EXPECT_EQ(EXIT_OK, r.exitCode);
    EXPECT_EQ("m28c16: sent the unlock sequence: software data protection off, waited 4 ms\n"
              "a chip without SDP takes the sequence as data: 0x555 may now hold AA\n",
              r.err);
    for (uint32_t a = 0; a < SIM_CHIP_SIZE; ++a)
        ASSERT_EQ(a == 0x555 ? 0xAA : 0xFF, port.board.Chip()[a]) << a;
}

// The hint after a write that took nothing: judged by the bytes meant to
// change, so bytes the chip held already (a random image over random content
// has a few) prove nothing; on a part with SDP the block is read first for it.
TEST(PartCommandsTest, TheHintFollowsEveryWriteThatTookNothingAndNoOther) {
    const std::string unlock = "; the chip may be write-protected: try x2816 --chip m28c16 unlock";
    const struct {
        const char *name;
        const wchar_t *part;
        const char *fault;
        std::vector<const char *> args;
        bool erased; // the chip starts erased, else random
        int exitCode;
        std::string lastLine; // of stderr
        bool chipChanged;
    } rows[] = {
        {"a protected m28c16, random over random",
         L"m28c16",
         "protected",
         {"--chip", "m28c16"},
         false,
         EXIT_DIFFERS,
         "not one of the 2048 programmed bytes took" + unlock,
         false},
        {"a protected m28c16 with --skip-same",
         L"m28c16",
         "protected",
         {"--chip", "m28c16", "--skip-same"},
         false,
         EXIT_DIFFERS,
         "not one of the 2043 programmed bytes took" + unlock,
         false},
        {"an m28c16 unprotected",
         L"m28c16",
         "none",
         {"--chip", "m28c16"},
         false,
         EXIT_OK,
         "m28c16: wrote and verified 2048 bytes at 0x000 in T: 32 pages; busy per page min 3.1 ms, "
         "median 3.1 ms, max 3.1 ms",
         true},
        {"a part without SDP that ignores writes",
         L"x2816",
         "ignorewrites",
         {},
         true,
         EXIT_DIFFERS,
         "not one of the 2048 programmed bytes took",
         false},
    };
    const std::vector<uint8_t> image = RandomBytes(SIM_CHIP_SIZE, 24);
    const std::string path = ::testing::TempDir() + "x2816_hint_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()), image.size());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BoardPort port(Simulated(row.part, row.fault));
        std::vector<uint8_t> before(SIM_CHIP_SIZE, 0xFF);
        if (!row.erased)
            before = RandomBytes(SIM_CHIP_SIZE, 12);
        std::copy(before.begin(), before.end(), port.board.Chip().begin());
        std::vector<const char *> args = row.args;
        args.insert(args.end(), {"write", path.c_str()});
        const RunResult r = RunX2816(port, args);
        EXPECT_EQ(row.exitCode, r.exitCode);
        std::string last = r.err.substr(0, r.err.size() - 1);
        last = last.substr(last.rfind('\n') + 1);
        const size_t in = last.find(" in ");
        if (in != std::string::npos) // the time
            last.replace(in + 4, last.find(':', in) - in - 4, "T");
        EXPECT_EQ(row.lastLine, last);
        const std::vector<uint8_t> chip(port.board.Chip().begin(), port.board.Chip().end());
        EXPECT_EQ(row.chipChanged ? image : before, chip);
    }
    std::remove(path.c_str());
}

// A stall forced into the m28c16's sequence: the chip starts its cycle with
// the bytes loaded so far (written unless it is protected; the page address
// is the last load's) and drops the rest; the tool sends the whole sequence
// again after the wait, and gives up after three tries.
TEST(PartCommandsTest, ASequenceAStallMayHaveCutIsSentAgainWhole) {
    const std::string asData =
        "a chip without SDP takes the sequence as data: 0x555 may now hold AA\n";
    const std::string off = "software data protection off, waited 4 ms\n" + asData;
    const struct {
        const char *name, *command, *fault;
        int exitCode;
        std::string err;
        bool protectedAfter;
        uint8_t at555, at2aa, at295; // 0x295: where the 0x555 byte goes with the 0x2AA page
    } rows[] = {
        {"unlock, a stall before the 2nd load", "unlock", "protected,stall:2:500", EXIT_OK,
         "m28c16: sent the unlock sequence (again after a stall): " + off, false, 0xFF, 0xFF, 0xFF},
        // Past the page writes' 60 %, but the stamps keep the gap within the window.
        {"unlock, a stall that leaves the gap within the window", "unlock", "protected,stall:2:50",
         EXIT_OK, "m28c16: sent the unlock sequence: " + off, false, 0xFF, 0xFF, 0xFF},
        {"unlock of an unprotected chip: the cut load is written", "unlock", "stall:2:500", EXIT_OK,
         "m28c16: sent the unlock sequence (again after a stall): " + off, false, 0xAA, 0xFF, 0xFF},
        // Past the cycle the third load is a write of its own, no command.
        {"lock, a stall longer than the cycle after two loads: both written in the 0x2AA page",
         "lock", "stall:3:5000", EXIT_OK,
         "m28c16: sent the lock sequence (again after a stall): software data protection on, "
         "waited 4 ms\n" +
             asData,
         true, 0xA0, 0x55, 0xAA},
        // Each try is six loads, those after the stall dropped.
        {"unlock, two tries cut", "unlock", "protected,stall:2:500,stall:8:500", EXIT_OK,
         "m28c16: sent the unlock sequence (again after 2 stalls): " + off, false, 0xFF, 0xFF,
         0xFF},
        {"unlock, every try cut", "unlock", "protected,stall:2:500,stall:8:500,stall:14:500",
         EXIT_DIFFERS,
         "could not send the unlock sequence within the chip's byte-load window (100 µs): a stall "
         "may have cut each of 3 tries; software data protection may still be on, and the pages "
         "of 0x555 and 0x2AA may hold bytes of the sequence\n",
         true, 0xFF, 0xFF, 0xFF},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BoardPort port(Simulated(L"m28c16", row.fault));
        const RunResult r = RunX2816(port, {"--chip", "m28c16", row.command});
        EXPECT_EQ(row.exitCode, r.exitCode);
        EXPECT_EQ(row.err, r.err);
        EXPECT_EQ(row.protectedAfter, port.board.Protected());
        EXPECT_EQ(row.at555, port.board.Chip()[0x555]);
        EXPECT_EQ(row.at2aa, port.board.Chip()[0x2AA]);
        EXPECT_EQ(row.at295, port.board.Chip()[0x295]);
        const size_t touched = std::count_if(port.board.Chip().begin(), port.board.Chip().end(),
                                             [](uint8_t b) { return b != 0xFF; });
        EXPECT_EQ((row.at555 != 0xFF) + (row.at2aa != 0xFF) + (row.at295 != 0xFF), touched);
    }
}

// Page writes on the simulated m28c16: an image written whole, as a block,
// or only where it differs, with stalls forced into a page.
class PageWriteRun : public ::testing::Test {
  protected:
    PageWriteRun() : image(RandomBytes(CHIP_SIZE, 27)) {
        path = ::testing::TempDir() + "x2816_pages_" + std::to_string(getpid()) + ".bin";
        Save(path, image);
    }
    ~PageWriteRun() override { std::remove(path.c_str()); }

    static void Save(const std::string &file, const std::vector<uint8_t> &bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<uint8_t> image;
    std::string path;
};

// The load of a whole-chip write that loads byte `byte` of page `page`, counted from 1.
uint32_t LoadOf(uint32_t page, uint32_t byte) {
    return page * 64 + byte + 1;
}

std::string Stall(uint32_t load, uint32_t us) {
    return "stall:" + std::to_string(load) + ":" + std::to_string(us);
}

// The program cycles the access log shows, and the loads of CTRL_WRITE among them.
struct WriteStates {
    size_t programmed = 0, writeStates = 0;
};
WriteStates CountWriteStates(const std::vector<wire::PortAccess> &log) {
    WriteStates n;
    n.programmed = wire::AddressesOf(wire::ChipAccesses(log), wire::ChipAccess::Program).size();
    for (size_t i = 0; i + 2 < log.size(); ++i)
        n.writeStates += log[i].port == 0x378 && log[i].value == CTRL_WRITE &&
                                 log[i + 1].value == REG_CONTROL &&
                                 log[i + 2].value == (REG_CONTROL | STROBE_BIT)
                             ? 1
                             : 0;
    return n;
}

TEST_F(PageWriteRun, EachRowEndsWithTheChipAsTheImageAndTheMendedPagesCounted) {
    struct Row {
        std::string name;
        std::string fault;
        std::vector<const char *> options; // after --chip m28c16 write FILE
        uint32_t from, to;                 // the block written; the rest stays erased
        std::vector<uint16_t> wrong;       // with --skip-same: the chip holds the image but these
        std::string summary;               // up to the busy times
    };
    const std::string whole = "wrote and verified 2048 bytes at 0x000 in T: ";
    auto wholeChip = [&](const std::string &name, const std::string &fault,
                         const std::string &pages) {
        return Row{name, fault, {}, 0, CHIP_SIZE, {}, whole + pages};
    };
    std::vector<Row> rows = {
        wholeChip("whole chip", "none", "32 pages"),
        {"a block across a page boundary",
         "none",
         {"--chip-offset", "0x3F0", "--file-offset", "0x3F0", "--length", "0x20"},
         0x3F0,
         0x410,
         {},
         "wrote and verified 32 bytes at 0x3F0 in T: 2 pages"},
        {"--skip-same, a few bytes in three pages",
         "none",
         {"--skip-same"},
         0,
         CHIP_SIZE,
         {0x005, 0x007, 0x100, 0x13F, 0x7C0},
         whole + "5 programmed, 2043 already right; 3 pages"},
        // The mend of page 2 loads its last byte again: one load more before page 20.
        wholeChip("stalls in two pages",
                  Stall(LoadOf(2, 63), 500) + "," + Stall(LoadOf(20, 40) + 1, 500),
                  "32 pages (2 mended after a stall)"),
        // The rest of the page comes after the cycle: a partial page of its own.
        wholeChip("a stall longer than the cycle: read back, nothing to mend",
                  Stall(LoadOf(20, 40), 5000), "32 pages"),
        wholeChip("a stall within the window: read back, nothing to mend", Stall(LoadOf(7, 3), 70),
                  "32 pages"),
        {"a stall with --skip-same",
         "stall:3:500",
         {"--skip-same"},
         0,
         CHIP_SIZE,
         {0x201, 0x202, 0x203, 0x23F},
         whole + "4 programmed, 2044 already right; 1 page (1 mended after a stall)"},
    };
    for (uint32_t byte : {1, 30, 63})
        rows.push_back(wholeChip("a stall before byte " + std::to_string(byte) + " of a page",
                                 Stall(LoadOf(5, byte), 500), "32 pages (1 mended after a stall)"));
    ASSERT_NE(0xFF, image[2 * 64 + 63]);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BoardPort port(Simulated(L"m28c16", row.fault));
        std::vector<uint8_t> expected(CHIP_SIZE, 0xFF);
        std::copy(image.begin() + row.from, image.begin() + row.to, expected.begin() + row.from);
        if (!row.wrong.empty()) {
            std::copy(image.begin(), image.end(), port.board.Chip().begin());
            for (uint16_t a : row.wrong)
                port.board.Chip()[a] ^= 0x5A;
        }
        std::vector<const char *> args = {"--chip", "m28c16", "write", path.c_str()};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const RunResult r = RunX2816(port, args);
        EXPECT_EQ(EXIT_OK, r.exitCode) << r.err;
        EXPECT_EQ("m28c16: " + row.summary, MaskTimes(r.err.substr(0, r.err.find("; busy"))));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), port.board.Chip().begin()));
    }
}

TEST_F(PageWriteRun, APageThatTriesCannotMendIsLeftToTheReadBack) {
    // Every load of the last page, and of each try to mend it, comes after a
    // pause that outlasts the window: each try lands a few bytes more, until
    // only the last two cells remain, which hold a bit of their own and never take.
    std::string faults;
    for (uint32_t load = LoadOf(31, 1); load < LoadOf(31, 1) + 600; ++load)
        faults += Stall(load, 500) + ",";
    // Bit 0 held at the level the image's byte has not.
    faults += std::string("cellstuck:0x7fe:0:") + ((image[0x7FE] & 1) ? "0" : "1");
    faults += std::string(",cellstuck:0x7ff:0:") + ((image[0x7FF] & 1) ? "0" : "1");
    BoardPort port(Simulated(L"m28c16", faults));
    const RunResult r = RunX2816(port, {"--chip", "m28c16", "write", path.c_str()});
    EXPECT_EQ(EXIT_DIFFERS, r.exitCode);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "0x7FE: file %02X, chip %02X\n0x7FF: file %02X, chip %02X\n2 of 2048 bytes "
                  "differ\n",
                  image[0x7FE], image[0x7FE] ^ 1, image[0x7FF], image[0x7FF] ^ 1);
    EXPECT_EQ(expected, r.err);
    for (uint32_t a = 0; a < 0x7FE; ++a)
        ASSERT_EQ(image[a], port.board.Chip()[a]) << a;
}

TEST_F(PageWriteRun, PagesStillBusyAfterThePollingLimitAreCountedAsPages) {
    BoardSettings slow = Simulated(L"m28c16", "none");
    slow.writeCycleUs = 9000;
    BoardPort port(slow);
    const RunResult r =
        RunX2816(port, {"--chip", "m28c16", "write", path.c_str(), "--length", "64", "-d", "4"});
    EXPECT_EQ(EXIT_DIFFERS, r.exitCode);
    const std::string first = "1 of 1 page was still busy after the 4 ms delay\n";
    EXPECT_EQ(first, r.err.substr(0, first.size())) << r.err;
}

TEST_F(PageWriteRun, APartWithoutPagesIsWrittenByteByByteWhateverTheOptions) {
    const struct {
        const wchar_t *board;
        std::vector<const char *> args;
        size_t writeStates; // CTRL_WRITE loads: one a byte, or one a page
    } rows[] = {
        {L"x2816", {"write", path.c_str(), "--length", "128"}, 128},
        {L"at28c16", {"--chip", "at28c16", "write", path.c_str(), "--length", "128"}, 128},
        {L"at28c16",
         {"--chip", "at28c16", "write", path.c_str(), "--length", "128", "--skip-same"},
         128},
        {L"2816a", {"--chip", "2816a", "erase", "--length", "128", "--poll"}, 128},
        {L"m28c16",
         {"--chip", "m28c16", "write", path.c_str(), "--length", "128", "--no-page"},
         128},
        {L"m28c16",
         {"--chip", "m28c16", "write", path.c_str(), "--length", "128", "--no-page", "--no-poll"},
         128},
        {L"m28c16", {"--chip", "m28c16", "write", path.c_str(), "--length", "128"}, 2},
    };
    for (const auto &row : rows) {
        std::string name;
        for (const char *a : row.args)
            name += std::string(a) + " ";
        SCOPED_TRACE(name);
        BoardPort port(Simulated(row.board, "none"));
        if (row.args[2] == std::string("erase"))
            std::fill(port.board.Chip().begin(), port.board.Chip().end(), 0x00);
        port.record = true;
        const RunResult r = RunX2816(port, row.args);
        EXPECT_EQ(EXIT_OK, r.exitCode) << r.err;
        const WriteStates n = CountWriteStates(port.accessLog);
        EXPECT_EQ(128u, n.programmed);
        EXPECT_EQ(row.writeStates, n.writeStates);
        EXPECT_EQ(row.writeStates == 2, r.err.find(" 2 pages") != std::string::npos) << r.err;
    }
}

TEST_F(PageWriteRun, AnErasedPagePartTakesNothingOfAnImageOfFFWithSkipSame) {
    std::vector<uint8_t> ff(CHIP_SIZE, 0xFF);
    Save(path, ff);
    for (const std::vector<const char *> &args :
         {std::vector<const char *>{"--chip", "m28c16", "write", path.c_str(), "--skip-same"},
          std::vector<const char *>{"--chip", "m28c16", "erase", "--skip-same"}}) {
        SCOPED_TRACE(args[2]);
        BoardPort port(Simulated(L"m28c16", "none"));
        port.record = true;
        const RunResult r = RunX2816(port, args);
        EXPECT_EQ(EXIT_OK, r.exitCode) << r.err;
        EXPECT_EQ(0u, CountWriteStates(port.accessLog).programmed);
        EXPECT_EQ(0u, port.board.ByteLoads());
        EXPECT_EQ(args[2] == std::string("erase")
                      ? "m28c16: erased and verified 2048 bytes at 0x000 in T: 0 programmed, 2048 "
                        "already 0xFF\n"
                      : "m28c16: wrote and verified 2048 bytes at 0x000 in T: 0 programmed, 2048 "
                        "already right\n",
                  MaskTimes(r.err));
    }
}

TEST(PartCommandsTest, ChipsPrintsTheTableWithoutOpeningThePort) {
    BoardPort port(BoardSettings{});
    const RunResult r = RunX2816(port, {"chips", "-p", "/dev/nonexistent"});
    EXPECT_EQ(EXIT_OK, r.exitCode);
    EXPECT_EQ(0u, port.accesses);
    EXPECT_NE(
        std::string::npos,
        r.out.find("at28c16e   200 µs       yes      no   no        1 ms   Atmel AT28C16E\n"));
    EXPECT_NE(std::string::npos,
              r.out.find("m28c16     3 ms         yes      yes  64 bytes  4 ms   ST M28C16"));
}

// At any width and in either language: a line a part (its description carried
// on under itself), and no line that would wrap.
TEST(PartCommandsTest, ChipsFitsTheTerminal) {
    for (const Language language : {Language::English, Language::Russian}) {
        for (const size_t columns : {size_t{80}, size_t{72}, size_t{200}}) {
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
