// The simulated inpout32.dll as the program uses it: imported through the
// project's import library, driven by the driver's own port sequences. The DLL
// reads its settings once at load, so each case runs this exe again as a child
// (--board-script ...) with its own X2816SIM_* variables.
#include "driver/board_registers.h"
#include "driver/chip_cycles.h"
#include "platform/win32/linked_port.h"
#include "platform/win32/win32_clock.h"
#include "tests/support/lines.h"
#include "tests/support/wait_for.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr DWORD SCRIPT_ERROR = 0x10000000;
constexpr DWORD TIMEOUT_MS = 30000;

// --- the child: a port script --------------------------------------------------
//   write OFFSET HEXBYTES DELAYMS   WriteChip, e.g. "write 1F0 A5B6 10"
//   read OFFSET                     ReadChip of one byte; the exit code collects the reads
//   latch SELECT VALUE              LatchWrite (value in hex, may be wider than a byte)
//   in PORT                         one Inp32
//   wait EVENT                      holds the process until the named event is set
DWORD RunScript(int argc, char **argv) {
    LinkedInpout32Port port;
    Win32Clock clock;
    BoardRegisters registers(port);
    ChipCycles cycles(registers, clock);
    DWORD reads = 0;
    auto hex = [](const char *s) { return static_cast<uint32_t>(std::strtoul(s, nullptr, 16)); };
    for (int i = 0; i < argc; ++i) {
        const std::string op = argv[i];
        const int args = op == "write"                                  ? 3
                         : (op == "read" || op == "in" || op == "wait") ? 1
                         : op == "latch"                                ? 2
                                                                        : -1;
        if (args < 0 || i + args >= argc)
            return SCRIPT_ERROR;
        if (op == "write") {
            const std::string text = argv[i + 2];
            std::vector<uint8_t> bytes;
            for (size_t k = 0; k + 1 < text.size(); k += 2)
                bytes.push_back(static_cast<uint8_t>(hex(text.substr(k, 2).c_str())));
            cycles.WriteChip(bytes.data(), hex(argv[i + 1]), static_cast<uint32_t>(bytes.size()),
                             static_cast<uint32_t>(std::atoi(argv[i + 3])));
        } else if (op == "read") {
            uint8_t b = 0;
            cycles.ReadChip(&b, hex(argv[i + 1]), 1);
            reads = reads << 8 | b;
        } else if (op == "latch") {
            registers.LatchWrite(static_cast<BoardRegister>(hex(argv[i + 1])), hex(argv[i + 2]));
        } else if (op == "in") {
            Inp32(static_cast<short>(hex(argv[i + 1]))); // a port of its own choosing
        } else {
            const std::wstring name(argv[i + 1], argv[i + 1] + std::strlen(argv[i + 1]));
            HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
            if (!event || WaitForSingleObject(event, TIMEOUT_MS) != WAIT_OBJECT_0)
                return SCRIPT_ERROR;
            CloseHandle(event);
        }
        i += args;
    }
    return reads;
}

// --- the parent ----------------------------------------------------------------

const wchar_t *const VARIABLES[] = {L"X2816SIM_CHIP", L"X2816SIM_TRACE", L"X2816SIM_WRITE_CYCLE_US",
                                    L"X2816SIM_FAULT"};

struct Setting {
    std::wstring name;
    std::wstring value;
};
using Settings = std::vector<Setting>;

std::wstring OwnExe() {
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    return std::wstring(path, n);
}

struct Child {
    HANDLE process = nullptr;
    ~Child() {
        if (!process)
            return;
        if (Running()) // a failed check left it waiting at its gate
            TerminateProcess(process, 1);
        CloseHandle(process);
    }
    bool Running() const { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
    DWORD Finish() {
        if (WaitForSingleObject(process, TIMEOUT_MS) != WAIT_OBJECT_0) {
            TerminateProcess(process, 1);
            return SCRIPT_ERROR + 1;
        }
        DWORD code = SCRIPT_ERROR + 2;
        GetExitCodeProcess(process, &code);
        return code;
    }
};

// Starts exe (this one by default) on script with exactly the given X2816SIM_* variables.
void StartChild(Child &child, const Settings &settings, const std::string &script,
                const std::wstring &exe = OwnExe()) {
    for (const wchar_t *name : VARIABLES)
        SetEnvironmentVariableW(name, nullptr);
    for (const Setting &s : settings)
        SetEnvironmentVariableW(s.name.c_str(), s.value.c_str());
    std::wstring command =
        L"\"" + exe + L"\" --board-script " + std::wstring(script.begin(), script.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL ok = CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi);
    for (const wchar_t *name : VARIABLES)
        SetEnvironmentVariableW(name, nullptr);
    ASSERT_TRUE(ok) << "CreateProcessW: " << GetLastError();
    CloseHandle(pi.hThread);
    child.process = pi.hProcess;
}

DWORD RunChild(const Settings &settings, const std::string &script,
               const std::wstring &exe = OwnExe()) {
    Child child;
    StartChild(child, settings, script, exe);
    return child.process ? child.Finish() : SCRIPT_ERROR + 3;
}

std::optional<std::string> ReadAll(const fs::path &path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(h);
    return content;
}

void WriteAll(const fs::path &path, const std::string &content) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(content.size(), written);
}

// A named event that lets a child holding on "wait" go on.
struct Gate {
    std::wstring name = L"x2816sim-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ~Gate() { CloseHandle(event); }
    std::string Script() const { return "wait " + std::string(name.begin(), name.end()); }
    void Open() { SetEvent(event); }
};

class SimDll : public testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir = fs::path(temp) / (L"x2816sim-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(dir);
        ASSERT_TRUE(fs::create_directories(dir));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::wstring P(const wchar_t *name) const { return (dir / name).wstring(); }

    fs::path dir;
};

const std::string ERASED(CHIP_SIZE, '\xFF');

TEST_F(SimDll, ProgrammedByteIsInTheChipFileAtOnceAndInTheNextProcess) {
    const Settings settings = {{L"X2816SIM_CHIP", P(L"chip.bin")}};
    Gate gate;
    Child writer;
    StartChild(writer, settings, "write 123 5A 0 " + gate.Script());
    ASSERT_TRUE(writer.process);
    // The missing file is created erased and the byte shows while the writer still runs.
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto chip = ReadAll(P(L"chip.bin"));
            return chip && chip->size() == CHIP_SIZE && (*chip)[0x123] == 0x5A;
        },
        std::chrono::milliseconds(TIMEOUT_MS)));
    EXPECT_TRUE(writer.Running());
    gate.Open();
    EXPECT_EQ(0u, writer.Finish());

    std::string expected = ERASED;
    expected[0x123] = 0x5A;
    EXPECT_EQ(expected, ReadAll(P(L"chip.bin")));
    EXPECT_EQ(0x5Au, RunChild(settings, "read 123"));
}

TEST_F(SimDll, ChipFileOfAnotherSizeIsLeftAlone) {
    for (size_t size : {size_t(0), size_t(100), size_t(CHIP_SIZE + 1)}) {
        const std::string content(size, 'x');
        WriteAll(P(L"chip.bin"), content);
        const Settings settings = {{L"X2816SIM_CHIP", P(L"chip.bin")},
                                   {L"X2816SIM_TRACE", P(L"trace.txt")},
                                   {L"X2816SIM_WRITE_CYCLE_US", L"0"}};
        // The board still works, on an erased chip that lasts as long as the process.
        EXPECT_EQ(0xA5FFu, RunChild(settings, "write 010 A5 0 read 010 read 011")) << size;
        EXPECT_EQ(0xFFu, RunChild(settings, "read 010")) << size;
        EXPECT_EQ(content, ReadAll(P(L"chip.bin"))) << size;
        EXPECT_EQ(0u, ReadAll(P(L"trace.txt"))->find("# X2816SIM_CHIP file is not 2048 bytes"))
            << size;
    }
}

TEST_F(SimDll, TraceLinesAreExactAndReadableWhileTheBoardRuns) {
    std::string previous;
    for (int i = 0; i < 50; ++i)
        previous += "an older run's line\n";
    WriteAll(P(L"trace.txt"), previous); // longer than the new trace: must not show through
    Gate gate;
    Child child;
    // One register load with a value wider than a byte, then one status read.
    StartChild(child, {{L"X2816SIM_TRACE", P(L"trace.txt")}},
               "latch 4 1A5 in 379 " + gate.Script());
    ASSERT_TRUE(child.process);
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string text = ReadAll(P(L"trace.txt")).value_or("");
            lines = Lines(text);
            return text.find(" R 379 ") != std::string::npos; // the script's last access
        },
        std::chrono::milliseconds(TIMEOUT_MS)));
    EXPECT_TRUE(child.Running());

    const char *const patterns[] = {"W 378 A5", "W 37A 04", "W 37A 05", "W 37A 04",
                                    "R 379 F[0-9A-F]"}; // chip off: high half floats, noise below
    ASSERT_EQ(5u, lines.size());
    unsigned long long last = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m,
                                     std::regex(std::string("(0|[1-9][0-9]*) ") + patterns[i])))
            << lines[i];
        const unsigned long long us = std::stoull(m[1]);
        EXPECT_LE(last, us) << lines[i];
        last = us;
    }
    gate.Open();
    EXPECT_EQ(0u, child.Finish());
    EXPECT_EQ(lines, Lines(*ReadAll(P(L"trace.txt")))); // nothing more at exit
    EXPECT_EQ('\n', ReadAll(P(L"trace.txt"))->back());
}

TEST_F(SimDll, WriteCycleTimeLosesASecondByteThatComesTooSoon) {
    struct Case {
        const wchar_t *cycleUs; // empty: the default, 5000
        const char *delayMs;
        uint8_t second; // 0xFF: lost
    };
    const Case cases[] = {{L"1000000", "0", 0xFF}, {L"0", "0", 0x22}, {L"", "10", 0x22}};
    for (const Case &c : cases) {
        Settings settings = {{L"X2816SIM_CHIP", P(L"chip.bin")}};
        if (*c.cycleUs)
            settings.push_back({L"X2816SIM_WRITE_CYCLE_US", c.cycleUs});
        fs::remove(dir / L"chip.bin");
        EXPECT_EQ(0u, RunChild(settings, std::string("write 200 1122 ") + c.delayMs));
        const auto chip = ReadAll(P(L"chip.bin")).value_or("");
        ASSERT_EQ(CHIP_SIZE, chip.size());
        EXPECT_EQ(0x11, static_cast<uint8_t>(chip[0x200]));
        EXPECT_EQ(c.second, static_cast<uint8_t>(chip[0x201])) << c.cycleUs << " " << c.delayMs;
    }
}

TEST_F(SimDll, Faults) {
    struct Case {
        const wchar_t *fault;
        DWORD reads;      // the byte programmed at 0x010, then the blank byte at 0x011
        uint8_t stored;   // what the chip file holds at 0x010 afterwards
        const char *note; // the trace's first line
    };
    const Case cases[] = {
        {L"none", 0xA500, 0xA5, nullptr},
        {L"noboard", 0xFFFF, 0x00, nullptr}, // status lines float high
        {L"ignorewrites", 0x0000, 0x00, nullptr},
        {L"stuckbit:0:0", 0xA400, 0xA4, nullptr},
        {L"stuckbit:3:1", 0xAD08, 0xAD, nullptr}, // held high on reads of the blank byte too
        {L"stuckbit:7:0", 0x2500, 0x25, nullptr},
        {L"stuckbit:8:1", 0xA500, 0xA5, "# bad X2816SIM_FAULT value: stuckbit:8:1"},
        {L"Шум", 0xA500, 0xA5, "# bad X2816SIM_FAULT value: \xD0\xA8\xD1\x83\xD0\xBC"},
    };
    for (const Case &c : cases) {
        WriteAll(P(L"chip.bin"), std::string(CHIP_SIZE, '\0'));
        const Settings settings = {{L"X2816SIM_CHIP", P(L"chip.bin")},
                                   {L"X2816SIM_TRACE", P(L"trace.txt")},
                                   {L"X2816SIM_WRITE_CYCLE_US", L"0"},
                                   {L"X2816SIM_FAULT", c.fault}};
        const std::string label(c.fault, c.fault + wcslen(c.fault));
        EXPECT_EQ(c.reads, RunChild(settings, "write 010 A5 0 read 010 read 011")) << label;
        const auto chip = ReadAll(P(L"chip.bin")).value_or("");
        ASSERT_EQ(CHIP_SIZE, chip.size()) << label;
        EXPECT_EQ(c.stored, static_cast<uint8_t>(chip[0x010])) << label;
        EXPECT_EQ(std::string(CHIP_SIZE - 1, '\0'), chip.substr(0, 0x10) + chip.substr(0x11))
            << label;
        const auto lines = Lines(ReadAll(P(L"trace.txt")).value_or(""));
        ASSERT_FALSE(lines.empty()) << label;
        if (c.note)
            EXPECT_EQ(c.note, lines[0]) << label;
        else
            EXPECT_NE('#', lines[0][0]) << label;
    }
}

TEST_F(SimDll, NonAsciiPaths) {
    // Named through the variables.
    const Settings named = {{L"X2816SIM_CHIP", P(L"чип ЭСППЗУ.bin")},
                            {L"X2816SIM_TRACE", P(L"журнал.txt")}};
    EXPECT_EQ(0u, RunChild(named, "write 7FF 3C 0"));
    EXPECT_EQ(0x3C, static_cast<uint8_t>(ReadAll(P(L"чип ЭСППЗУ.bin")).value_or(ERASED)[0x7FF]));
    EXPECT_FALSE(ReadAll(P(L"журнал.txt")).value_or("").empty());

    // The default chip file, beside a DLL in a folder with a Cyrillic name.
    const fs::path board = dir / L"плата";
    fs::create_directories(board);
    const fs::path exe = OwnExe();
    fs::copy_file(exe, board / exe.filename());
    fs::copy_file(exe.parent_path() / L"inpout32.dll", board / L"inpout32.dll");
    EXPECT_EQ(0u, RunChild({}, "write 7FF C3 0", (board / exe.filename()).wstring()));
    EXPECT_EQ(0xC3,
              static_cast<uint8_t>(ReadAll(board / L"x2816sim-chip.bin").value_or(ERASED)[0x7FF]));
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--board-script") == 0)
        return static_cast<int>(RunScript(argc - 2, argv + 2));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
