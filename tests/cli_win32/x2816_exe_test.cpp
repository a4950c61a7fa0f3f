// x2816.exe end to end under Wine: one table of command x port x library,
// each row a fresh folder with the exe and its inpout32.dll (the simulated
// board, a stand-in, or none). A row checks the exit code, what the tool
// printed (CRLF line ends, as a Windows console program writes them), the chip
// and image files byte for byte, and the simulated board's trace read back as
// the chip cycles it carried. Then Ctrl-C delivered to the console during a write.
#include "core/checksum.h"
#include "tests/cli_win32/tool_child.h"
#include "tests/support/mask_resend.h"
#include "tests/support/pattern.h"
#include "tests/support/read_only_file.h"
#include "tests/support/row_name.h"
#include "tests/support/wire_decoder.h"
#include "tests/ui/harness/board_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace cli_win32 {
namespace {

using wire::PortAccess;

constexpr size_t CHIP = 0x800;
constexpr uint16_t LPT1 = 0x378;

const Bytes IMAGE = Pattern(CHIP + 16, 11, 7); // img.bin
// Counts up by 5 from 1, cut to a byte: at 0x7F0 that is 5 * 2032 + 1 = 10161, low byte 0xB1, the
// first data byte of the Intel HEX text expected below.
const Bytes CHIP_BEFORE = Pattern(CHIP, 5, 1); // chip.bin before most runs
const Bytes ERASED(CHIP, 0xFF);

// Two record files as other tools leave them: Intel HEX with LF, S-records with
// CRLF. Both put A1 B2 C3 at 0x10.
const std::string PATCH_HEX = ":03001000A1B2C3D7\n:00000001FF\n";
// The count 06 covers two address bytes, three data bytes and the checksum. 06 + 00 + 10 + A1 + B2
// + C3 = 0x22C, whose low byte 2C inverted gives D3; the Intel HEX record sums to 0x229 and
// negates 29 to D7. Change a data byte and both checksums must follow.
const std::string PATCH_S19 = "S1060010A1B2C3D3\r\nS9030000FC\r\n";

std::string Hex(const char *format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string Differences(const Bytes &want, const Bytes &chip, size_t first, size_t length,
                        size_t wantOffset) {
    std::string lines;
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t w = want[wantOffset + i], got = chip[first + i];
        if (w != got && ++count <= 8)
            lines += Hex("0x%03X: file %02X, chip %02X\n", first + i, w, got);
    }
    return lines + std::to_string(count) + " of " + std::to_string(length) + " bytes differ\n";
}

// chip comes by value, so a constant such as CHIP_BEFORE stays as it is and the changed copy is
// returned. Put(CHIP_BEFORE, 0x7F0, IMAGE, 0x10, 16) replaces 0x7F0 to 0x7FF with the image's
// bytes 0x10 to 0x1F. Both ranges must lie inside their vectors.
Bytes Put(Bytes chip, size_t first, const Bytes &from, size_t offset, size_t length) {
    std::copy(from.begin() + offset, from.begin() + offset + length, chip.begin() + first);
    return chip;
}

// The chip cycles of a trace at base as ranges: "P 7F0-7FF, R 7F0-7FF".
std::string CycleSummary(const std::vector<PortAccess> &trace, uint16_t base) {
    std::string summary;
    const auto accesses = wire::ChipAccesses(trace, 0, base);
    for (size_t i = 0; i < accesses.size();) {
        size_t j = i + 1;
        // A range grows while the kind stays and the address goes up by one. Programs at 005, 006
        // and 03F give "P 005-006, P 03F"; the same address twice gives two ranges, so a repeated
        // cycle shows.
        while (j < accesses.size() && accesses[j].kind == accesses[i].kind &&
               accesses[j].address == accesses[j - 1].address + 1)
            ++j;
        const char kind = accesses[i].kind == wire::ChipAccess::Read ? 'R' : 'P';
        summary +=
            (summary.empty() ? "" : ", ") +
            (j - i == 1 ? Hex("%c %03X", kind, accesses[i].address)
                        : Hex("%c %03X-%03X", kind, accesses[i].address, accesses[j - 1].address));
        i = j;
    }
    return summary.empty() ? "(no chip access)" : summary;
}

// The first access that is not data or control written at base..base+2, nor
// status read at base + 1; empty when there is none.
std::string StrayAccess(const std::vector<PortAccess> &trace, uint16_t base) {
    for (const PortAccess &a : trace) {
        // At base 0x378 writes may go to 0x378 and 0x37A, and reads to 0x379 alone. A kind other
        // than W falls into the read branch, so the next line still has to turn away kinds that
        // are neither W nor R.
        const bool ok = a.kind == 'W' ? a.port == base || a.port == base + 2 : a.port == base + 1;
        if (!ok || (a.kind != 'W' && a.kind != 'R'))
            return Hex("%c %03X %02X", static_cast<unsigned>(a.kind), a.port, a.value);
    }
    return std::string();
}

struct Row {
    const char *name;
    std::wstring args;
    Library library;
    Environment env;
    Bytes chipStart;
    DWORD exitCode;
    std::string err; // LF line ends, times masked
    std::string out;
    Bytes chipAfter; // empty: as it started
    uint16_t base;   // of the trace; 0: no trace file, no simulated board was loaded
    std::string cycles;
    std::wstring made = {}; // a file the command makes, and what it must hold
    std::string madeContent = {};
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure instead of
// the struct's raw bytes; it has to stay in Row's namespace.
void PrintTo(const Row &row, std::ostream *out) {
    *out << row.name;
}

const Environment QUICK{{L"X2816SIM_WRITE_CYCLE_US", L"500"}}; // within -d 1

std::vector<Row> Rows() {
    Bytes sameAsImage(IMAGE.begin(), IMAGE.begin() + CHIP);
    Bytes threeOff = sameAsImage;
    threeOff[0x05] ^= 0x01;
    threeOff[0x06] ^= 0x80;
    threeOff[0x3F] = 0xFF;
    Bytes blankBlock = CHIP_BEFORE;
    std::fill(blankBlock.begin() + 0x400, blankBlock.begin() + 0x410, 0xFF);
    Bytes patched = CHIP_BEFORE;
    patched[0x10] = 0xA1, patched[0x11] = 0xB2, patched[0x12] = 0xC3;
    return {
        {"read a block",
         L"-p 0x378 read out.bin --chip-offset 0x100 --length 0x40",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "read 64 bytes at 0x100 into out.bin in T\n",
         "",
         {},
         LPT1,
         "R 100-13F",
         L"out.bin",
         std::string(CHIP_BEFORE.begin() + 0x100, CHIP_BEFORE.begin() + 0x140)},
        {"read over an existing file replaces it",
         L"-p 0x378 read img.bin --chip-offset 0x7F8",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "read 8 bytes at 0x7F8 into img.bin in T\n",
         "",
         {},
         LPT1,
         "R 7F8-7FF",
         L"img.bin",
         std::string(CHIP_BEFORE.begin() + 0x7F8, CHIP_BEFORE.end())},
        {"read into Intel HEX: CRLF lines",
         L"-p 0x378 read out.hex --chip-offset 0x7F0",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "read 16 bytes at 0x7F0 into out.hex in T\n",
         "",
         {},
         LPT1,
         "R 7F0-7FF",
         L"out.hex",
         ":10000000B1B6BBC0C5CACFD4D9DEE3E8EDF2F7FC88\r\n:00000001FF\r\n"},
        {"read into S-records at a file offset: CRLF lines",
         L"-p 0x378 read out.s19 --chip-offset 0x7FC --file-offset 0x1000",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "read 4 bytes at 0x7FC into out.s19 in T\n",
         "",
         {},
         LPT1,
         "R 7FC-7FF",
         L"out.s19",
         "S00800007832383136AE\r\nS1071000EDF2F7FC16\r\nS5030001FB\r\nS9030000FC\r\n"},
        // The users' file names are Russian, and may hold letters of no ANSI
        // code page: the tool gets its command line in UTF-16, makes the file
        // under that very name and, its output redirected, prints it in UTF-8.
        {"read into a file with a Russian name",
         L"-p 0x378 read прошивка.bin --length 8",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "read 8 bytes at 0x000 into прошивка.bin in T\n",
         "",
         {},
         LPT1,
         "R 000-007",
         L"прошивка.bin",
         std::string(CHIP_BEFORE.begin(), CHIP_BEFORE.begin() + 8)},
        {"read into a file with Cyrillic and CJK letters",
         L"-p 0x378 read прошивка-日本.bin --length 8",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "read 8 bytes at 0x000 into прошивка-日本.bin in T\n",
         "",
         {},
         LPT1,
         "R 000-007",
         L"прошивка-日本.bin",
         std::string(CHIP_BEFORE.begin(), CHIP_BEFORE.begin() + 8)},
        {"write a block from a file offset",
         L"-p 0x378 write img.bin --chip-offset 0x7F0 --file-offset 0x10 -d 1", Library::Simulated,
         QUICK, CHIP_BEFORE, 0, "wrote and verified 16 bytes at 0x7F0 in T\n", "",
         Put(CHIP_BEFORE, 0x7F0, IMAGE, 0x10, 16), LPT1, "P 7F0-7FF, R 7F0-7FF"},
        {"write --skip-same programs only the bytes that differ",
         L"-p 0x378 write img.bin --length 0x40 --skip-same -d 1", Library::Simulated, QUICK,
         threeOff, 0, "wrote and verified 64 bytes at 0x000 in T: 3 programmed, 61 already right\n",
         "", sameAsImage, LPT1, "R 000-03F, P 005-006, P 03F, R 000-03F"},
        {"write, a chip that ignores writes",
         L"-p 0x378 write img.bin --length 4 -d 0",
         Library::Simulated,
         {{L"X2816SIM_FAULT", L"ignorewrites"}},
         CHIP_BEFORE,
         1,
         Differences(IMAGE, CHIP_BEFORE, 0, 4, 0) + "not one of the 4 programmed bytes took\n",
         "",
         {},
         LPT1,
         "P 000-003, R 000-003"},
        {"unlock an m28c16: the command bytes never reach the cells",
         L"-p 0x378 --chip m28c16 unlock",
         Library::Simulated,
         {{L"X2816SIM_PART", L"m28c16"}},
         CHIP_BEFORE,
         0,
         "m28c16: sent the unlock sequence: software data protection off, waited 4 ms\n"
         "a chip without SDP takes the sequence as data: 0x555 may now hold AA\n",
         "",
         {},
         LPT1,
         "P 555, P 2AA, P 555, P 555, P 2AA, P 555"},
        {"write a 6116: a RAM keeps its content out of the chip file",
         L"-p 0x378 --chip 6116 write img.bin --length 4",
         Library::Simulated,
         {{L"X2816SIM_PART", L"6116"}},
         CHIP_BEFORE,
         0,
         "6116: wrote and verified 4 bytes at 0x000 in T\n",
         "",
         {},
         LPT1,
         "P 000-003, R 000-003"},
        {"write an Intel HEX file with LF lines", L"-p 0x378 write patch.hex -d 1",
         Library::Simulated, QUICK, CHIP_BEFORE, 0,
         "wrote and verified 3 bytes at 0x000 in T: 3 of the image's bytes in the block, 0 "
         "outside it\n",
         "", patched, LPT1, "P 010-012, R 000-7FF"},
        {"verify against S-records with CRLF lines",
         L"-p 0x378 verify patch.s19 --length 0x20",
         Library::Simulated,
         {},
         patched,
         0,
         "verified 3 bytes at 0x000 against patch.s19 in T: 3 of the image's bytes in the block, "
         "0 outside it\n",
         "",
         {},
         LPT1,
         "R 000-01F"},
        {"verify, equal",
         L"-p 0x378 verify img.bin --length 0x80",
         Library::Simulated,
         {},
         sameAsImage,
         0,
         "verified 128 bytes at 0x000 against img.bin in T\n",
         "",
         {},
         LPT1,
         "R 000-07F"},
        {"verify, a block that differs in more than 8 bytes",
         L"-p 0x378 verify img.bin --chip-offset 0x100 --length 0x10 --file-offset 8",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         1,
         Differences(IMAGE, CHIP_BEFORE, 0x100, 0x10, 8),
         "",
         {},
         LPT1,
         "R 100-10F"},
        {"blank, erased",
         L"-p 0x378 blank --length 0x40",
         Library::Simulated,
         {},
         ERASED,
         0,
         "blank: 64 bytes at 0x000 all 0xFF, read in T\n",
         "",
         {},
         LPT1,
         "R 000-03F"},
        {"blank, a block with data",
         L"-p 0x378 blank --chip-offset 0x7FD",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         1,
         Hex("0x7FD: expected FF, chip %02X\n0x7FE: expected FF, chip %02X\n0x7FF: expected FF, "
             "chip %02X\n",
             CHIP_BEFORE[0x7FD], CHIP_BEFORE[0x7FE], CHIP_BEFORE[0x7FF]) +
             "3 of 3 bytes are not 0xFF\n",
         "",
         {},
         LPT1,
         "R 7FD-7FF"},
        // Wine passes LANG on to Windows programs, as MSYS shells do: with no
        // LC_ALL it chooses the language.
        {"blank in Russian, from LANG=ru_RU.UTF-8",
         L"-p 0x378 blank --chip-offset 0x7FD",
         Library::Simulated,
         {{L"LC_ALL", L""}},
         CHIP_BEFORE,
         1,
         Hex("0x7FD: ожидалось FF, ПЗУ %02X\n0x7FE: ожидалось FF, ПЗУ %02X\n0x7FF: ожидалось FF, "
             "ПЗУ %02X\n",
             CHIP_BEFORE[0x7FD], CHIP_BEFORE[0x7FE], CHIP_BEFORE[0x7FF]) +
             "3 из 3 байт не равны 0xFF\n",
         "",
         {},
         LPT1,
         "R 7FD-7FF"},
        {"erase a block", L"-p 0x378 erase --chip-offset 0x400 --length 16 -d 1",
         Library::Simulated, QUICK, CHIP_BEFORE, 0, "erased and verified 16 bytes at 0x400 in T\n",
         "", blankBlock, LPT1, "P 400-40F, R 400-40F"},
        {"checksum of a block of the chip",
         L"-p 0x378 checksum --chip-offset 0x80 --length 0x100",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         0,
         "checksum of 256 bytes at 0x080 of the chip, read in T\n",
         Hex("sum16 0x%04X crc32 0x%08X\n", Sum16(CHIP_BEFORE.data() + 0x80, 0x100),
             Crc32(CHIP_BEFORE.data() + 0x80, 0x100)),
         {},
         LPT1,
         "R 080-17F"},
        {"no -p: LPT1 at 0x378",
         L"blank --length 4",
         Library::Simulated,
         {},
         ERASED,
         0,
         "blank: 4 bytes at 0x000 all 0xFF, read in T\n",
         "",
         {},
         LPT1,
         "R 000-003"},
        // The simulated board answers at LPT1 only: at another base it sees
        // nothing, and status reads give the floating lines' 0xFF.
        {"another base: the cycles go to 0xD010..0xD012, none to the board at 0x378",
         L"-p 0xD010 write img.bin --length 3 -d 0",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         1,
         Differences(IMAGE, ERASED, 0, 3, 0) + "not one of the 3 programmed bytes took\n",
         "",
         {},
         0xD010,
         "P 000-002, R 000-002"},
        {"-p sim:FILE: the board in the process, no DLL needed",
         L"-p sim:chip.bin write img.bin --chip-offset 0x20 --length 8 -d 0",
         Library::None,
         {{L"X2816SIM_WRITE_CYCLE_US", L"0"}},
         CHIP_BEFORE,
         0,
         "wrote and verified 8 bytes at 0x020 in T\n",
         "",
         Put(CHIP_BEFORE, 0x20, IMAGE, 0, 8),
         LPT1,
         "P 020-027, R 020-027"},
        {"no inpout32.dll beside the exe",
         L"-p 0x378 blank",
         Library::None,
         {},
         CHIP_BEFORE,
         4,
         // The system's text, Wine's words for ERROR_MOD_NOT_FOUND.
         "x2816: cannot load inpout32.dll (error 126: Module not found): put the port library "
         "beside x2816.exe or on the PATH\n",
         "",
         {},
         0,
         ""},
        {"an inpout32.dll without Inp32",
         L"-p 0x378 blank",
         Library::Out32Only,
         {},
         CHIP_BEFORE,
         4,
         "x2816: inpout32.dll does not export Out32 and Inp32: not the port library\n",
         "",
         {},
         0,
         ""},
        {"an inpout32.dll whose driver is not running",
         L"-p 0x378 blank",
         Library::WithDriver,
         {},
         CHIP_BEFORE,
         4,
         "x2816: inpout32.dll is loaded but its driver is not running: run x2816 once as "
         "administrator so the library can install it\n",
         "",
         {},
         0,
         ""},
        {"an inpout32.dll whose driver runs",
         L"-p 0x378 blank --length 2",
         Library::WithDriver,
         {{L"X2816TEST_DRIVER_OPEN", L"1"}},
         CHIP_BEFORE,
         0,
         "blank: 2 bytes at 0x000 all 0xFF, read in T\n",
         "",
         {},
         0,
         ""},
        // inpout32 reaches any port: a typo must not reach the DMA controller.
        {"a base that is no parallel port's is a usage error",
         L"-p 0x37 write img.bin",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         2,
         "x2816: --port: '0x37' is no parallel-port base: 0x100 to 0xFFFC and a multiple of 4, "
         "e.g. 0x378\nRun x2816 --help for the commands and options.\n",
         "",
         {},
         0,
         ""},
        {"a ppdev device on Windows is a usage error",
         L"-p /dev/parport0 blank",
         Library::Simulated,
         {},
         CHIP_BEFORE,
         2,
         "x2816: --port: '/dev/parport0': ppdev devices exist on Linux only; give the port's I/O "
         "base, e.g. 0x378\nRun x2816 --help for the commands and options.\n",
         "",
         {},
         0,
         ""},
    };
}

class X2816Exe : public testing::TestWithParam<Row> {};

TEST_P(X2816Exe, Runs) {
    const Row &row = GetParam();
    ToolFolder folder(row.library);
    folder.Write(L"img.bin", IMAGE);
    folder.Write(L"patch.hex", PATCH_HEX);
    folder.Write(L"patch.s19", PATCH_S19);
    folder.Write(L"chip.bin", row.chipStart);
    Environment env = row.env;
    env.push_back({L"X2816SIM_CHIP", folder.Path(L"chip.bin")});
    env.push_back({L"X2816SIM_TRACE", folder.Path(L"trace.txt")});

    const ToolResult r = folder.Run(row.args, env);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(row.exitCode, r.exitCode) << r.err;
    const auto err = FromCrlf(r.err), out = FromCrlf(r.out);
    ASSERT_TRUE(err && out) << "a line ends in a bare LF: " << r.err << r.out;
    bool resent = false;
    EXPECT_EQ(row.err, MaskResend(MaskTimes(*err), resent));
    EXPECT_EQ(row.out, *out);

    const Bytes chipAfter = row.chipAfter.empty() ? row.chipStart : row.chipAfter;
    const std::optional<Bytes> chip = folder.Read(L"chip.bin");
    ASSERT_TRUE(chip);
    if (resent)
        EXPECT_EQ(MaskSequencePages(chipAfter), MaskSequencePages(*chip));
    else
        EXPECT_EQ(chipAfter, *chip);
    std::vector<std::wstring> names{L"chip.bin", L"patch.hex", L"patch.s19", L"x2816.exe"};
    if (row.library != Library::None)
        names.push_back(L"inpout32.dll");
    if (row.made != L"img.bin")
        names.push_back(L"img.bin");
    if (!row.made.empty())
        names.push_back(row.made);
    if (row.base)
        names.push_back(L"trace.txt");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, folder.Names()) << "nothing else is left in the folder";
    if (row.made != L"img.bin") {
        EXPECT_EQ(IMAGE, folder.Read(L"img.bin"));
    }
    if (!row.made.empty()) {
        EXPECT_EQ(Bytes(row.madeContent.begin(), row.madeContent.end()), folder.Read(row.made));
    }

    if (!row.base)
        return;
    const std::vector<PortAccess> trace = ui_test::ReadTrace(folder.Path(L"trace.txt"));
    EXPECT_EQ("", StrayAccess(trace, row.base));
    // A sequence sent again goes whole, after the cut try's bytes.
    const std::string cycles = CycleSummary(trace, row.base);
    if (resent)
        EXPECT_EQ(row.cycles,
                  cycles.substr(cycles.size() - std::min(cycles.size(), row.cycles.size())));
    else
        EXPECT_EQ(row.cycles, cycles);
}

INSTANTIATE_TEST_SUITE_P(Rows, X2816Exe, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row> &info) {
                             return RowTestName(info.index, info.param.name);
                         });

// Ctrl-C reaches a console program through its console. Under CTest the test
// has none, so it takes one of its own; the tool, started in a process group
// of its own, shares it, and the event goes to that group only. Ctrl-Break
// does the same; a close of the console (or a logoff, a shutdown) stops the
// same way, within the system's 5 s, the exit code then 128 + SIGTERM.
bool DeliverCtrlEvent(DWORD processId, DWORD event) {
    // kernelbase.dll sits at the same address in every process.
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (!routine || !process)
        return false;
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0, routine, reinterpret_cast<void *>(uintptr_t{event}), 0, nullptr);
    if (thread)
        CloseHandle(thread);
    CloseHandle(process);
    // True says that the thread was started, not that the tool has dealt with the event; the test
    // learns that from Wait.
    return thread != nullptr;
}

struct StopEvent {
    const char *name;
    DWORD event;
    // 128 plus the signal's number: 128 + 2 = 130 for Ctrl-C and Ctrl-Break, 128 + 15 = 143 for
    // the close.
    DWORD exitCode;
};

class X2816ExeStop : public testing::TestWithParam<StopEvent> {};

// Starts a write of the full chip, waits until 16 bytes are on it and sends the event. How many
// bytes get programmed differs from run to run, so n is taken from the trace, and the message on
// stderr and the chip file must then agree with it.
TEST_P(X2816ExeStop, DuringAWriteStopsAfterTheCurrentByte) {
    const StopEvent &stop = GetParam();
    // A process can have one console at most, so AllocConsole fails while one is attached. This
    // also drops a console left by a test that returned early.
    FreeConsole();
    if (!AllocConsole())
        GTEST_SKIP() << "no console to send Ctrl-C through (AllocConsole: " << GetLastError()
                     << ")";
    ToolFolder folder(Library::Simulated);
    folder.Write(L"img.bin", IMAGE);
    folder.Write(L"chip.bin", ERASED);
    // The new group's id is the child's process id, which is why ProcessId serves as the group to
    // signal below. child is declared after folder and so destroyed first: the tool has been ended
    // before its folder is removed.
    const auto child = folder.Start(L"-p 0x378 write img.bin -d 2",
                                    {{L"X2816SIM_WRITE_CYCLE_US", L"500"},
                                     {L"X2816SIM_CHIP", folder.Path(L"chip.bin")},
                                     {L"X2816SIM_TRACE", folder.Path(L"trace.txt")}},
                                    CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(child);
    // The simulated DLL saves the chip file after every programmed byte.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto chip = folder.Read(L"chip.bin");
            // The file may be missing or half written at the moment of the read; both count as not
            // yet. As the chip started all 0xFF, the image's first 16 bytes show that the write is
            // under way.
            return chip && chip->size() == CHIP &&
                   std::equal(IMAGE.begin(), IMAGE.begin() + 16, chip->begin());
        },
        std::chrono::milliseconds(RUN_TIMEOUT_MS)));
    // Wine 8 sends Ctrl-C alone (Ctrl-Break fails with error 6), and closing
    // a console has no call: then the event goes as the system delivers it,
    // by a thread started in the process at CtrlRoutine.
    if (!GenerateConsoleCtrlEvent(stop.event, child->ProcessId()) &&
        !DeliverCtrlEvent(child->ProcessId(), stop.event))
        GTEST_SKIP() << "cannot deliver " << stop.name << ": " << GetLastError();
    const ToolResult r = child->Wait();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(stop.exitCode, r.exitCode) << r.err;

    const auto trace = ui_test::ReadTrace(folder.Path(L"trace.txt"));
    const auto accesses = wire::ChipAccesses(trace);
    const auto programmed = wire::AddressesOf(accesses, wire::ChipAccess::Program);
    const size_t n = programmed.size();
    // The poll above saw 16 bytes on the chip before the event went out. A count of 2048 would
    // mean that the event came too late to stop anything.
    EXPECT_GE(n, 16u);
    EXPECT_LT(n, CHIP);
    EXPECT_EQ(wire::Addresses(0, n), programmed);
    EXPECT_EQ(n, accesses.size()) << "no read-back after the stop: " << wire::Format(accesses);
    // With n = 100 the text ends in "up to 0x063", since the last address is n - 1. It is compared
    // with its CR LF as written, without FromCrlf.
    EXPECT_EQ(Hex("interrupted: %u of 2048 bytes programmed, up to 0x%03X\r\n",
                  static_cast<unsigned>(n), static_cast<unsigned>(n - 1)),
              r.err);
    // The board left at rest: the last access is the control port's idle value.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(Hex("W %03X %02X", 0x37A, 0x04),
              Hex("%c %03X %02X", static_cast<unsigned>(trace.back().kind), trace.back().port,
                  trace.back().value));
    // The chip must hold the image up to the stop and 0xFF after it: the byte in hand was finished
    // and no other begun.
    Bytes want = ERASED;
    std::copy(IMAGE.begin(), IMAGE.begin() + n, want.begin());
    EXPECT_EQ(want, folder.Read(L"chip.bin"));
    FreeConsole();
}

INSTANTIATE_TEST_SUITE_P(Events, X2816ExeStop,
                         testing::Values(StopEvent{"CtrlC", CTRL_C_EVENT, 130},
                                         StopEvent{"CtrlBreak", CTRL_BREAK_EVENT, 130},
                                         StopEvent{"Close", CTRL_CLOSE_EVENT, 143}),
                         [](const testing::TestParamInfo<StopEvent> &info) {
                             return std::string(info.param.name);
                         });

// write --watch on Windows: a folder watch sees a new version renamed over the
// file, the write programs only the changed bytes, and Ctrl-C while it waits
// ends it with 0. The name as given, ASCII or not: the watch looks at the
// file by its wide name.
struct WatchedName {
    const char *name;
    const wchar_t *file;
};

class X2816ExeWatch : public testing::TestWithParam<WatchedName> {};

TEST_P(X2816ExeWatch, WritesEachNewVersionAndEndsWithZeroWhileWaiting) {
    const std::wstring file = GetParam().file;
    FreeConsole();
    if (!AllocConsole())
        GTEST_SKIP() << "no console to send Ctrl-C through (AllocConsole: " << GetLastError()
                     << ")";
    ToolFolder folder(Library::Simulated);
    Bytes rom = IMAGE;
    rom.resize(CHIP);
    folder.Write(file, rom);
    folder.Write(L"chip.bin", ERASED);
    const auto child = folder.Start(
        L"-p 0x378 write " + file + L" --watch --poll",
        {{L"X2816SIM_WRITE_CYCLE_US", L"0"}, {L"X2816SIM_CHIP", folder.Path(L"chip.bin")}},
        CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(child);
    auto writes = [&](size_t n) {
        return WaitFor([&] {
            const std::string err = child->ErrSoFar();
            size_t seen = 0;
            for (size_t at = err.find("wrote and verified"); at != std::string::npos;
                 at = err.find("wrote and verified", at + 1))
                ++seen;
            return seen >= n;
        });
    };
    ASSERT_TRUE(writes(1)) << child->ErrSoFar();
    rom[0x10] ^= 0xFF;
    rom[0x7FF] ^= 0xFF;
    folder.Write(L"rom.new", rom);
    ASSERT_TRUE(MoveFileExW(folder.Path(L"rom.new").c_str(), folder.Path(file).c_str(),
                            MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    ASSERT_TRUE(writes(2)) << child->ErrSoFar();
    EXPECT_EQ(rom, folder.Read(L"chip.bin")); // the simulated DLL saves every programmed byte
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, child->ProcessId()))
        GTEST_SKIP() << "Wine did not send Ctrl-C (GenerateConsoleCtrlEvent: " << GetLastError()
                     << ")";
    const ToolResult r = child->Wait();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(0u, r.exitCode) << r.err;
    // One line per write (--poll adds the busy times).
    const std::optional<std::string> err = FromCrlf(r.err);
    ASSERT_TRUE(err) << r.err;
    std::istringstream lines(*err);
    std::string first, second, more;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(0u, first.rfind("wrote and verified 2048 bytes at 0x000 in ", 0)) << *err;
    EXPECT_NE(std::string::npos, second.find(": 2 programmed, 2046 already right;")) << *err;
    EXPECT_FALSE(std::getline(lines, more)) << *err;
    FreeConsole();
}

INSTANTIATE_TEST_SUITE_P(Names, X2816ExeWatch,
                         testing::Values(WatchedName{"Ascii", L"rom.bin"},
                                         WatchedName{"Cyrillic", L"прошивка.bin"}),
                         [](const testing::TestParamInfo<WatchedName> &info) {
                             return std::string(info.param.name);
                         });

// What read does to what stands at its target on Windows, and "-" as stdin
// and stdout, all on -p sim:chip.bin (no DLL needed).
class X2816ExeFiles : public testing::Test {
  protected:
    X2816ExeFiles() : folder(Library::None) {
        folder.Write(L"img.bin", IMAGE);
        folder.Write(L"chip.bin", CHIP_BEFORE);
    }
    ToolResult Run(const std::wstring &arguments, const std::wstring &input = std::wstring()) {
        ToolResult r = folder.Run(L"-p sim:chip.bin " + arguments, {}, input);
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    // GoogleTest builds the fixture anew for each test, so no test sees files that another has
    // changed.
    ToolFolder folder;
};

TEST_F(X2816ExeFiles, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    const ReadOnlyFile readOnly(folder.Path(L"img.bin"));
    if (!readOnly.Holds())
        GTEST_SKIP() << readOnly.Problem();
    // Once replacing the whole file and once placing a block at an offset in it: the refusal has
    // to cover both, and the file is compared after each.
    for (const wchar_t *args : {L"read img.bin", L"read img.bin --file-offset 4 --length 4"}) {
        const ToolResult r = Run(args);
        EXPECT_EQ(3u, r.exitCode);
        EXPECT_EQ("x2816: img.bin is read-only: left as it was\r\n", r.err);
        EXPECT_EQ(IMAGE, folder.Read(L"img.bin"));
    }
}

TEST_F(X2816ExeFiles, AFileAnotherProgramHoldsIsLeftAsItWas) {
    const HANDLE held = CreateFileW(folder.Path(L"img.bin").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const ToolResult r = Run(L"read img.bin");
    // The handle was opened with share mode 0, so until it is closed Read below could not open the
    // file either.
    CloseHandle(held);
    EXPECT_EQ(3u, r.exitCode);
    EXPECT_EQ("x2816: cannot open img.bin for writing: in use by another program\r\n", r.err);
    EXPECT_EQ(IMAGE, folder.Read(L"img.bin"));
    const std::vector<std::wstring> names{L"chip.bin", L"img.bin", L"x2816.exe"};
    // The folder's list shows that the failed read left no temporary file behind.
    EXPECT_EQ(names, folder.Names());
}

TEST_F(X2816ExeFiles, AHiddenFileStaysHidden) {
    const std::wstring path = folder.Path(L"img.bin");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (!(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN))
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    // A short read makes the replacement plain: 2064 bytes become 16, and the attribute has to be
    // there on the new content.
    const ToolResult r = Run(L"read img.bin --length 16");
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ(Bytes(CHIP_BEFORE.begin(), CHIP_BEFORE.begin() + 16), folder.Read(L"img.bin"));
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(X2816ExeFiles, AFolderGivenAsAFileIsAFileError) {
    ASSERT_TRUE(CreateDirectoryW(folder.Path(L"d.hex").c_str(), nullptr));
    // The folder stands once as the target and twice as the source, with the format left to the
    // name or given by -f; the answer is the same each time.
    for (const wchar_t *args : {L"read d.hex", L"verify d.hex", L"checksum d.hex -f raw"}) {
        const ToolResult r = Run(args);
        EXPECT_EQ(3u, r.exitCode);
        EXPECT_EQ("x2816: d.hex is a directory, not a file\r\n", r.err);
    }
}

// What a line says of a file another program holds, or of a missing one, in
// the line's language: the C runtime's and the system's English words give
// way to the table's. The files stay as they were.
TEST_F(X2816ExeFiles, FilesHeldOrMissingAreNamedInTheLinesLanguage) {
    const Environment russian = {{L"LC_ALL", L""}, {L"LANG", L"ru_RU.UTF-8"}};
    const struct {
        const char *name;
        const wchar_t *held; // opened without sharing while the tool runs
        const wchar_t *args;
        Environment env;
        std::string err;
    } rows[] = {
        {"a held file to verify",
         L"img.bin",
         L"verify img.bin",
         {},
         "x2816: cannot open img.bin: in use by another program\r\n"},
        {"a held file to verify, in Russian", L"img.bin", L"verify img.bin", russian,
         "x2816: не удаётся открыть img.bin: файл занят другой программой\r\n"},
        {"a held sim chip file",
         L"chip.bin",
         L"erase -d 0",
         {},
         "x2816: sim: chip.bin is in use by another program: nothing done\r\n"},
        {"a missing file, in Russian", nullptr, L"verify missing.bin", russian,
         "x2816: не удаётся открыть missing.bin: нет такого файла или каталога\r\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const HANDLE held =
            row.held ? CreateFileW(folder.Path(row.held).c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                     : nullptr;
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        const ToolResult r = folder.Run(L"-p sim:chip.bin " + std::wstring(row.args), row.env);
        if (held)
            CloseHandle(held);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(row.held && std::wstring(row.held) == L"chip.bin" ? 4u : 3u, r.exitCode);
        EXPECT_EQ(row.err, r.err);
        EXPECT_EQ(IMAGE, folder.Read(L"img.bin"));
        EXPECT_EQ(CHIP_BEFORE, folder.Read(L"chip.bin"));
    }
}

// Two tools on one simulated chip file: the second finds it held and touches nothing.
TEST_F(X2816ExeFiles, ASimChipFileInUseIsRefused) {
    // Started directly and not through Run, which would wait for the end. first is destroyed at
    // the end of the test, before the fixture's folder, so the tool is gone when the folder is
    // removed.
    const auto first = folder.Start(
        L"-p sim:chip.bin write img.bin -d 2",
        {{L"X2816SIM_WRITE_CYCLE_US", L"500"}, {L"X2816SIM_TRACE", folder.Path(L"trace.txt")}});
    ASSERT_TRUE(first);
    // A trace of more than 1000 bytes shows the first tool past its start and at work on the
    // board, so it holds the chip file by now.
    ASSERT_TRUE(WaitFor([&] {
        const auto trace = folder.Read(L"trace.txt");
        return trace && trace->size() > 1000;
    }));
    const ToolResult r = Run(L"erase -d 0");
    EXPECT_EQ(4u, r.exitCode);
    EXPECT_EQ("x2816: sim: chip.bin is in use by another program: nothing done\r\n", r.err);
    // Checked after the second tool has ended, so the first was running for the whole of that
    // attempt.
    EXPECT_TRUE(first->Running()) << "the test needs the first tool still at work";
}

// The bytes as they are: a 0A stays one byte (no CR before it), a 1A (^Z) ends nothing.
TEST_F(X2816ExeFiles, DashIsStdinAndStdoutInBinary) {
    // Both bytes lie in the 0x40 read next: 5 * 5 + 1 = 26 is 0x1A, and 5 * 53 + 1 = 266 leaves
    // 0x0A in a byte. If the pattern changes, these lines stop the test before it can pass without
    // such bytes.
    ASSERT_EQ(0x1A, CHIP_BEFORE[5]);
    ASSERT_EQ(0x0A, CHIP_BEFORE[53]);
    ToolResult r = Run(L"read - --length 0x40");
    EXPECT_EQ(0u, r.exitCode) << r.err;
    // No FromCrlf here: the bare LF in the data is right, and FromCrlf would reject it.
    EXPECT_EQ(std::string(CHIP_BEFORE.begin(), CHIP_BEFORE.begin() + 0x40), r.out);
    EXPECT_EQ("read 64 bytes at 0x000 into stdout in T\r\n", MaskTimes(r.err));
    r = Run(L"read - -f ihex --chip-offset 0x7F0");
    // Record text has CR LF ends even on a stdout that adds nothing. Its address field is 0000,
    // since addresses follow the file offset and not the chip offset 0x7F0.
    EXPECT_EQ(":10000000B1B6BBC0C5CACFD4D9DEE3E8EDF2F7FC88\r\n:00000001FF\r\n", r.out);

    folder.Write(L"same.bin", CHIP_BEFORE);
    // The input holds 0x1A as its sixth byte. Reading in text mode would end there, and the 2048
    // in the summary shows that it did not.
    r = Run(L"verify -", L"same.bin");
    EXPECT_EQ(0u, r.exitCode) << r.err;
    EXPECT_EQ("verified 2048 bytes at 0x000 against stdin in T\r\n", MaskTimes(r.err));
    folder.Write(L"patch.s19", PATCH_S19);
    r = Run(L"checksum - -f srec", L"patch.s19");
    // The sums cover the three data bytes alone, not the gap below 0x10 or the record text around
    // them.
    const uint8_t patch[] = {0xA1, 0xB2, 0xC3};
    EXPECT_EQ(Hex("sum16 0x%04X crc32 0x%08X\r\n", Sum16(patch, 3), Crc32(patch, 3)), r.out);
}

// Two simulated boards at once: a thread each and one console under Windows
// too, each line naming its board, the logs written, the tally at the end.
TEST_F(X2816ExeFiles, TwoBoardsAtOnceEachNamedInItsLines) {
    folder.Write(L"b.bin", CHIP_BEFORE);
    const ToolResult r =
        folder.Run(L"-p sim:chip.bin,sim:b.bin write img.bin -d 0 --length 16 --log logs",
                   {{L"X2816SIM_WRITE_CYCLE_US", L"0"}, {L"X2816SIM_FAULT_1", L"stuckbit:0:0"}});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(1u, r.exitCode) << r.err;
    const std::optional<std::string> err = FromCrlf(r.err);
    ASSERT_TRUE(err) << r.err;
    const std::string masked = MaskTimes(*err);
    EXPECT_NE(std::string::npos,
              masked.find("sim:chip.bin: wrote and verified 16 bytes at 0x000 in T\n"))
        << masked;
    const std::string tally = "1 of 2 boards written and verified; sim:b.bin: differs\n";
    ASSERT_GE(masked.size(), tally.size());
    EXPECT_EQ(tally, masked.substr(masked.size() - tally.size()));
    Bytes want = CHIP_BEFORE;
    std::copy(IMAGE.begin(), IMAGE.begin() + 16, want.begin());
    EXPECT_EQ(want, folder.Read(L"chip.bin"));
    const auto log = folder.Read(L"logs\\sim_b.bin.log");
    ASSERT_TRUE(log);
    EXPECT_NE(std::string::npos, std::string(log->begin(), log->end()).find("differ"));
}

} // namespace
} // namespace cli_win32
